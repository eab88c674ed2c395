#pragma once

#include "geometry/AABBox.h"
#include "geometry/Color3T.h"

class Plane;
class Surface;

/// The preview's mark of the selected surface, drawn over the scene in one
/// colour that stands out against the background: the twelve edges of its box
/// (of the whole mesh, for a triangle), or, for a plane, which has no box, a
/// square of the plane around its point with the normal standing on it. It adds
/// to the white highlight each kind of surface draws itself, which does not show
/// on every surface (a checkerboard's squares keep their own materials).
class SelectionOutline {
public:
    /// Yellow against a dark background, dark violet against a bright one.
    static Color3 contrastingColour(const Color3& background);
    /// Draws the outline of `surface`, unlit and over everything; `extent` is
    /// half the side of a plane's square, in world units.
    static void drawGL(const Surface& surface, const Color3& colour, double extent);

private:
    /// The box the outline follows; false for a surface without a finite box.
    static bool outlineBox(const Surface& surface, AABBox& box);
    static void drawBoxGL(const AABBox& box);
    static void drawPlaneGL(const Plane& plane, double extent);
};
