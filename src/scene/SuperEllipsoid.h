#pragma once

#include "scene/Surface.h"

/// Super-ellipsoid placeholder: stored shape parameters, drawn as its box, never hit by rays.
class SuperEllipsoid : public Surface {
public:
    Vec3 position;
    double a;
    double b;
    double c;
    double p;
    double q;
    double r;

    SuperEllipsoid(const Vec3& position, double a, double b, double c, double p, double q, double r)
        : position(position), a(a), b(b), c(c), p(p), q(q), r(r) {}

    /// Never a hit: the shape is shown in the preview only.
    bool intersect(const Ray& ray, double tmin, double tmax, TracingContext& ctx) const override;
    AABBox getAABB() const override;
    /// Draws the bounding box, white when selected, else in the material's colours.
    void renderGL() const override;
    /// Moves the centre to (x, y, z): an absolute position.
    void translate(float x, float y, float z) override { position = Vec3(x, y, z); }
    /// No orientation is kept: rotation has no effect.
    void rotate(float, float, float) override {}
    void getTranslation(float* x, float* y, float* z) const override;
    void getRotation(int* x, int* y, int* z) const override { *x = *y = *z = 0; }
};
