#pragma once

#include "geometry/Color3T.h"
#include "geometry/VectorT.h"

#include <cstdint>

class Shader;

/// Per-ray hit record, filled in stages: the container sets t to the upper bound,
/// the hit surface writes t, hitPoint, normal and shader, the tracer adds the
/// view and light terms the shader reads.
struct TracingContext {
    double t = 0.0;
    Vec3 hitPoint;
    Vec3 normal;
    Vec3 lightDir;
    Vec3 viewDir;
    Color3 lightColor;
    const Shader* shader = nullptr;
    /// Which surface reported the hit: its position in the container's list.
    /// Written by the container's queries (not by the surface), and only with
    /// a hit, so a trace observer can name the surface; nothing else reads it.
    std::uint32_t listPosition = 0;
};
