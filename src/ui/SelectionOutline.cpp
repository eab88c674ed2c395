/*
 * Draws the outline of one surface with immediate-mode OpenGL lines, so a context must be current
 * with the preview's transforms set. drawGL() sets the line state, chooses by the surface's kind
 * between a box and a plane's square, and restores the state afterwards. Positions go to OpenGL as
 * the surface gives them, without a transform of their own.
 */
#include "ui/SelectionOutline.h"

#include "scene/Plane.h"
#include "scene/Triangle.h"
#include "scene/TriangleSoup.h"

#include <GL/gl.h>
#include <algorithm>
#include <cmath>

namespace {
void vertex(const Vec3& p) {
    glVertex3f(float(p[0]), float(p[1]), float(p[2]));
}

// Beyond this a box coordinate stands for an unbounded surface, not a place.
constexpr double kUnbounded = 1e30;
} // namespace

Color3 SelectionOutline::contrastingColour(const Color3& background) {
    auto clamped = [](double c) { return std::clamp(c, 0.0, 1.0); };
    // Rec. 601 luma of the background as the preview shows it.
    const double luma = 0.299 * clamped(background.r) + 0.587 * clamped(background.g) +
                        0.114 * clamped(background.b);
    // Full green has luma 0.587 and still gets yellow; white has 1.0 and gets violet.
    return luma < 0.6 ? Color3(1.0, 0.9, 0.0) : Color3(0.45, 0.0, 0.55);
}

bool SelectionOutline::outlineBox(const Surface& surface, AABBox& box) {
    if (surface.kind() == SurfaceKind::Triangle) {
        // The mesh's own box is not kept up to date when the mesh moves.
        box = AABBox();
        for (const Vec3& v : static_cast<const Triangle&>(surface).mesh->vertices)
            box.extendBy(v);
    } else {
        box = surface.getAABB();
    }
    // The negated comparison also rejects NaN, for which every ordered comparison is false; min[a]
    // > max[a] would let it through.
    for (int a = 0; a < 3; ++a)
        if (!(box.min[a] <= box.max[a]) || std::fabs(box.min[a]) >= kUnbounded ||
            std::fabs(box.max[a]) >= kUnbounded)
            return false;
    return true;
}

void SelectionOutline::drawGL(const Surface& surface, const Color3& colour, double extent) {
    // Saves the switches, the colour and the line width changed below. Each path must reach
    // glPopAttrib(), or the changes leak into later drawing and the attribute stack fills up.
    glPushAttrib(GL_ENABLE_BIT | GL_CURRENT_BIT | GL_LINE_BIT);
    glDisable(GL_LIGHTING);
    glDisable(GL_TEXTURE_2D);
    glDisable(GL_DEPTH_TEST);
    glLineWidth(2.0f);
    glColor3f(float(colour.r), float(colour.g), float(colour.b));
    AABBox box;
    switch (surface.kind()) {
    case SurfaceKind::Plane:
    case SurfaceKind::Checkerboard:
        // Both kinds are cast to Plane without a check, so a kind added to this case must derive
        // from it.
        drawPlaneGL(static_cast<const Plane&>(surface), extent);
        break;
    case SurfaceKind::Sphere:
    case SurfaceKind::Triangle:
    case SurfaceKind::Torus:
    case SurfaceKind::SuperEllipsoid:
    case SurfaceKind::SuperHyperboloid:
    case SurfaceKind::SuperToroid:
    case SurfaceKind::List:
    case SurfaceKind::Custom:
        if (outlineBox(surface, box))
            drawBoxGL(box);
        break;
    }
    glPopAttrib();
}

void SelectionOutline::drawBoxGL(const AABBox& box) {
    const Vec3& lo = box.min;
    const Vec3& hi = box.max;
    // Bits 0, 1 and 2 of k choose the high side in x, y and z: k = 5 is high x, low y, high z.
    auto corner = [&](int k) {
        return Vec3((k & 1) ? hi[0] : lo[0], (k & 2) ? hi[1] : lo[1], (k & 4) ? hi[2] : lo[2]);
    };
    glBegin(GL_LINES);
    // Corners k and k + bit differ along one axis: each such pair is one edge.
    for (int k = 0; k < 8; ++k)
        for (int bit = 1; bit < 8; bit <<= 1)
            if (!(k & bit)) {
                // Only a clear bit starts an edge, so each is drawn once: corner 0 starts three,
                // corner 7 none, twelve in all.
                vertex(corner(k));
                vertex(corner(k | bit));
            }
    glEnd();
}

void SelectionOutline::drawPlaneGL(const Plane& plane, double extent) {
    Vec3 a, n, b;
    if (!plane.previewAxes(a, n, b))
        return;
    const Vec3& p = plane.pos;
    glBegin(GL_LINE_LOOP);
    // The corners go round the square; another order would make the loop cross itself.
    vertex(p - extent * a - extent * b);
    vertex(p + extent * a - extent * b);
    vertex(p + extent * a + extent * b);
    vertex(p - extent * a + extent * b);
    glEnd();
    glBegin(GL_LINES);
    vertex(p);
    vertex(p + extent * n);
    glEnd();
}
