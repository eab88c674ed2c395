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

    /// What shade() weighs the diffuse and the specular colour with for the
    /// context's current light: N·L and (N·H)^shininess, with N·H the cosine
    /// it raises. When the light is behind the surface shade() stops at N·L,
    /// and N·H and the power stay 0. Explanations read them to split a
    /// light's term into its diffuse and specular parts.
    struct Factors {
        bool facing = false; ///< N·L >= 0; otherwise the light adds nothing
        double nDotL = 0.0;
        double nDotH = 0.0;
        double power = 0.0;
    };
    Factors factors(const TracingContext& ctx) const;

    /// Whether the tracer spawns a mirror ray at a hit: any specular colour
    /// but black.
    bool reflects() const {
        return specular.r * specular.r + specular.g * specular.g + specular.b * specular.b > 0.0;
    }
    /// Whether it spawns a refracted ray (unless totally reflected): an index
    /// other than 1, give or take what the file's digits can carry.
    bool refracts() const { return refractiveIndex < 0.999999 || refractiveIndex > 1.000001; }

    /// Diffuse plus half-vector specular for the context's current light; black
    /// when the light is behind the surface. N·H is deliberately not clamped.
    Color3 shade(const TracingContext& ctx) const override;
    void shadeGL() const override;
};
