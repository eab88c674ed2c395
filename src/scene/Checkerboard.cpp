#include "scene/Checkerboard.h"

#include "scene/PreviewMaterial.h"
#include "scene/Shader.h"

#include <GL/gl.h>
#include <algorithm>
#include <cmath>
#include <cstdint>

Checkerboard::Checkerboard(const Vec3& p, const Vec3& p1, const Vec3& p2, int xr, int yr)
    : Plane(p, Vec3()), pos1(p1), pos2(p2), xRaster(xr), yRaster(yr) {
    normal = cross(pos1 - pos, pos2 - pos);
}

const Shader* Checkerboard::getShader() const {
    return activeShader == 1 ? shader : shader2;
}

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
    if (!hitPlane(ray, tmin, tmax, ctx))
        return false;
    ctx.shader = materialAt(ctx.hitPoint);
    return true;
}

Checkerboard::PreviewGeometry Checkerboard::buildPreviewGeometry() const {
    PreviewGeometry g;
    Vec3 a, n, b;
    if (xRaster <= 0 || yRaster <= 0 || !previewAxes(a, n, b))
        return g;
    // A hit h on the plane lies in square floor(xRaster * h.d1), floor(yRaster *
    // h.d2) with d1, d2 the axes; only their in-plane parts matter. Find in-plane
    // steps e1, e2 that advance exactly one square along one axis and none along
    // the other: P * E = diag(1 / xRaster, 1 / yRaster) in the (a, b) basis.
    const Vec3 d1 = pos1 - pos, d2 = pos2 - pos;
    const double p11 = dot(d1, a), p12 = dot(d1, b);
    const double p21 = dot(d2, a), p22 = dot(d2, b);
    const double det = p11 * p22 - p12 * p21;
    // Axes (nearly) parallel within the plane give stripes of unbounded width,
    // or squares too thin to draw: no field.
    const double scale = (p11 * p11 + p12 * p12) * (p21 * p21 + p22 * p22);
    if (!(det * det > 1e-12 * scale) || !std::isfinite(det))
        return g;
    const double sx = 1.0 / double(xRaster), sy = 1.0 / double(yRaster);
    const Vec3 e1 = (p22 * sx / det) * a + (-p21 * sx / det) * b;
    const Vec3 e2 = (-p12 * sy / det) * a + (p11 * sy / det) * b;
    // Corners in counter-clockwise order seen from the side the normal points to.
    const bool ccw = dot(cross(e1, e2), normal) > 0.0;
    auto quad = [&](std::vector<float>& out, double k0, double l0, double k1, double l1) {
        const double ks[4] = {k0, k1, k1, k0};
        const double ls[4] = {l0, l0, l1, l1};
        for (int c = 0; c < 4; ++c) {
            const int i = ccw ? c : 3 - c;
            const Vec3 p = pos + ks[i] * e1 + ls[i] * e2;
            out.push_back(float(p[0]));
            out.push_back(float(p[1]));
            out.push_back(float(p[2]));
        }
    };
    const int half = kPreviewSquares / 2;
    g.first.reserve(size_t(kPreviewSquares) * kPreviewSquares * 6);
    g.second.reserve(size_t(kPreviewSquares) * kPreviewSquares * 6);
    for (int k = -half; k < half; ++k)
        for (int l = -half; l < half; ++l)
            quad(((k + l) & 1) == 0 ? g.first : g.second, k, l, k + 1, l + 1);
    // The surround reaches as far as the plain plane's square does (10000 units
    // along each step direction), so the board still fills the view.
    const double kOut = std::max(double(half), 10000.0 / length(e1));
    const double lOut = std::max(double(half), 10000.0 / length(e2));
    if (kOut > half || lOut > half) {
        quad(g.surround, -kOut, half, kOut, lOut);
        quad(g.surround, -kOut, -lOut, kOut, -half);
        quad(g.surround, half, -half, kOut, half);
        quad(g.surround, -kOut, -half, -half, half);
    }
    return g;
}

namespace {
void drawQuads(const std::vector<float>& vertices) {
    if (vertices.empty())
        return;
    glVertexPointer(3, GL_FLOAT, 0, vertices.data());
    glDrawArrays(GL_QUADS, 0, GLsizei(vertices.size() / 3));
}

// The surround shows the pattern as seen from afar: the mean of both materials,
// read back from OpenGL after each has set itself (materials are only known
// through their shadeGL).
void shadeMeanGL(const Shader* s1, const Shader* s2) {
    if (!s1 || !s2) {
        if (s1)
            s1->shadeGL();
        return;
    }
    const GLenum params[4] = {GL_AMBIENT, GL_DIFFUSE, GL_SPECULAR, GL_SHININESS};
    GLfloat first[4][4] = {}, second[4][4] = {};
    s1->shadeGL();
    for (int p = 0; p < 4; ++p)
        glGetMaterialfv(GL_FRONT, params[p], first[p]);
    s2->shadeGL();
    for (int p = 0; p < 4; ++p)
        glGetMaterialfv(GL_FRONT, params[p], second[p]);
    for (int p = 0; p < 4; ++p) {
        GLfloat mean[4];
        for (int c = 0; c < 4; ++c)
            mean[c] = 0.5f * (first[p][c] + second[p][c]);
        glMaterialfv(GL_FRONT, params[p], mean);
    }
}
} // namespace

void Checkerboard::renderGL() const {
    if (!cache_.valid || cache_.pos != pos || cache_.normal != normal || cache_.pos1 != pos1 ||
        cache_.pos2 != pos2 || cache_.xRaster != xRaster || cache_.yRaster != yRaster) {
        cache_.geometry = buildPreviewGeometry();
        cache_.pos = pos;
        cache_.normal = normal;
        cache_.pos1 = pos1;
        cache_.pos2 = pos2;
        cache_.xRaster = xRaster;
        cache_.yRaster = yRaster;
        cache_.valid = true;
    }
    glPushAttrib(GL_ENABLE_BIT);
    // Seen from both sides, like the traced plane (see Plane::renderGL).
    glDisable(GL_CULL_FACE);
    // The highlight alone: the squares set their materials below.
    shadePreviewGL(selected, nullptr);
    glColor3f(1.0f, 1.0f, 1.0f);
    glNormal3f(float(normal[0]), float(normal[1]), float(normal[2]));
    glPushClientAttrib(GL_CLIENT_VERTEX_ARRAY_BIT);
    glEnableClientState(GL_VERTEX_ARRAY);
    // The squares' materials replace a selection highlight, as they always have.
    if (shader)
        shader->shadeGL();
    drawQuads(cache_.geometry.first);
    if (shader2)
        shader2->shadeGL();
    drawQuads(cache_.geometry.second);
    shadeMeanGL(shader, shader2);
    drawQuads(cache_.geometry.surround);
    glPopClientAttrib();
    glPopAttrib();
}
