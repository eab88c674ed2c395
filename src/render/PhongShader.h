#pragma once

#include "scene/Shader.h"

/// Blinn-Phong material. Its specular and refractive colours also weight the
/// tracer's reflected and refracted rays.
class PhongShader : public Shader {
public:
    Color3 specular;
    Color3 refractive;
    double refractiveIndex = 1.0;
    Color3 diffuse;
    double shininess = 0.0;

    PhongShader() = default;
    PhongShader(const Color3& ambient, const Color3& specular, const Color3& refractive,
                double refractiveIndex, const Color3& diffuse, double shininess)
        : Shader(ambient), specular(specular), refractive(refractive),
          refractiveIndex(refractiveIndex), diffuse(diffuse), shininess(shininess) {}

    /// Diffuse plus half-vector specular for the context's current light; black
    /// when the light is behind the surface. N·H is deliberately not clamped.
    Color3 shade(const TracingContext& ctx) const override;
    void shadeGL() const override;
};
