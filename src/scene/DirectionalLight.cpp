/*
 * Supplies one direction and colour to both the shadow query and the OpenGL preview, whatever
 * point is lit.
 */
#include "scene/DirectionalLight.h"

#include "geometry/NumericConstants.h"

#include <GL/gl.h>

void DirectionalLight::shadowFeeler(Ray& ray, double& maxT, Color3& c) const {
    ray.direction = direction;
    maxT = kFloatMax;
    c = color;
}

void DirectionalLight::renderGL(int glLight) const {
    const GLfloat col[4] = {float(color.r), float(color.g), float(color.b), 1.0f};
    // With w = 0 OpenGL takes p as a direction, turned by the modelview matrix current at the
    // call.
    const GLfloat p[4] = {float(direction[0]), float(direction[1]), float(direction[2]), 0.0f};
    glLightfv(GLenum(glLight), GL_AMBIENT, col);
    glLightfv(GLenum(glLight), GL_DIFFUSE, col);
    glLightfv(GLenum(glLight), GL_POSITION, p);
}
