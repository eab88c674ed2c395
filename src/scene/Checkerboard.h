#pragma once

#include "scene/Plane.h"

/// An infinite plane painted with two materials in squares. The axes pos1 - pos
/// and pos2 - pos fix the pattern's directions and square sizes; the normal is
/// their cross product as it comes (not of unit length in general).
class Checkerboard : public Plane {
public:
    Vec3 pos1;
    Vec3 pos2;
    int xRaster;
    int yRaster;
    int activeShader = 1;
    const Shader* shader2 = nullptr;

    Checkerboard(const Vec3& pos, const Vec3& pos1, const Vec3& pos2, int xRaster, int yRaster);

    /// The first material while activeShader is 1 (always, in practice), else the second.
    const Shader* getShader() const override;
    bool intersect(const Ray& ray, double tmin, double tmax, TracingContext& ctx) const override;
    void renderGL() const override;
    virtual void setShader2(const Shader* s) { shader2 = s; }

    /// Material of the square containing the plane point `hit` (shared with tests).
    const Shader* materialAt(const Vec3& hit) const;
};
