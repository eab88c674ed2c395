/*
 * Puts a pixel's explanation into words, first as a flat list of labelled lines and then, if
 * wanted, as one indented text. explanationLines writes the pixel's own lines and lets Writer walk
 * the ray tree, appending to a single vector as it goes. A line made for a ray carries a pointer
 * to its node, and one made for a light also the light's position, so the explanation must outlive
 * any use of those pointers. Nothing is traced or shaded again here: the numbers come from the
 * recorded nodes, apart from the clamping of the primary colour.
 */
#include "render/ExplanationText.h"

#include "render/NumberStyle.h"
#include "render/PixelExplanation.h"

#include <algorithm>
#include <cstddef>

namespace {

// Six significant digits are for reading, so printed terms may differ from their printed sum in
// the last digit.
constexpr NumberStyle kStyle{6, "(", ", ", ")"};

// Index 3, type "meshfile" and triangle 12 give "surface 3 (meshfile, triangle 12)". With an empty
// type the comma goes too, as in "(triangle 12)", and with neither type nor triangle the brackets
// are left out.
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
    // Must be set before ray() runs, because the "not recorded" line quotes it.
    std::size_t maxRays = 0;

    void line(int indent, std::string label, std::string value = {},
              const ExplainedRay* ray = nullptr, int light = -1) {
        lines.push_back({indent, std::move(label), std::move(value), ray, light});
    }
    void head(int indent, std::string label, std::string value, const ExplainedRay* ray,
              int light) {
        // line() has just pushed the entry, so lines.back() is the one to mark.
        line(indent, std::move(label), std::move(value), ray, light);
        lines.back().head = true;
    }
    void formula(int indent, std::string label, std::string value, const ExplainedRay* ray,
                 int light = -1) {
        line(indent, std::move(label), std::move(value), ray, light);
        lines.back().formula = true;
    }

    // Writes one ray in full before its children, which follow one level deeper. The colour line
    // therefore comes ahead of the subtrees whose colours it already contains. Recursion goes as
    // deep as the recorded tree.
    void ray(const ExplainedRay& r, int indent) {
        head(indent,
             std::string(rayKindName(r.kind)) + " ray (depth " + std::to_string(r.depth) + ")", {},
             &r, -1);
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
            // With D (0.6, -0.8, 0) and N (0, 1, 0), N.D is -0.8 and the mirror direction is D +
            // 1.6 N = (0.6, 0.8, 0).
            if (r.nDotD)
                formula(in, "reflection",
                        "N.D " + kStyle.number(*r.nDotD) +
                            ", so the mirror ray leaves along D - 2 (N.D) N",
                        &r);
            spawned(r, in, "refracted", r.refractWeight, r.refractCutOff,
                    r.totalInternalReflection);
            if (r.refraction)
                formula(in, "refraction", refraction(*r.refraction), &r);
        }
        formula(in, "colour",
                colourSum(r) + kStyle.colour(r.color) + " before clamping" + clamped(r), &r);
        for (const ExplainedRay& child : r.children)
            ray(child, in);
        if (r.omittedRays > 0)
            line(in, "not recorded",
                 rays(r.omittedRays) + " traced below this one, past the first " +
                     std::to_string(maxRays) + " of the pixel",
                 &r);
    }

