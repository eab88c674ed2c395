#pragma once

#include "scene/PlaceholderSurface.h"

/// The superquadric placeholders: shape parameters a, b, c, p, q, r stored as
/// the scene file gives them, read by nothing; boxed by the unit cube around
/// the position and never hit by rays, so they show in the preview only.
class Superquadric : public PlaceholderSurface {
public:
    double a;
    double b;
    double c;
    double p;
    double q;
    double r;

    Superquadric(SurfaceKind kind, const Vec3& position, double a, double b, double c, double p,
                 double q, double r)
        : PlaceholderSurface(kind, position), a(a), b(b), c(c), p(p), q(q), r(r) {}

    /// Never a hit: the shape is shown in the preview only.
    bool intersect(const Ray& ray, double tmin, double tmax, TracingContext& ctx) const override;
    /// The cube of half-size 1 around the position, whatever the parameters.
    AABBox getAABB() const override;
};
