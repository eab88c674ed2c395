#include "scene/Plane.h"

#include <GL/gl.h>

#include <cmath>

#include "geometry/GeometryUtils.h"
#include "scene/Shader.h"

namespace {
constexpr double kPi = 3.141592653589793;
// Single-precision machine epsilon: directions closer to parallel miss.
constexpr double kParallelEpsilon = 1.1920928955078125e-07;
} // namespace

Plane::Plane(const Vec3& p, const Vec3& n) : pos(p) {
    Vec3 u, v;
    constructONB(n, u, v, normal);
}

void Plane::constructONB(const Vec3& n, Vec3& u, Vec3& v, Vec3& w) const {
    ::constructONB(n, u, v, w);
}

bool Plane::hitDistance(const Ray& ray, double tmin, double tmax, double& t) const {
    const double denom = dot(normal, ray.direction);
    if (std::fabs(denom) < kParallelEpsilon)
        return false;
    t = dot(normal, pos - ray.origin) / denom;
    return tmin < t && t < tmax;
}

bool Plane::intersect(const Ray& ray, double tmin, double tmax, TracingContext& ctx) const {
    double t;
    if (!hitDistance(ray, tmin, tmax, t))
        return false;
    ctx.t = t;
    ctx.hitPoint = ray.origin + t * ray.direction;
    ctx.normal = normal;
    ctx.shader = getShader();
    return true;
}

void Plane::rotate(float x, float, float z) {
    // Radians are rounded to single precision before sine and cosine, as the
    // sliders' angles always were.
    const double rx = static_cast<float>(x * kPi / 180.0);
    const double rz = static_cast<float>(z * kPi / 180.0);
    normal = Vec3(-std::sin(rz), std::cos(rx) * std::cos(rz), std::sin(rx) * std::cos(rz));
}

void Plane::getTranslation(float* x, float* y, float* z) const {
    *x = float(pos[0]);
    *y = float(pos[1]);
    *z = float(pos[2]);
}

void Plane::getRotation(int* x, int* y, int* z) const {
    const double len = length(normal);
    if (len == 0.0) {
        // No orientation to report for a zero normal.
        *x = *y = *z = 0;
        return;
    }
    *x = static_cast<int>(std::acos(normal[2] / len) * 180.0 / (-kPi) + 90.0);
    *y = 0;
    *z = static_cast<int>(std::acos(normal[0] / len) * 180.0 / (-kPi) + 90.0);
}

void Plane::applyFrameGL() const {
    const double len = length(normal);
    float ax = 0.0f, az = 0.0f;
    if (len != 0.0) {
        ax = static_cast<float>(std::acos(normal[2] / len));
        az = static_cast<float>(std::acos(normal[0] / len));
    }
    glRotatef(float(90.0 - ax * 180.0 / kPi), 1.0f, 0.0f, 0.0f);
    glRotatef(float(90.0 - az * 180.0 / kPi), 0.0f, 0.0f, 1.0f);
    glTranslatef(float(pos[0]), float(pos[1]), float(pos[2]));
}

void Plane::renderGL() const {
    glPushMatrix();
    if (selected) {
        const GLfloat white[4] = {1.0f, 1.0f, 1.0f, 1.0f};
        glMaterialfv(GL_FRONT, GL_AMBIENT, white);
    } else if (shader) {
        shader->shadeGL();
    }
    applyFrameGL();
    glBegin(GL_QUADS);
    glNormal3f(float(normal[0]), float(normal[1]), float(normal[2]));
    glVertex3f(-10000.0f, 0.0f, -10000.0f);
    glVertex3f(-10000.0f, 0.0f, 10000.0f);
    glVertex3f(10000.0f, 0.0f, 10000.0f);
    glVertex3f(10000.0f, 0.0f, -10000.0f);
    glEnd();
    glPopMatrix();
}