private:
    // Needs r.hit to hold a value; ray() calls it only in that case.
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

    // k is the position in r.lights, which ties the lines to their sample, while the label shows
    // l.light, the tracer's own index. Lines on shading appear only as far as the sample has
    // numbers for them: a blocked light stops after its colour, and one behind the surface after
    // N.L.
    void light(const ExplainedRay& r, int k, int in) {
        const ExplainedRay::LightSample& l = r.lights[std::size_t(k)];
        std::string state = "lit";
        if (l.blocked)
            state = "blocked by " + surface(l.blocker) + " at t " + kStyle.number(l.blockerT);
        else if (!l.facing)
            state = "not blocked, but behind the surface (N.L < 0), so it adds nothing";
        head(in, "light " + std::to_string(l.light), state, &r, k);
        line(in + 1, "shadow ray",
             "from " + kStyle.vec(l.origin) + " towards " + kStyle.vec(l.direction) + ", t in (" +
                 kStyle.number(l.tmin) + ", " + kStyle.number(l.maxT) + ")",
             &r, k);
        formula(in + 1, "light colour", kStyle.colour(l.lightColor) + " at the point", &r, k);
        if (l.blocked || !l.nDotL)
            return;
        const std::string nDotL = "N.L " + kStyle.number(*l.nDotL);
        if (!l.facing) {
            formula(in + 1, "N.L", kStyle.number(*l.nDotL) + " < 0: no diffuse, no specular", &r,
                    k);
            return;
        }
        const ExplainedRay::Hit& h = *r.hit;
        // This string hides the method light() for the rest of the function.
        const std::string light = "light " + kStyle.colour(l.lightColor);
        const std::string power = kStyle.number(l.power.value_or(0.0));
        formula(in + 1, "diffuse",
                "kd " + kStyle.colour(h.diffuseColour) + " x " + nDotL + " x " + light + " = " +
                    kStyle.colour(l.diffuse),
                &r, k);
        formula(in + 1, "specular",
                "ks " + kStyle.colour(h.specularColour) + " x (N.H " +
                    kStyle.number(l.nDotH.value_or(0.0)) + " ^ " + kStyle.number(h.shininess) +
                    " = " + power + ") x " + light + " = " + kStyle.colour(l.specular),
                &r, k);
        // Shows the products grouped as one sum times the light. With kd 0.8, N.L 0.5, ks 0.5,
        // power 0.2 and light 1 in one channel, diffuse is 0.4, specular 0.1 and the term 0.5.
        // l.term is the recorded value, not the sum of the two lines above, so rounding may set
        // them slightly apart.
        formula(in + 1, "term",
                "(power " + power + " x ks + " + nDotL +
                    " x kd) x light = " + kStyle.colour(l.term),
                &r, k);
    }

    /// The terms the tracer added up, in its order: ambient, the lights that
    /// got through, the spawned rays' colours times their weights.
    static std::string colourSum(const ExplainedRay& r) {
        // A miss or a hit without a material has no terms to list, so the colour line shows the
        // bare colour.
        if (!r.hit || !r.hit->hasMaterial)
            return {};
        std::string sum = "ambient " + kStyle.colour(r.ambient);
        // A light that is not blocked but lies behind the surface is still listed, with the term
        // recorded for it.
        for (const ExplainedRay::LightSample& l : r.lights)
            if (!l.blocked)
                sum += " + light " + std::to_string(l.light) + " " + kStyle.colour(l.term);
        // The weight decides whether a term exists at all: a material that spawns no such ray has
        // none, and neither has a total reflection. A cut-off ray keeps its weight and is shown
        // multiplying black, marked "not traced".
        auto spawnedTerm = [&](const char* kind, const std::optional<Color3>& weight,
                               const std::optional<Color3>& colour, bool cutOff) {
            if (weight)
                sum += std::string(" + ") + kind + " " + kStyle.colour(*weight) + " x " +
                       (cutOff ? "not traced " : "") + kStyle.colour(colour.value_or(Color3()));
        };
        spawnedTerm("reflected", r.reflectWeight, r.reflectedColour, r.reflectCutOff);
        spawnedTerm("refracted", r.refractWeight, r.refractedColour, r.refractCutOff);
        return sum + " = ";
    }

    /// What the pixel takes of the primary ray's colour: each component
    /// clamped to [0, 1] before it becomes 8 bits.
    static std::string clamped(const ExplainedRay& r) {
        // Only the primary ray's colour becomes the pixel; a spawned ray's goes unclamped into its
        // parent's sum.
        if (r.kind != RayKind::Primary)
            return {};
        // (1.3, 0.5, -0.1) becomes (1, 0.5, 0). A NaN fails both comparisons and passes through
        // unchanged.
        auto clamp = [](double x) { return x < 0.0 ? 0.0 : (x > 1.0 ? 1.0 : x); };
        return ", clamped to " +
               kStyle.triple(clamp(r.color.r), clamp(r.color.g), clamp(r.color.b));
    }

    static std::string refraction(const ExplainedRay::Refraction& f) {
        std::string s = "eta " + kStyle.number(f.eta) + ", cos(incidence) " +
                        kStyle.number(f.cosIncident) +
                        ", k = 1 - eta^2 (1 - cos^2) = " + kStyle.number(f.k);
        // The sign of k decides. Leaving with eta 1.5 at cosine 0.5, k is 1 - 2.25 x 0.75 =
        // -0.6875, so nothing is refracted; at cosine 0.8 it is 1 - 2.25 x 0.36 = 0.19, and the
        // transmitted cosine is about 0.436.
        if (f.k < 0.0)
            return s + " < 0: total internal reflection";
        s += " >= 0, so the ray refracts";
        if (f.cosTransmitted)
            s += ", cos(transmitted) = sqrt(k) = " + kStyle.number(*f.cosTransmitted);
        return s;
    }

    void spawned(const ExplainedRay& r, int in, const char* kind,
                 const std::optional<Color3>& weight, bool cutOff, bool total) {
        // A total reflection is recorded without a weight, so this line stands alone and the next
        // test returns. With neither, nothing is written, as the material sends out no ray of this
        // kind.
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
        // Two spaces a level: indent 3 gives 6 spaces, and indent 40 gives 64.
        text += std::string(2 * std::size_t(std::min(l.indent, kMaxIndent)), ' ') + l.label;
        // The colon only joins a label to a value, so a head line without a value ends at its
        // label.
        if (!l.value.empty())
            text += (l.label.empty() ? "" : ": ") + l.value;
        text += "\n";
    }
    return text;
}
