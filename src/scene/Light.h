#pragma once

#include "geometry/Color3T.h"
#include "geometry/Ray.h"

#include <cstdint>

/// Which class a light is, as its constructor says (see SurfaceKind).
enum class LightKind : std::uint8_t { Point, Directional };

/// A light source as the tracer and the preview see it.
class Light {
public:
    explicit Light(LightKind kind) : kind_(kind) {}
    virtual ~Light() = default;

    /// On entry ray.origin is the point to be lit. Writes ray.direction (towards
    /// the light), maxT (blockers count only below it) and the colour arriving there.
    virtual void shadowFeeler(Ray& ray, double& maxT, Color3& color) const = 0;
    /// Configures OpenGL light `glLight` (enabling it is the caller's business).
    virtual void renderGL(int glLight) const = 0;

    /// The class this light is, without a virtual call.
    LightKind kind() const { return kind_; }

private:
    const LightKind kind_;
};
