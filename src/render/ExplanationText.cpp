#include "render/ExplanationText.h"

#include "render/NumberStyle.h"
#include "render/PixelExplanation.h"

#include <algorithm>
#include <cstddef>

namespace {

constexpr NumberStyle kStyle{6, "(", ", ", ")"};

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

// "1 ray", "37 rays"
std::string rays(std::size_t n) {
    return std::to_string(n) + (n == 1 ? " ray" : " rays");
}

class Writer {
public:
    std::vector<ExplanationLine> lines;
    std::size_t maxRays = 0;

    void line(int indent, std::string label, std::string value = {},
              const ExplainedRay* ray = nullptr, int light = -1) {
        lines.push_back({indent, std::move(label), std::move(value), ray, light});
    }

    void ray(const ExplainedRay& r, int indent) {
        line(indent,
             std::string(rayKindName(r.kind)) + " ray (depth " + std::to_string(r.depth) + ")", {},
             &r);
        const int in = indent + 1;
        line(in, "origin", kStyle.vec(r.origin), &r);
        line(in, "direction", kStyle.vec(r.direction), &r);
        line(in, "searched", "t in (" + kStyle.number(r.tmin) + ", " + kStyle.number(r.tmax) + ")",
             &r);
        if (!r.hit) {
            line(in, "miss", "background " + kStyle.colour(r.background.value_or(Color3())), &r);
        } else {
            hit(r, in);
            line(in, "ambient", kStyle.colour(r.ambient), &r);
            for (std::size_t k = 0; k < r.lights.size(); ++k)
                light(r, int(k), in);
            spawned(r, in, "reflected", r.reflectWeight, r.reflectCutOff, false);
            spawned(r, in, "refracted", r.refractWeight, r.refractCutOff,
                    r.totalInternalReflection);
        }
        line(in, "colour", kStyle.colour(r.color) + " before clamping", &r);
        for (const ExplainedRay& child : r.children)
            ray(child, in);
        if (r.omittedRays > 0)
            line(in, "not recorded",
                 rays(r.omittedRays) + " traced below this one, past the first " +
                     std::to_string(maxRays) + " of the pixel",
                 &r);
    }

private:
    void hit(const ExplainedRay& r, int in) {
        const ExplainedRay::Hit& h = *r.hit;
        line(in, "hit",
             surface(h.surface) + (h.material < 0 ? std::string(", a material not in the table")
                                                  : ", material " + std::to_string(h.material)),
             &r);
        line(in, "t", kStyle.number(h.t), &r);
        line(in, "point", kStyle.vec(h.point), &r);
        line(in, "normal", kStyle.vec(h.normal), &r);
        line(in, "side",
             h.inside ? "inside (against the normal), so refraction turns the normal"
                      : "outside (along the normal)",
             &r);
    }

    void light(const ExplainedRay& r, int k, int in) {
        const ExplainedRay::LightSample& l = r.lights[std::size_t(k)];
        std::string state = "lit";
        if (l.blocked)
            state = "blocked by " + surface(l.blocker) + " at t " + kStyle.number(l.blockerT);
        else if (!l.facing)
            state = "not blocked, but behind the surface (N.L < 0), so it adds nothing";
        line(in, "light " + std::to_string(l.light), state, &r, k);
        line(in + 1, "shadow ray",
             "from " + kStyle.vec(l.origin) + " towards " + kStyle.vec(l.direction) + ", t in (" +
                 kStyle.number(l.tmin) + ", " + kStyle.number(l.maxT) + ")",
             &r, k);
        if (!l.blocked && l.facing) {
            line(in + 1, "diffuse", kStyle.colour(l.diffuse), &r, k);
            line(in + 1, "specular", kStyle.colour(l.specular), &r, k);
        }
    }

    void spawned(const ExplainedRay& r, int in, const char* kind,
                 const std::optional<Color3>& weight, bool cutOff, bool total) {
        if (total)
            line(in, kind, "none, total internal reflection", &r);
        if (!weight)
            return;
        std::string s = "weight " + kStyle.colour(*weight);
        if (cutOff)
            s += ", not traced: depth " + std::to_string(r.depth) +
                 " was the last level, so it adds black";
        line(in, kind, s, &r);
    }
};

} // namespace

std::vector<ExplanationLine> explanationLines(const PixelExplanation& e) {
    Writer w;
    w.maxRays = e.maxRays;
    w.line(0, "pixel " + std::to_string(e.column) + "," + std::to_string(e.row),
           "column " + std::to_string(e.column) + " from the left, row " + std::to_string(e.row) +
               " from the top");
    w.line(0, "rgb8",
           std::to_string(e.rgb8[0]) + " " + std::to_string(e.rgb8[1]) + " " +
               std::to_string(e.rgb8[2]));
    if (e.samples > 1)
        w.line(0, "samples",
               std::to_string(e.samples) +
                   " per pixel: the rays below are the first sample's, rgb8 is the mean of all");
    if (e.omittedRays > 0)
        w.line(0, "omitted rays",
               std::to_string(e.omittedRays) +
                   " traced but not recorded: the tree keeps the first " + rays(e.maxRays) +
                   ", and rgb8 and every colour count all of them");
    if (e.ray)
        w.ray(*e.ray, 0);
    else
        w.line(0, "no ray", "depth 0 traces nothing, so the pixel is black");
    return w.lines;
}

std::string explanationText(const PixelExplanation& e) {
    // Indentation stops at 32 levels (64 columns). Every tree of the default
    // depth, and of any depth up to 30, is drawn in full; a chain of hundreds
    // of mirror rays then grows with its number of lines, not with the square
    // of its depth, and keeps its values on the screen. Past the cap each ray's
    // first line still names its depth, so the levels can be told apart.
    constexpr int kMaxIndent = 32;
    std::string text;
    for (const ExplanationLine& l : explanationLines(e)) {
        text += std::string(2 * std::size_t(std::min(l.indent, kMaxIndent)), ' ') + l.label;
        if (!l.value.empty())
            text += (l.label.empty() ? "" : ": ") + l.value;
        text += "\n";
    }
    return text;
}
