#include "scene/Checkerboard.h"

#include <GL/gl.h>

#include <cmath>
#include <cstdint>

#include "scene/Shader.h"

Checkerboard::Checkerboard(const Vec3& p, const Vec3& p1, const Vec3& p2, int xr, int yr)
    : Plane(p, Vec3()), pos1(p1), pos2(p2), xRaster(xr), yRaster(yr) {
    normal = cross(pos1 - pos, pos2 - pos);
}

const Shader* Checkerboard::getShader() const { return activeShader == 1 ? shader : shader2; }

// Integer part towards zero as a 32-bit int; values beyond its range (hits
// absurdly far away) saturate instead of invoking undefined conversion.
static int truncToInt(double x) {
    if (!(x > -2147483648.0))
        return x != x ? 0 : INT32_MIN;
    if (!(x < 2147483647.0))
        return INT32_MAX;
    return static_cast<int>(x);
}

const Shader* Checkerboard::materialAt(const Vec3& hit) const {
    const Vec3 h = hit - pos;
    const double u = dot(h, pos1 - pos);
    const double v = dot(h, pos2 - pos);
    // Squares are [k, k+1) for k >= 0 and (k, k+1] below zero.
    const long long cu = static_cast<long long>(truncToInt(double(xRaster) * u)) - (u < 0 ? 1 : 0);
    const long long cv = static_cast<long long>(truncToInt(double(yRaster) * v)) - (v < 0 ? 1 : 0);
    // The line v = 0 takes the second material whatever the parity.
    if ((cu + cv) % 2 == 0 && v != 0)
        return shader;
    return shader2;
}

bool Checkerboard::intersect(const Ray& ray, double tmin, double tmax, TracingContext& ctx) const {
    double t;
    if (!hitDistance(ray, tmin, tmax, t))
        return false;
    ctx.t = t;
    ctx.hitPoint = ray.origin + t * ray.direction;
    ctx.normal = normal;
    ctx.shader = materialAt(ctx.hitPoint);
    return true;
}

void Checkerboard::renderGL() const {
    glPushMatrix();
    if (selected) {
        const GLfloat white[4] = {1.0f, 1.0f, 1.0f, 1.0f};
        glMaterialfv(GL_FRONT, GL_AMBIENT, white);
    } else if (shader) {
        shader->shadeGL();
    }
    applyFrameGL();
    glColor3f(1.0f, 1.0f, 1.0f);
    glBegin(GL_QUADS);
    const float l1 = float(length(pos1 - pos));
    const float l2 = float(length(pos2 - pos));
    const float nx = float(normal[0]), ny = float(normal[1]), nz = float(normal[2]);
    for (int i = -100; i < 100; ++i)
        for (int j = -100; j < 100; ++j)
            for (int k = 0; k < xRaster; ++k)
                for (int l = 0; l < yRaster; ++l) {
                    const Shader* s = (k + l) % 2 == 0 ? shader : shader2;
                    if (s)
                        s->shadeGL();
                    const float x0 = (float(k) / float(xRaster) + float(i)) * l1;
                    const float x1 = (float(k + 1) / float(xRaster) + float(i)) * l1;
                    const float z0 = (float(l) / float(yRaster) + float(j)) * l2;
                    const float z1 = (float(l + 1) / float(yRaster) + float(j)) * l2;
                    glNormal3f(nx, ny, nz);
                    glVertex3f(x0, 0.0f, z0);
                    glVertex3f(x0, 0.0f, z1);
                    glVertex3f(x1, 0.0f, z1);
                    glVertex3f(x1, 0.0f, z0);
                }
    glEnd();
    glPopMatrix();
}
