#pragma once

#include "scene/Light.h"

/// A light infinitely far away; `direction` points from the scene towards it
/// and is used as given (not normalised).
class DirectionalLight : public Light {
public:
    Vec3 direction;
    Color3 color;

    DirectionalLight(const Vec3& direction, const Color3& color)
        : Light(LightKind::Directional), direction(direction), color(color) {}

    /// Every blocker along the direction counts (maxT is kFloatMax); no falloff.
    void shadowFeeler(Ray& ray, double& maxT, Color3& c) const override;
    void renderGL(int glLight) const override;
};
