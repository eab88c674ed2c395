#pragma once

#include "scene/Light.h"

/// A light at a position whose colour falls off linearly with distance.
class PointLight : public Light {
public:
    Vec3 position;
    Color3 color; ///< at unit distance

    PointLight(const Vec3& position, const Color3& color)
        : Light(LightKind::Point), position(position), color(color) {}

    /// Aims the ray at the light, which sits at ray parameter 1.
    void shadowFeeler(Ray& ray, double& maxT, Color3& c) const override;
    void renderGL(int glLight) const override;
};
