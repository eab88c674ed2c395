#pragma once

#include "render/DiagramPlane.h"
#include "render/ExplainedRay.h"
#include "render/SurfaceSections.h"

#include <optional>
#include <string>
#include <vector>

class ExplanationSteps;
class PinholeCamera;
class SurfaceList;
struct PixelExplanation;

/// A pixel's ray tree as the figure of a textbook or a slide, in SVG: drawn in
/// the plane through the primary hit spanned by the primary direction and the
/// hit's normal (DiagramPlane), with the sections of the scene's surfaces in
/// that plane (SurfaceSections), every ray and shadow ray as a line, the
/// normals at the hits as short arrows and each ray labelled with its t and
/// depth. Segments that leave the plane are drawn projected onto it, dashed.
///
/// Each ray and each shadow ray is exactly one element whose class names its
/// kind, so that a script can count them: "primary", "reflected" or
/// "refracted" (and "miss" for a ray that hits nothing, drawn to the edge of
/// the drawing), "shadow-lit" or "shadow-blocked", with "off-plane" added to a
/// segment that leaves the plane; the elements are in the order of the
/// explanation's steps (ExplanationSteps), each with its step as data-step.
/// Normals have the class "normal", labels "label", sections "surface" and
/// their type; nothing else carries those classes.
class RayTreeDiagram {
public:
    /// The diagram of `explanation`, a pixel of `scene` seen through `camera`.
    RayTreeDiagram(const PixelExplanation& explanation, const SurfaceList& scene,
                   const PinholeCamera& camera);

    /// The plane the tree is drawn in; none when nothing was traced.
    const std::optional<DiagramPlane>& plane() const { return plane_; }
    /// The part of the plane drawn, in scene units.
    const DiagramBox& box() const { return box_; }
    const std::vector<SurfaceSections::Section>& sections() const { return sections_; }

    /// The SVG document, a complete file ending with a line break.
    std::string svg() const;

    /// The drawing's size in SVG pixels.
    static constexpr double kWidth = 960.0;

private:
    /// One line of the drawing, in the plane's coordinates.
    struct Line {
        DiagramPoint from, to;
        std::string classes;
        std::size_t step = 0; ///< from 1; 0 for a line that is no step
        std::string title;
    };
    struct Label {
        DiagramPoint at;
        std::string text;
    };
    struct Mark {
        DiagramPoint at;
        std::string classes;
        std::string title;
    };

    /// Frames the box and makes the lines, marks and labels of every step.
    void collect(const PixelExplanation& e);
    /// The box's size and place in the plane and the drawing's scale; the
    /// size of what the tree reaches.
    double frame(const PixelExplanation& e, const ExplanationSteps& steps);
    /// The line, label, normal and hit mark of a ray, the `step`th.
    void addRay(std::size_t step, const ExplainedRay& r, double normalLength);
    /// The line and marks of a shadow ray, the `step`th.
    void addShadowRay(std::size_t step, const ExplainedRay::LightSample& l);
    /// A point's SVG coordinates.
    std::string x(const DiagramPoint& p) const;
    std::string y(const DiagramPoint& p) const;
    /// The drawing's groups, each closed.
    std::string svgSurfaces() const;
    std::string svgRays() const;
    std::string svgMarks() const;
    std::string svgLegend() const;
    /// Where the ray from `from` along `direction` leaves the drawn box.
    DiagramPoint toEdge(const DiagramPoint& from, const DiagramPoint& direction) const;

    std::string caption_;
    std::optional<DiagramPlane> plane_;
    DiagramBox box_;
    double height_ = 540.0;
    double scale_ = 1.0; ///< SVG pixels per scene unit
    std::vector<SurfaceSections::Section> sections_;
    std::vector<Line> lines_;
    std::vector<Line> normals_;
    std::vector<Label> labels_;
    std::vector<Mark> marks_;
};
