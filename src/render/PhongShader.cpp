/*
 * Computes one light's diffuse and specular term for a material, and hands the same material to
 * OpenGL for the preview's fixed-function lighting.
 */
#include "render/PhongShader.h"

#include "scene/TracingContext.h"

#include <GL/gl.h>
#include <cmath>

namespace {
/// The factors of one light's term; shade() and factors() share it, so an
/// explanation's split is made of the very numbers the term is made of.
inline PhongShader::Factors lightFactors(const TracingContext& ctx, double shininess) {
    const double nDotL = dot(ctx.normal, ctx.lightDir);
    // A light exactly edge-on, with N·L = 0, passes this test: its diffuse part is 0, but it can
    // still add a highlight.
    if (nDotL < 0.0)
        return {false, nDotL, 0.0, 0.0};
    const Vec3 h = normalize(ctx.lightDir + ctx.viewDir);
    const double nDotH = dot(ctx.normal, h);
    return {true, nDotL, nDotH, std::pow(nDotH, shininess)};
}
} // namespace

PhongShader::Factors PhongShader::factors(const TracingContext& ctx) const {
    return lightFactors(ctx, shininess);
}

Color3 PhongShader::shade(const TracingContext& ctx) const {
    const Factors f = lightFactors(ctx, shininess);
    if (!f.facing)
        return Color3();
    // With power 0.25, specular 0.4, N·L 0.5, diffuse 0.6 and a light of 1, a channel gets 0.1 +
    // 0.3 = 0.4. Ambient is not part of this sum.
    const double s = f.power, nDotL = f.nDotL;
    return Color3((s * specular.r + nDotL * diffuse.r) * ctx.lightColor.r,
                  (s * specular.g + nDotL * diffuse.g) * ctx.lightColor.g,
                  (s * specular.b + nDotL * diffuse.b) * ctx.lightColor.b);
}

// Sets the current context's front-face material, narrowed to float and with alpha 1; the
// refractive colour and index are not passed on.
void PhongShader::shadeGL() const {
    const GLfloat specularRgba[4] = {float(specular.r), float(specular.g), float(specular.b), 1.0f};
    const GLfloat amb[4] = {float(ambient.r), float(ambient.g), float(ambient.b), 1.0f};
    const GLfloat diff[4] = {float(diffuse.r), float(diffuse.g), float(diffuse.b), 1.0f};
    glMaterialfv(GL_FRONT, GL_SPECULAR, specularRgba);
    glMaterialf(GL_FRONT, GL_SHININESS, float(shininess));
    glMaterialfv(GL_FRONT, GL_AMBIENT, amb);
    glMaterialfv(GL_FRONT, GL_DIFFUSE, diff);
}
