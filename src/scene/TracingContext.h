#pragma once

#include "geometry/Color3T.h"
#include "geometry/VectorT.h"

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
};
