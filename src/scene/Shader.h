#pragma once

#include "geometry/Color3T.h"

struct TracingContext;

/// A material: the light one source reflects at a hit, its OpenGL counterpart,
/// and the ambient colour added unlit.
class Shader {
public:
    Color3 ambient;

    Shader() = default;
    explicit Shader(const Color3& a) : ambient(a) {}
    virtual ~Shader() = default;

    /// Colour that the light given by ctx.lightDir / ctx.lightColor contributes at the hit.
    virtual Color3 shade(const TracingContext& ctx) const = 0;
    /// Sets the OpenGL front-face material for the preview.
    virtual void shadeGL() const = 0;
    virtual Color3 shadeAmbient(const Color3& c) const { return ambient * c; }
};
