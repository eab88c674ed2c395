/*
 * Renders a pixel's explanation as labelled lines for people. explanationLines() writes the
 * pixel's own lines and passes the primary ray to Writer::ray(), which lists the ray's numbers,
 * hit, lights and spawned weights and then recurses into the children, so a parent comes before
 * its children. Each line about a ray keeps a pointer into the explanation's tree, so the
 * explanation must outlive the lines and stay unchanged. explanationText() joins the same lines
 * into one string.
 */
#include "render/ExplanationText.h"

#include "render/NumberStyle.h"
#include "render/PixelExplanation.h"

namespace {

// There is no nonFinite text here, so an unlimited search range prints as inf.
constexpr NumberStyle kStyle{6, "(", ", ", ")"};

// Index 3, type mesh and triangle 12 give "surface 3 (mesh, triangle 12)"; without a type only the
// triangle is in the brackets.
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
    std::vector<ExplanationLine> lines;

    // A line about the pixel as a whole leaves ray null and light at -1.
    void line(int indent, std::string label, std::string value = {},
              const ExplainedRay* ray = nullptr, int light = -1) {
        lines.push_back({indent, std::move(label), std::move(value), ray, light});
    }

    void ray(const ExplainedRay& r, int indent) {
        line(indent,
             std::string(rayKindName(r.kind)) + " ray (depth " + std::to_string(r.depth) + ")", {},
             &r);
        // The ray's details and its children share this indent, so a child's heading lines up with
        // its parent's numbers.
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
        // The recorder sets facing in lit() and not in shadow(), so it is looked at only once
        // blocked is ruled out.
        std::string state = "lit";
        if (l.blocked)
            state = "blocked by " + surface(l.blocker) + " at t " + kStyle.number(l.blockerT);
        else if (!l.facing)
            state = "not blocked, but behind the surface (N.L < 0), so it adds nothing";
        // The label shows the light's own number, while k is its position in r.lights, the index
        // that ExplanationLine::light promises.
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

    // Writes nothing when there is neither a weight nor total reflection. A weight with cutOff set
    // has no child ray below to match it, so the line says why.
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
    if (e.ray)
        w.ray(*e.ray, 0);
    else
        w.line(0, "no ray", "depth 0 traces nothing, so the pixel is black");
    return w.lines;
}

std::string explanationText(const PixelExplanation& e) {
    std::string text;
    for (const ExplanationLine& l : explanationLines(e)) {
        // Indent 2 with label t and value 3.5 becomes four spaces and "t: 3.5"; an empty value
        // leaves the label alone, without a colon.
        text += std::string(2 * std::size_t(l.indent), ' ') + l.label;
        if (!l.value.empty())
            text += (l.label.empty() ? "" : ": ") + l.value;
        text += "\n";
    }
    return text;
}
