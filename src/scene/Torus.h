#pragma once

#include "scene/PlaceholderSurface.h"

#include <vector>

/// Ring torus around the y axis through `position`: the points at distance `c`
/// (the tube radius) from the circle of radius `a` (the centre-line radius) in
/// the plane y = position.y. Drawn in the preview as the torus it is traced as.
class Torus : public PlaceholderSurface {
public:
    double c;
    double a;

    Torus(const Vec3& position, double c, double a)
        : PlaceholderSurface(SurfaceKind::Torus, position), c(c), a(a) {}

    /// Nearest root of the torus quartic strictly inside (tmin, tmax), found by
    /// isolating every real root in the part of the ray inside the box; the
    /// normal is the unit gradient of the implicit function (outward).
    bool intersect(const Ray& ray, double tmin, double tmax, TracingContext& ctx) const override;
    /// Half-height c, outer radius c + a in x and z.
    AABBox getAABB() const override;
    /// Draws the torus as quads, white when selected, else in the material's colours.
    void renderGL() const override;

private:
    /// The preview's quads around the origin (positions and outward normals,
    /// three floats a corner) for the radii they were made for.
    struct PreviewMesh {
        double a = 0.0, c = 0.0;
        std::vector<float> positions, normals;
    };
    mutable PreviewMesh preview_;
};
