/*
 * Traces a sphere by solving a quadratic in the ray parameter and draws it in the preview as
 * strips running from pole to pole. Both work from the current centre and radius, so a move shows
 * at once in hits, box and preview.
 */
#include "scene/Sphere.h"

#include "geometry/NumericConstants.h"
#include "scene/PreviewMaterial.h"

#include <GL/gl.h>
#include <algorithm>
#include <cmath>

bool Sphere::intersect(const Ray& ray, double tmin, double tmax, TracingContext& ctx) const {
    const Vec3& d = ray.direction;
    const Vec3 oc = ray.origin - center;
    // Keeping a in the formula lets the direction have any non-zero length. From (0, 0, 5) along
    // (0, 0, -1) to a unit sphere at the origin: a = 1, b = -10, c = 24, disc = 4, roots 4 and 6.
    const double a = dot(d, d);
    const double b = 2.0 * dot(d, oc);
    const double c = dot(oc, oc) - radius * radius;
    const double disc = b * b - 4.0 * a * c;
    // Grazing rays miss: the discriminant must exceed single-precision epsilon.
    // The negated form also rejects a NaN discriminant.
    if (!(disc > kFloatEpsilon))
        return false;
    const double s = std::sqrt(disc);
    double t = (-b - s) / (2.0 * a);
    if (!(tmin < t && t < tmax)) {
        // The far root counts when the near one is out of range, as for a ray starting inside.
        t = (s - b) / (2.0 * a);
        if (!(tmin < t && t < tmax))
            return false;
    }
    // ctx is written only once a root is accepted, so a miss leaves it untouched.
    ctx.t = t;
    ctx.hitPoint = ray.origin + t * d;
    ctx.normal = (ctx.hitPoint - center) * (1.0 / radius);
    ctx.shader = getShader();
    return true;
}

AABBox Sphere::getAABB() const {
    const Vec3 r(radius, radius, radius);
    return AABBox(center - r, center + r);
}

void Sphere::getTranslation(float* x, float* y, float* z) const {
    *x = float(center[0]);
    *y = float(center[1]);
    *z = float(center[2]);
}

std::pair<double, double> Sphere::cartesian2Polar(const Vec3& v) const {
    // The clamp keeps acos from returning NaN when rounding pushes a unit vector's z just past 1.
    const double theta = std::acos(std::clamp(v[2], -1.0, 1.0));
    double phi = std::atan2(v[1], v[0]);
    // atan2 gives negative angles for negative y: (0, -1, 0) yields -pi/2, shifted to 3pi/2.
    if (phi < 0)
        phi += 2.0 * kPi;
    return {theta, phi};
}

void Sphere::renderGL() const {
    glPushMatrix();
    glTranslatef(float(center[0]), float(center[1]), float(center[2]));
    shadePreviewGL(selected, shader);
    const float r = float(radius);
    const float delta = float(kPi / 20.0);
    auto vertex = [r](float theta, float phi) {
        const float x = r * std::sin(theta) * std::cos(phi);
        const float y = r * std::sin(theta) * std::sin(phi);
        const float z = r * std::cos(theta);
        glNormal3f(x, y, z);
        glVertex3f(x, y, z);
    };
    // Angles accumulate by float addition, slice by slice and ring by ring.
    float phi = 0.0f;
    // 40 slices of pi/20 close the circle; 19 rings lie between the poles, which are emitted
    // separately. Handing phiNext on gives neighbouring slices identical edge vertices.
    for (int k = 0; k < 40; ++k) {
        const float phiNext = phi + delta;
        glBegin(GL_TRIANGLE_STRIP);
        glNormal3f(0.0f, 0.0f, r);
        glVertex3f(0.0f, 0.0f, r);
        float theta = delta;
        for (int j = 1; j <= 19; ++j) {
            vertex(theta, phi);
            vertex(theta, phiNext);
            theta += delta;
        }
        glNormal3f(0.0f, 0.0f, -r);
        glVertex3f(0.0f, 0.0f, -r);
        glEnd();
        phi = phiNext;
    }
    glPopMatrix();
}
