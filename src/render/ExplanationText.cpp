#include "render/ExplanationText.h"

#include "render/PixelExplanation.h"

#include <charconv>

namespace {

// 6 significant digits, as %g writes them in the C locale.
std::string number(double x) {
    char text[32];
    const auto end = std::to_chars(text, text + sizeof text, x, std::chars_format::general, 6);
    return std::string(text, end.ptr);
}

std::string triple(double a, double b, double c) {
    return "(" + number(a) + ", " + number(b) + ", " + number(c) + ")";
}

std::string vec(const Vec3& v) {
    return triple(v[0], v[1], v[2]);
}

std::string colour(const Color3& c) {
    return triple(c.r, c.g, c.b);
}

std::string surface(const ExplainedRay::SurfaceId& s) {
    std::string text = s.index < 0 ? std::string("a surface the scene file does not list")
                                   : "surface " + std::to_string(s.index);
    if (!s.type.empty() || s.triangle >= 0) {
        text += " (" + s.type;
        if (s.triangle >= 0)
            text +=
                std::string(s.type.empty() ? "" : ", ") + "triangle " + std::to_string(s.triangle);
        text += ")";
    }
    return text;
}

class Writer {
public:
    std::string text;

    void line(int indent, const std::string& s) { text += std::string(2 * indent, ' ') + s + "\n"; }

    void ray(const ExplainedRay& r, int indent) {
        line(indent,
             std::string(rayKindName(r.kind)) + " ray (depth " + std::to_string(r.depth) + ")");
        const int in = indent + 1;
        line(in, "origin: " + vec(r.origin));
        line(in, "direction: " + vec(r.direction));
        line(in, "searched: t in (" + number(r.tmin) + ", " + number(r.tmax) + ")");
        if (!r.hit) {
            line(in, "miss: background " + colour(r.background.value_or(Color3())));
        } else {
            hit(*r.hit, in);
            line(in, "ambient: " + colour(r.ambient));
            for (const ExplainedRay::LightSample& l : r.lights)
                light(l, in);
            spawned(in, "reflected", r.reflectWeight, r.reflectCutOff, false, r.depth);
            spawned(in, "refracted", r.refractWeight, r.refractCutOff, r.totalInternalReflection,
                    r.depth);
        }
        line(in, "colour: " + colour(r.color) + " before clamping");
        for (const ExplainedRay& child : r.children)
            ray(child, in);
    }

private:
    void hit(const ExplainedRay::Hit& h, int in) {
        line(in, "hit: " + surface(h.surface) +
                     (h.material < 0 ? std::string(", a material not in the table")
                                     : ", material " + std::to_string(h.material)));
        line(in, "t: " + number(h.t));
        line(in, "point: " + vec(h.point));
        line(in, "normal: " + vec(h.normal));
        line(in, h.inside ? "side: inside (against the normal), so refraction turns the normal"
                          : "side: outside (along the normal)");
    }

    void light(const ExplainedRay::LightSample& l, int in) {
        const std::string name = "light " + std::to_string(l.light) + ": ";
        if (l.blocked)
            line(in, name + "blocked by " + surface(l.blocker) + " at t " + number(l.blockerT));
        else if (l.facing)
            line(in, name + "lit");
        else
            line(in, name + "not blocked, but behind the surface (N.L < 0), so it adds nothing");
        line(in + 1, "shadow ray: from " + vec(l.origin) + " towards " + vec(l.direction) +
                         ", t in (" + number(l.tmin) + ", " + number(l.maxT) + ")");
        if (!l.blocked && l.facing) {
            line(in + 1, "diffuse: " + colour(l.diffuse));
            line(in + 1, "specular: " + colour(l.specular));
        }
    }

    void spawned(int in, const char* kind, const std::optional<Color3>& weight, bool cutOff,
                 bool total, unsigned depth) {
        if (total)
            line(in, std::string(kind) + ": none, total internal reflection");
        if (!weight)
            return;
        std::string s = std::string(kind) + ": weight " + colour(*weight);
        if (cutOff)
            s += ", not traced: depth " + std::to_string(depth) +
                 " was the last level, so it adds black";
        line(in, s);
    }
};

} // namespace

std::string explanationText(const PixelExplanation& e) {
    Writer w;
    w.line(0, "pixel " + std::to_string(e.column) + "," + std::to_string(e.row) + ": column " +
                  std::to_string(e.column) + " from the left, row " + std::to_string(e.row) +
                  " from the top");
    w.line(0, "rgb8: " + std::to_string(e.rgb8[0]) + " " + std::to_string(e.rgb8[1]) + " " +
                  std::to_string(e.rgb8[2]));
    if (e.ray)
        w.ray(*e.ray, 0);
    else
        w.line(0, "no ray: depth 0 traces nothing, so the pixel is black");
    return w.text;
}
