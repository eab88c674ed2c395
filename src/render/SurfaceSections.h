#pragma once

#include "render/DiagramPlane.h"

#include <string>
#include <utility>
#include <vector>

class SurfaceList;

/// Where the surfaces of a scene cross a diagram's plane, inside the part of
/// it that is drawn: a sphere's section is a circle, a plane's or a
/// checkerboard's a line, a mesh's the segments its triangles are cut into, a
/// torus's the curve of its implicit equation traced over a grid. The
/// superquadric placeholders, which no ray ever hits, are drawn as the cut of
/// the box that stands for them in the preview.
class SurfaceSections {
public:
    struct Section {
        enum class Shape { Circle, Segments, Polygon };
        Shape shape = Shape::Segments;
        int element = -1;    ///< the surface's index among those the scene file lists
        std::string type;    ///< as the scene file writes it ("sphere", "meshfile", ...)
        DiagramPoint centre; ///< of a circle
        double radius = 0.0;
        std::vector<std::pair<DiagramPoint, DiagramPoint>> segments;
        std::vector<DiagramPoint> polygon; ///< the cut of a placeholder's box, in order
    };

    /// The sections of every surface of `scene` that crosses `plane` within
    /// `box`, element by element in the scene file's order.
    static std::vector<Section> of(const SurfaceList& scene, const DiagramPlane& plane,
                                   const DiagramBox& box);
};
