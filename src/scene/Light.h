#pragma once

#include "geometry/Color3T.h"
#include "geometry/Ray.h"

/// A light source as the tracer and the preview see it.
class Light {
public:
    virtual ~Light() = default;

    /// On entry ray.origin is the point to be lit. Writes ray.direction (towards
    /// the light), maxT (blockers count only below it) and the colour arriving there.
    virtual void shadowFeeler(Ray& ray, double& maxT, Color3& color) const = 0;
    /// Configures OpenGL light `glLight` (enabling it is the caller's business).
    virtual void renderGL(int glLight) const = 0;
};
