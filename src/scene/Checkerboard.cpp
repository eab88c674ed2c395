#include "scene/Checkerboard.h"

#include "scene/PreviewGrid.h"
#include "scene/PreviewMaterial.h"
#include "scene/Shader.h"

#include <GL/gl.h>
#include <algorithm>
#include <cmath>
#include <cstdint>

Checkerboard::Checkerboard(const Vec3& p, const Vec3& p1, const Vec3& p2, int xr, int yr)
    : Plane(SurfaceKind::Checkerboard, p, Vec3()), pos1(p1), pos2(p2), xRaster(xr), yRaster(yr) {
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

bool Checkerboard::previewFrame(PreviewFrame& f) const {
    Vec3 a, n, b;
    if (xRaster <= 0 || yRaster <= 0 || !previewAxes(a, n, b))
        return false;
    const Vec3 d1 = pos1 - pos, d2 = pos2 - pos;
    f.normal = n;
    f.axis1 = d1 - dot(d1, n) * n;
    f.axis2 = d2 - dot(d2, n) * n;
    f.g11 = dot(f.axis1, f.axis1);
    f.g12 = dot(f.axis1, f.axis2);
    f.g22 = dot(f.axis2, f.axis2);
    // Axes (nearly) parallel within the plane span no area, only a line.
    const double det = f.g11 * f.g22 - f.g12 * f.g12;
    return det > 1e-12 * f.g11 * f.g22 && std::isfinite(det);
}

bool Checkerboard::hasPreview() const {
    PreviewFrame f;
    return previewFrame(f);
}

const PreviewGrid& Checkerboard::previewBlocks() {
    static const PreviewGrid blocks(kPreviewBlocks, 0.25);
    return blocks;
}

void Checkerboard::renderGL() const {
    const PreviewGrid& blocks = previewBlocks();
    // Alpha 1 on the squares of even index sum: with repetition every two
    // texels and nearest sampling, texture coordinate k / 2 picks square k.
    static const GLubyte parity[4] = {255, 0, 0, 255};
    PreviewFrame f;
    if (!previewFrame(f))
        return;
    glPushMatrix();
    glPushAttrib(GL_ENABLE_BIT | GL_TEXTURE_BIT | GL_COLOR_BUFFER_BIT);
    glPushClientAttrib(GL_CLIENT_PIXEL_STORE_BIT);
    // Seen from both sides, like the traced plane (see Plane::renderGL).
    glDisable(GL_CULL_FACE);
    // The highlight alone: the squares set their materials below.
    shadePreviewGL(selected, nullptr);
    // The frame maps block coordinates (s, t) onto the plane; the normal (0, 0,
    // 1) becomes, through the frame, the one perpendicular to both axes on the
    // side of the board's normal.
    const GLfloat frame[16] = {float(f.axis1[0]),  float(f.axis1[1]),  float(f.axis1[2]),  0.0f,
                               float(f.axis2[0]),  float(f.axis2[1]),  float(f.axis2[2]),  0.0f,
                               float(f.normal[0]), float(f.normal[1]), float(f.normal[2]), 0.0f,
                               float(pos[0]),      float(pos[1]),      float(pos[2]),      1.0f};
    glMultMatrixf(frame);
    glNormal3f(0.0f, 0.0f, 1.0f);
    glColor3f(1.0f, 1.0f, 1.0f);

    // The parity texture, 4 bytes, in the default texture object: the scene
    // has no hook to release an object of its own with the context.
    glBindTexture(GL_TEXTURE_2D, 0);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_ALPHA, 2, 2, 0, GL_ALPHA, GL_UNSIGNED_BYTE, parity);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_REPEAT);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_REPEAT);
    glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_MODULATE);
    glEnable(GL_TEXTURE_2D);
    // A fragment keeps the texel's alpha times the lit alpha (the material's
    // diffuse alpha, 1): only the squares of the pass's parity survive.
    glEnable(GL_ALPHA_TEST);
    glAlphaFunc(GL_GREATER, 0.5f);

    // Square indices as the tracer counts them: k = xRaster (h . pos1 - pos) and
    // l = yRaster (h . pos2 - pos) for h = s axis1 + t axis2, halved for the
    // texture; the second material's squares are those one square along.
    const float kx = 0.5f * float(xRaster), ly = 0.5f * float(yRaster);
    GLfloat squares[16] = {kx * float(f.g11),
                           ly * float(f.g12),
                           0.0f,
                           0.0f,
                           kx * float(f.g12),
                           ly * float(f.g22),
                           0.0f,
                           0.0f,
                           0.0f,
                           0.0f,
                           1.0f,
                           0.0f,
                           0.0f,
                           0.0f,
                           0.0f,
                           1.0f};
    glMatrixMode(GL_TEXTURE);
    glPushMatrix();
    // The squares' materials replace a selection highlight, as they always have.
    for (int pass = 0; pass < 2; ++pass) {
        const Shader* material = pass == 0 ? shader : shader2;
        if (material)
            material->shadeGL();
        squares[12] = pass == 0 ? 0.0f : 0.5f;
        glLoadMatrixf(squares);
        glMatrixMode(GL_MODELVIEW);
        blocks.drawGL(true);
        glMatrixMode(GL_TEXTURE);
    }
    glPopMatrix();
    glMatrixMode(GL_MODELVIEW);
    glPopClientAttrib();
    glPopAttrib();
    glPopMatrix();
}
