#include "scene/Plane.h"

#include "geometry/GeometryUtils.h"
#include "geometry/NumericConstants.h"
#include "scene/PreviewGrid.h"
#include "scene/PreviewMaterial.h"

#include <GL/gl.h>
#include <cmath>

namespace {
// Directions closer to parallel to the plane miss.
constexpr double kParallelEpsilon = kFloatEpsilon;
} // namespace

Plane::Plane(SurfaceKind kind, const Vec3& p, const Vec3& n) : Surface(kind), pos(p) {
    Vec3 u, v;
    constructONB(n, u, v, normal);
}

void Plane::constructONB(const Vec3& n, Vec3& u, Vec3& v, Vec3& w) const {
    ::constructONB(n, u, v, w);
}

bool Plane::hitPlane(const Ray& ray, double tmin, double tmax, TracingContext& ctx) const {
    const double denom = dot(normal, ray.direction);
    if (std::fabs(denom) < kParallelEpsilon)
        return false;
    const double t = dot(normal, pos - ray.origin) / denom;
    if (!(tmin < t && t < tmax))
        return false;
    ctx.t = t;
    ctx.hitPoint = ray.origin + t * ray.direction;
    ctx.normal = normal;
    return true;
}

bool Plane::intersect(const Ray& ray, double tmin, double tmax, TracingContext& ctx) const {
    if (!hitPlane(ray, tmin, tmax, ctx))
        return false;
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

bool Plane::previewAxes(Vec3& a, Vec3& n, Vec3& b) const {
    if (length(normal) == 0.0)
        return false;
    n = normalize(normal);
    // The helper axis is z unless the normal nearly is z; any axis far from the
    // normal gives a well-conditioned cross product.
    const Vec3 helper = std::fabs(n[2]) < 0.9 ? Vec3(0.0, 0.0, 1.0) : Vec3(1.0, 0.0, 0.0);
    a = normalize(cross(n, helper));
    b = cross(a, n);
    return true;
}

bool Plane::applyFrameGL() const {
    Vec3 a, n, b;
    if (!previewAxes(a, n, b))
        return false;
    // b x a = n: counter-clockwise in the frame's x-y plane seen from +z is
    // counter-clockwise seen from the side the normal points to.
    const GLfloat m[16] = {float(b[0]),   float(b[1]),   float(b[2]),   0.0f,
                           float(a[0]),   float(a[1]),   float(a[2]),   0.0f,
                           float(n[0]),   float(n[1]),   float(n[2]),   0.0f,
                           float(pos[0]), float(pos[1]), float(pos[2]), 1.0f};
    glMultMatrixf(m);
    return true;
}

const PreviewGrid& Plane::previewSquare() {
    // 10000 units each way from `pos`, finest where the scene usually is.
    static const PreviewGrid square(10000.0, 0.25);
    return square;
}

void Plane::renderGL() const {
    const PreviewGrid& square = previewSquare();
    glPushMatrix();
    // The tracer sees a plane from both sides, so the preview does not cull it;
    // lighting stays one-sided, which shades the far side by the same normal
    // just as the tracer does.
    glPushAttrib(GL_ENABLE_BIT);
    glDisable(GL_CULL_FACE);
    shadePreviewGL(selected, shader);
    if (applyFrameGL()) {
        // The normal in the frame's own terms: the frame turns it into the
        // traced normal (handing it the world normal would turn it twice).
        glNormal3f(0.0f, 0.0f, 1.0f);
        square.drawGL(false);
    }
    glPopAttrib();
    glPopMatrix();
}
