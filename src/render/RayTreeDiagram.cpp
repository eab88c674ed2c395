/*
 * Turns one pixel's explained ray tree into a standalone SVG drawing. The constructor does the
 * geometry in a fixed order: it chooses the plane, frames what the tree reaches, turns every step
 * into lines, labels and marks in plane coordinates, and last asks for the surface sections inside
 * the finished box. svg() then only reads those lists and converts plane coordinates to pixels
 * with the shared box_, scale_ and height_. Class names tie the parts together: the first word of
 * a line's classes selects both its style and its arrowhead.
 */
#include "render/RayTreeDiagram.h"

#include "render/ExplanationSteps.h"
#include "render/NumberStyle.h"
#include "render/PinholeCamera.h"
#include "render/PixelExplanation.h"

#include <algorithm>
#include <charconv>
#include <cmath>

namespace {

// The box of what the tree reaches gets this share of its larger side on
// every side, so that labels and arrows stay inside.
constexpr double kMargin = 0.12;
// A box flatter than this (its smaller side over its larger) is made this
// tall: a tree along one line still shows its normals.
constexpr double kMinAspect = 0.45;
// The drawing's height stays within these, in SVG pixels.
constexpr double kMinHeight = 380.0;
// A tree as wide as it is high would ask for 960 pixels of height; it gets 720 and spare room at
// its sides instead.
constexpr double kMaxHeight = 720.0;
// A light at infinity has its shadow ray drawn to the edge: a maxT beyond
// this stands for one.
constexpr double kInfinite = 1e30;
// Normals are drawn this share of the box's larger side long.
constexpr double kNormalShare = 0.08;

const NumberStyle kNumbers{4, "(", ", ", ")"};

/// Coordinates in SVG pixels: two decimals, whatever the locale.
std::string px(double x) {
    // A value that is not finite is written as 0.00, since "nan" or "inf" would make the attribute
    // invalid.
    char text[32];
    const auto end = std::to_chars(text, text + sizeof text, std::isfinite(x) ? x : 0.0,
                                   std::chars_format::fixed, 2);
    // to_chars writes no terminating zero, so the end pointer has to bound the string.
    return std::string(text, end.ptr);
}

// Makes a string fit for SVG text. Each input character is looked at once, so the ampersand of a
// replacement is not escaped again.
std::string escaped(const std::string& s) {
    std::string out;
    for (char c : s) {
        switch (c) {
        case '&':
            out += "&amp;";
            break;
        case '<':
            out += "&lt;";
            break;
        case '>':
            out += "&gt;";
            break;
        case '"':
            out += "&quot;";
            break;
        default:
            out += c;
        }
    }
    return out;
}

// Names a surface for a title: index 3, type "mesh" and triangle 7 give "surface 3 (mesh, triangle
// 7)". A negative index gives "a surface", and the triangle is told only together with a type.
std::string surfaceName(const ExplainedRay::SurfaceId& s) {
    std::string n = s.index < 0 ? std::string("a surface") : "surface " + std::to_string(s.index);
    if (!s.type.empty())
        n += " (" + s.type + (s.triangle >= 0 ? ", triangle " + std::to_string(s.triangle) : "") +
             ")";
    return n;
}

/// Where a shadow ray ends: at its blocker, or at its light.
Vec3 shadowEnd(const ExplainedRay::LightSample& l) {
    // Both distances count in lengths of l.direction, so the direction is used as it is, not
    // normalised.
    return l.origin + (l.blocked ? l.blockerT : l.maxT) * l.direction;
}

// The colours of the kinds, for a page or a slide: dark enough on white.
struct Kind {
    // Serves as the suffix of the arrow marker's id and as the legend's text, so it must equal the
    // class that addRay or addShadowRay puts first on a line.
    const char* name;
    // Colours the arrowhead and the legend sample only; the line itself takes its stroke from
    // kStyle, so a change of colour belongs in both places.
    const char* colour;
};
constexpr Kind kKinds[] = {{"primary", "#c08400"},        {"reflected", "#0a84b8"},
                           {"refracted", "#b0209e"},      {"shadow-lit", "#2a9a35"},
                           {"shadow-blocked", "#d12a1e"}, {"normal", "#555555"}};

// Written into the document unescaped, so it must contain no ampersand and no less-than sign.
const char* kStyle = R"(
    .background { fill: #ffffff; }
    .surface { fill: none; stroke: #404040; stroke-width: 2; }
    .surface.sphere { fill: #eef1f6; }
    .surface.box { stroke-dasharray: 3 3; }
    .primary, .reflected, .refracted { stroke-width: 3; fill: none; }
    .shadow-lit, .shadow-blocked { stroke-width: 1.6; fill: none; }
    .primary { stroke: #c08400; }
    .reflected { stroke: #0a84b8; }
    .refracted { stroke: #b0209e; }
    .shadow-lit { stroke: #2a9a35; }
    .shadow-blocked { stroke: #d12a1e; }
    .miss { stroke-opacity: 0.6; }
    .off-plane { stroke-dasharray: 8 5; }
    .beyond-blocker { stroke: #d12a1e; stroke-width: 0.8; stroke-opacity: 0.5; stroke-dasharray: 2 4; }
    .normal { stroke: #555555; stroke-width: 1.4; }
    .hit { fill: #202020; }
    .eye { fill: #202020; }
    .light { fill: #ffd21f; stroke: #806000; stroke-width: 1; }
    .blocker { stroke: #d12a1e; stroke-width: 2; }
    text { font-family: sans-serif; font-size: 13px; fill: #202020; }
    .label, .mark-label { paint-order: stroke; stroke: #ffffff; stroke-width: 3px; }
    .caption { font-size: 15px; }
    .legend text { font-size: 12px; }
)";

} // namespace

RayTreeDiagram::RayTreeDiagram(const PixelExplanation& e, const SurfaceList& scene,
                               const PinholeCamera& camera) {
    caption_ = "Pixel " + std::to_string(e.column) + "," + std::to_string(e.row);
    // Without a ray plane_ stays empty, and svg() takes that as the sign to write the caption
    // alone.
    if (!e.ray) {
        caption_ += ": depth 0 traces nothing, so the pixel is black";
        return;
    }
    // Must come before collect(), which projects every point through plane_.
    plane_.emplace(*e.ray, camera.up, camera.v);
    caption_ += plane_->usesCameraUp() ? ": the plane of the primary ray and the camera's up vector"
                                       : ": the plane of the primary ray and the normal at its hit";
    // Sets box_ as well, which the sections in the next step need in its final size.
    collect(e);
    sections_ = SurfaceSections::of(scene, *plane_, box_);
}

DiagramPoint RayTreeDiagram::toEdge(const DiagramPoint& from, const DiagramPoint& d) const {
    // Each side the ray moves towards lowers t to the distance at which it is met, so the nearest
    // side wins. In a box of 4 by 2 from (0, 0), a ray from (1, 1) along (1, 0.5) meets the right
    // side at 3 and the top at 2, and ends at (3, 2). A zero step meets neither side of its axis
    // and leaves t alone.
    double t = 1e300;
    const auto within = [&t](double p, double step, double lo, double hi) {
        if (step > 0.0)
            t = std::min(t, (hi - p) / step);
        else if (step < 0.0)
            t = std::min(t, (lo - p) / step);
    };
    within(from.u, d.u, box_.u0, box_.u1);
    within(from.v, d.v, box_.v0, box_.v1);
    if (!(t < 1e300) || t < 0.0)
        t = 0.0; // straight out of the plane, or from outside: a point
    return {from.u + t * d.u, from.v + t * d.v};
}

void RayTreeDiagram::collect(const PixelExplanation& e) {
    const ExplanationSteps steps(e);
    // The frame has to be settled before any line is made: toEdge() ends misses and rays to
    // infinite lights at box_.
    const double side = frame(e, steps);
    marks_.push_back({plane_->project(e.ray->origin), "eye", "the eye"});
    const double normalLength = kNormalShare * side;
    for (std::size_t k = 0; k < steps.count(); ++k) {
        const ExplanationSteps::Step& s = steps.at(k);
        // A negative light index marks the step as the ray itself; otherwise it selects one of
        // that ray's light samples. Steps are passed on as k + 1 because 0 stands for a line that
        // is no step.
        if (s.light < 0)
            addRay(k + 1, *s.ray, normalLength);
        else
            addShadowRay(k + 1, s.ray->lights[std::size_t(s.light)]);
    }
}

// Works in three stages: gather the points to show, pad their bounding box, then fit the result to
// the drawing. It leaves box_, height_ and scale_ set and returns the larger side before the
// margin, from which the length of the normals is taken.
double RayTreeDiagram::frame(const PixelExplanation& e, const ExplanationSteps& steps) {
    const DiagramPlane& plane = *plane_;
    // The box: what the tree reaches, its misses and lights at infinity aside.
    std::vector<DiagramPoint> reach{plane.project(e.ray->origin)};
    for (std::size_t k = 0; k < steps.count(); ++k) {
        const ExplanationSteps::Step& s = steps.at(k);
        if (s.light < 0) {
            if (s.ray->hit)
                reach.push_back(plane.project(s.ray->hit->point));
            continue;
        }
        const ExplainedRay::LightSample& l = s.ray->lights[std::size_t(s.light)];
        // A blocker counts even when its light is at infinity, because the shadow ray ends there.
        if (l.blocked)
            reach.push_back(plane.project(shadowEnd(l)));
        // A light at a finite distance counts even behind a blocker, since the line on to it and
        // its mark are drawn too.
        if (l.maxT < kInfinite)
            reach.push_back(plane.project(l.origin + l.maxT * l.direction));
    }
    // A primary ray that misses reaches out some way all the same.
    if (!e.ray->hit) {
        // With a primary miss only the eye is in the list, and the box would shrink to a point;
        // one unit along the ray gives it an extent.
        const DiagramPoint d = plane.projectDirection(normalize(e.ray->direction));
        reach.push_back({reach[0].u + d.u, reach[0].v + d.v});
    }
    // Starts inside out, so that the first point sets all four sides. The list is never empty, as
    // it begins with the eye.
    DiagramBox b{1e300, 1e300, -1e300, -1e300};
    for (const DiagramPoint& p : reach)
        b = {std::min(b.u0, p.u), std::min(b.v0, p.v), std::max(b.u1, p.u), std::max(b.v1, p.v)};
    double w = b.u1 - b.u0, h = b.v1 - b.v0;
    // The floor keeps the divisions by w and h below away from zero when all points coincide.
    const double side = std::max({w, h, 1e-6});
    if (w < kMinAspect * side)
        b.u0 -= 0.5 * (kMinAspect * side - w), b.u1 += 0.5 * (kMinAspect * side - w);
    // Half of what is lacking goes on either side, so the tree stays centred. A tree 1 wide and 0
    // high becomes 0.45 high, and with the margins the box is 1.24 by 0.69.
    if (h < kMinAspect * side)
        b.v0 -= 0.5 * (kMinAspect * side - h), b.v1 += 0.5 * (kMinAspect * side - h);
    box_ = {b.u0 - kMargin * side, b.v0 - kMargin * side, b.u1 + kMargin * side,
            b.v1 + kMargin * side};
    w = box_.u1 - box_.u0;
    h = box_.v1 - box_.v0;
    height_ = std::clamp(kWidth * h / w, kMinHeight, kMaxHeight);
    // One scale serves both axes, so angles and circles keep their shape; the smaller one lets the
    // whole box fit. A box of 1.24 by 1.24 has its height clamped to 720 and gets min(774, 581),
    // about 581 pixels per unit.
    scale_ = std::min(kWidth / w, height_ / h);
    // The box grows to the whole drawing, so that a miss runs to its edge.
    const double growU = 0.5 * (kWidth / scale_ - w), growV = 0.5 * (height_ / scale_ - h);
    // Only the axis with pixels to spare grows: in the square case above, u gains about 0.21 on
    // each side and v nothing. Afterwards box_ times scale_ is exactly the drawing, which x() and
    // y() rely on.
    box_ = {box_.u0 - growU, box_.v0 - growV, box_.u1 + growU, box_.v1 + growV};
    return side;
}

void RayTreeDiagram::addRay(std::size_t step, const ExplainedRay& r, double normalLength) {
    const DiagramPlane& plane = *plane_;
    Line line;
    line.step = step;
    line.from = plane.project(r.origin);
    const std::string depth = "depth " + std::to_string(r.depth);
    // The kind must stay the first word, because svgRays() cuts it off to find the arrowhead;
    // "miss" and "off-plane" are only appended.
    std::string classes = rayKindName(r.kind);
    bool inPlane;
    if (r.hit) {
        line.to = plane.project(r.hit->point);
        inPlane = plane.contains(r.origin, r.hit->point);
        labels_.push_back({{0.5 * (line.from.u + line.to.u), 0.5 * (line.from.v + line.to.v)},
                           "t " + kNumbers.number(r.hit->t) + ", " + depth});
        line.title = std::string(rayKindName(r.kind)) + " ray, " + depth + ": hits " +
                     surfaceName(r.hit->surface) + " at t " + kNumbers.number(r.hit->t);
    } else {
        classes += " miss";
        line.to = toEdge(line.from, plane.projectDirection(r.direction));
        // The plane test uses points in space: line.to is already projected and no longer tells
        // whether the ray left the plane. One direction length is enough to see it.
        inPlane = plane.contains(r.origin, r.origin + r.direction);
        labels_.push_back(
            {{0.5 * (line.from.u + line.to.u), 0.5 * (line.from.v + line.to.v)}, "miss, " + depth});
        line.title = std::string(rayKindName(r.kind)) + " ray, " + depth +
                     ": hits nothing, background " +
                     kNumbers.colour(r.background.value_or(Color3()));
    }
    if (!inPlane)
        classes += " off-plane";
    line.classes = classes;
    lines_.push_back(line);
    if (r.hit) {
        // The length is measured in space before projecting, so a normal that leans out of the
        // plane is drawn shorter.
        const Vec3 tip = r.hit->point + normalLength * normalize(r.hit->normal);
        // The zero is the step: a normal is not a step of the explanation.
        normals_.push_back({line.to, plane.project(tip),
                            plane.contains(r.hit->point, tip) ? "normal" : "normal off-plane", 0,
                            "normal at the hit"});
        marks_.push_back({line.to, "hit", "hit at t " + kNumbers.number(r.hit->t)});
    }
}

// Draws up to two lines: the shadow ray itself, ending at its blocker or light, and for a blocked
// one a faint continuation to the light.
void RayTreeDiagram::addShadowRay(std::size_t step, const ExplainedRay::LightSample& l) {
    const DiagramPlane& plane = *plane_;
    const bool finite = l.maxT < kInfinite;
    const Vec3 lightAt = l.origin + l.maxT * l.direction;
    const DiagramPoint from = plane.project(l.origin);
    // A light at infinity has no point to project, so its line runs to the edge of the box along
    // the projected direction.
    const DiagramPoint light =
        finite ? plane.project(lightAt) : toEdge(from, plane.projectDirection(l.direction));
    Line line;
    line.step = step;
    line.from = from;
    line.to = l.blocked ? plane.project(shadowEnd(l)) : light;
    line.classes = l.blocked ? "shadow-blocked" : "shadow-lit";
    // For a light at infinity one direction length stands in for the far end, which keeps its huge
    // maxT out of the plane test.
    if (!plane.contains(l.origin, finite ? lightAt : l.origin + l.direction))
        line.classes += " off-plane";
    line.title = "shadow ray to light " + std::to_string(l.light) +
                 (l.blocked ? ": blocked by " + surfaceName(l.blocker) + " at t " +
                                  kNumbers.number(l.blockerT)
                            : std::string(": lit"));
    lines_.push_back(line);
    if (l.blocked) {
        // Step 0 keeps the continuation from getting a data-step or an arrowhead, so the shadow
        // ray is still one numbered element.
        lines_.push_back(
            {line.to, light, "beyond-blocker", 0, "on to light " + std::to_string(l.light)});
        marks_.push_back({line.to, "blocker", "blocked here"});
    }
    // An infinite light gets no mark, since its line ends merely at the drawing's edge. Finite
    // ones get a mark per shadow ray, so a light asked from two hits is marked twice.
    if (finite)
        marks_.push_back({light, "light", "light " + std::to_string(l.light)});
}

std::string RayTreeDiagram::svg() const {
    // Without a plane frame() has not run and height_ is still its initial value; a low strip is
    // enough for the caption.
    const double height = plane_ ? height_ : 120.0;

    std::string out = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n";
    // The viewBox equals the size, so one SVG unit is one pixel and the coordinates from px() need
    // no further scaling.
    out += "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"" + px(kWidth) + "\" height=\"" +
           px(height) + "\" viewBox=\"0 0 " + px(kWidth) + " " + px(height) + "\">\n";
    out += "<title>" + escaped(caption_) + "</title>\n";
    out += "<defs>\n";
    // Each kind needs a marker of its own, as a marker does not take on the stroke of the line
    // that uses it. With refX at 9 of 10 the tip lies about at the line's end.
    for (const Kind& k : kKinds)
        out += std::string("<marker id=\"arrow-") + k.name +
               "\" viewBox=\"0 0 10 10\" refX=\"9\" refY=\"5\" markerWidth=\"6\" "
               "markerHeight=\"6\" orient=\"auto\"><path d=\"M0,0 L10,5 L0,10 z\" fill=\"" +
               k.colour + "\"/></marker>\n";
    out += "</defs>\n<style>" + std::string(kStyle) + "</style>\n";
    out += "<rect class=\"background\" x=\"0\" y=\"0\" width=\"" + px(kWidth) + "\" height=\"" +
           px(height) + "\"/>\n";
    out += "<text class=\"caption\" x=\"12\" y=\"22\">" + escaped(caption_) + "</text>\n";
    if (!plane_)
        return out + "</svg>\n";

    // SVG paints in document order: the filled surfaces come first so that they do not cover the
    // rays, and marks, labels and legend lie on top.
    out += svgSurfaces();
    out += svgRays();
    out += svgMarks();
    out += svgLegend();
    return out + "</svg>\n";
}

// Scene units to SVG pixels: u to the right, v up; the box is the drawing.
std::string RayTreeDiagram::x(const DiagramPoint& p) const {
    return px(scale_ * (p.u - box_.u0));
}

std::string RayTreeDiagram::y(const DiagramPoint& p) const {
    // SVG's y grows downwards, so v is flipped: the box's lower side v0 lands at height_ and its
    // upper side v1 at 0.
    return px(height_ - scale_ * (p.v - box_.v0));
}

std::string RayTreeDiagram::svgSurfaces() const {
    std::string out;
    out += "<g class=\"surfaces\">\n";
    for (const SurfaceSections::Section& s : sections_) {
        const std::string classes =
            "surface " + (s.type.empty() ? std::string("unknown") : s.type) +
            (s.shape == SurfaceSections::Section::Shape::Polygon ? " box" : "");
        const std::string title = "<title>" +
                                  escaped((s.element < 0 ? std::string("a surface")
                                                         : "surface " + std::to_string(s.element)) +
                                          (s.type.empty() ? "" : " (" + s.type + ")")) +
                                  "</title>";
        // Left out for a section without a known element, so a script finds no invented index.
        const std::string data =
            s.element < 0 ? "" : " data-surface=\"" + std::to_string(s.element) + "\"";
        switch (s.shape) {
        case SurfaceSections::Section::Shape::Circle:
            out += "<circle class=\"" + classes + "\"" + data + " cx=\"" + x(s.centre) +
                   "\" cy=\"" + y(s.centre) + "\" r=\"" + px(scale_ * s.radius) + "\">" + title +
                   "</circle>\n";
            break;
        case SurfaceSections::Section::Shape::Segments: {
            std::string d;
            // Every segment starts with its own move, so pieces that do not touch can share one
            // path and the surface remains one element.
            for (const auto& [a, b] : s.segments)
                d += "M" + x(a) + "," + y(a) + " L" + x(b) + "," + y(b) + " ";
            if (!d.empty())
                d.pop_back();
            out += "<path class=\"" + classes + "\"" + data + " d=\"" + d + "\">" + title +
                   "</path>\n";
            break;
        }
        case SurfaceSections::Section::Shape::Polygon: {
            std::string points;
            // The first point is not repeated at the end, because an SVG polygon closes itself.
            for (const DiagramPoint& p : s.polygon)
                points += (points.empty() ? "" : " ") + x(p) + "," + y(p);
            out += "<polygon class=\"" + classes + "\"" + data + " points=\"" + points + "\">" +
                   title + "</polygon>\n";
            break;
        }
        }
    }
    return out + "</g>\n";
}

std::string RayTreeDiagram::svgRays() const {
    std::string out;
    out += "<g class=\"rays\">\n";
    for (const Line& l : lines_) {
        // "shadow-lit off-plane" gives "shadow-lit"; with no space find() returns npos and the
        // whole string is the kind.
        const std::string kind = l.classes.substr(0, l.classes.find(' '));
        // Only steps carry an arrowhead. The class "beyond-blocker" has no entry in kKinds, so a
        // reference to its marker would lead nowhere.
        const bool arrow = l.step > 0;
        out += "<line class=\"" + l.classes + "\"" +
               (l.step ? " data-step=\"" + std::to_string(l.step) + "\"" : std::string()) +
               " x1=\"" + x(l.from) + "\" y1=\"" + y(l.from) + "\" x2=\"" + x(l.to) + "\" y2=\"" +
               y(l.to) + "\"" + (arrow ? " marker-end=\"url(#arrow-" + kind + ")\"" : "") +
               "><title>" + escaped(l.title) + "</title></line>\n";
    }
    out += "</g>\n<g class=\"normals\">\n";
    for (const Line& n : normals_)
        out += "<line class=\"" + n.classes + "\" x1=\"" + x(n.from) + "\" y1=\"" + y(n.from) +
               "\" x2=\"" + x(n.to) + "\" y2=\"" + y(n.to) +
               "\" marker-end=\"url(#arrow-normal)\"><title>" + escaped(n.title) +
               "</title></line>\n";
    return out + "</g>\n";
}

std::string RayTreeDiagram::svgMarks() const {
    std::string out;
    out += "<g class=\"marks\">\n";
    for (const Mark& m : marks_) {
        if (m.classes == "blocker") {
            const std::string cx = x(m.at), cy = y(m.at);
            // After the move to the point the path is relative: up left by 5, a stroke down right
            // by 10, up by 10, and a stroke down left, which makes a cross centred on the point.
            out += "<path class=\"blocker\" d=\"M" + cx + "," + cy +
                   " m-5,-5 l10,10 m0,-10 l-10,10\"><title>" + escaped(m.title) +
                   "</title></path>\n";
            continue;
        }
        out += "<circle class=\"" + m.classes + "\" cx=\"" + x(m.at) + "\" cy=\"" + y(m.at) +
               "\" r=\"" + (m.classes == "light" ? "6" : "3") + "\"><title>" + escaped(m.title) +
               "</title></circle>\n";
        // Hits show their text only as a title, since the ray's own label already gives t.
        if (m.classes == "light" || m.classes == "eye")
            out += "<text class=\"mark-label\" x=\"" + px(scale_ * (m.at.u - box_.u0) + 9.0) +
                   "\" y=\"" + px(height_ - scale_ * (m.at.v - box_.v0) + 4.0) + "\">" +
                   escaped(m.title) + "</text>\n";
    }
    out += "</g>\n<g class=\"labels\">\n";
    for (const Label& l : labels_)
        out += "<text class=\"label\" x=\"" + px(scale_ * (l.at.u - box_.u0) + 6.0) + "\" y=\"" +
               px(height_ - scale_ * (l.at.v - box_.v0) - 6.0) + "\">" + escaped(l.text) +
               "</text>\n";
    out += "</g>\n";
    return out;
}

std::string RayTreeDiagram::svgLegend() const {
    std::string out;
    // The legend, in the bottom left corner: its samples carry no kind class.
    out += "<g class=\"legend\">\n";
    // Six rows of 16 pixels: five kinds and the dashed sample. At height 540 the first lies at 430
    // and the last at 510. Another row needs the 6 raised, or the legend moves down towards the
    // edge.
    double row = height_ - 14.0 - 16.0 * 6;
    for (const char* name : {"primary", "reflected", "refracted", "shadow-lit", "shadow-blocked"}) {
        const char* colour = "#000";
        // Compared as std::string because two const char pointers would be compared by address. A
        // name missing from kKinds would stay black.
        for (const Kind& k : kKinds)
            if (std::string(k.name) == name)
                colour = k.colour;
        out += std::string("<line x1=\"12\" y1=\"") + px(row) + "\" x2=\"40\" y2=\"" + px(row) +
               "\" stroke=\"" + colour + "\" stroke-width=\"3\"/><text x=\"46\" y=\"" +
               px(row + 4.0) + "\">" + name + "</text>\n";
        row += 16.0;
    }
    // Uses the row left by the loop, and repeats the dash pattern of the off-plane style, which
    // has to be changed along with it.
    out +=
        "<line x1=\"12\" y1=\"" + px(row) + "\" x2=\"40\" y2=\"" + px(row) +
        "\" stroke=\"#404040\" stroke-width=\"2\" stroke-dasharray=\"8 5\"/><text x=\"46\" y=\"" +
        px(row + 4.0) + "\">off the plane, projected</text>\n";
    return out + "</g>\n";
}
