#pragma once

#include "scene/Surface.h"

#include <utility>

/// Analytic sphere. Nothing is validated: a negative radius gives the same hits
/// with inward normals and an inverted box.
class Sphere : public Surface {
public:
    Vec3 center;
    double radius;

    Sphere(const Vec3& center, double radius)
        : Surface(SurfaceKind::Sphere), center(center), radius(radius) {}

    bool intersect(const Ray& ray, double tmin, double tmax, TracingContext& ctx) const override;
    AABBox getAABB() const override;
    void renderGL() const override;
    /// Moves the centre to (x, y, z): an absolute position.
    void translate(float x, float y, float z) override { center = Vec3(x, y, z); }
    void rotate(float, float, float) override {}
    void getTranslation(float* x, float* y, float* z) const override;
    void getRotation(int* x, int* y, int* z) const override { *x = *y = *z = 0; }

    /// Polar angles (theta from +z, phi in [0, 2pi) around z) of the unit direction v.
    std::pair<double, double> cartesian2Polar(const Vec3& v) const;
};
