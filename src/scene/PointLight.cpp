#include "scene/PointLight.h"

#include <GL/gl.h>

void PointLight::shadowFeeler(Ray& ray, double& maxT, Color3& c) const {
    ray.direction = position - ray.origin;
    maxT = 1.0;
    const double d = length(ray.direction);
    // A point at the light itself gets the colour unscaled rather than infinity.
    c = d != 0.0 ? (1.0 / d) * color : color;
}

void PointLight::renderGL(int glLight) const {
    const GLfloat col[4] = {float(color.r), float(color.g), float(color.b), 1.0f};
    const GLfloat p[4] = {float(position[0]), float(position[1]), float(position[2]), 1.0f};
    glLightfv(GLenum(glLight), GL_AMBIENT, col);
    glLightfv(GLenum(glLight), GL_DIFFUSE, col);
    glLightfv(GLenum(glLight), GL_POSITION, p);
    // The traced light falls off as 1 / distance (see shadowFeeler); OpenGL's
    // attenuation 1 / (constant + linear d + quadratic d^2) does the same with
    // the linear term alone, so the preview's floor is not lit at full colour
    // however far away the light is.
    glLightf(GLenum(glLight), GL_CONSTANT_ATTENUATION, 0.0f);
    glLightf(GLenum(glLight), GL_LINEAR_ATTENUATION, 1.0f);
    glLightf(GLenum(glLight), GL_QUADRATIC_ATTENUATION, 0.0f);
}
