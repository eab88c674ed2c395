#include "render/SurfaceSections.h"

#include "scene/Plane.h"
#include "scene/Sphere.h"
#include "scene/SurfaceList.h"
#include "scene/Torus.h"
#include "scene/Triangle.h"
#include "scene/TriangleSoup.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace {

using Section = SurfaceSections::Section;
using Segment = std::pair<DiagramPoint, DiagramPoint>;

// Cells per side of the grid a torus's curve is traced over: at the size of a
// slide the steps of the curve are a few pixels long.
constexpr int kTorusCells = 160;

// A plane whose normal is this close to the diagram's (of unit vectors) is
// taken as parallel to it: it meets the diagram's plane nowhere, or everywhere.
constexpr double kParallel = 1e-12;

/// The part of the line a u + b v + c = 0 inside the box; false when the line
/// misses it (Liang-Barsky over the line's own parameter).
bool clipLine(double a, double b, double c, const DiagramBox& box, Segment& out) {
    const double n2 = a * a + b * b;
    const DiagramPoint p{-c * a / n2, -c * b / n2};
    const DiagramPoint d{-b, a};
    double t0 = -1e300, t1 = 1e300;
    auto slab = [&](double from, double step, double lo, double hi) {
        if (step == 0.0)
            return from >= lo && from <= hi;
        double s0 = (lo - from) / step, s1 = (hi - from) / step;
        if (s0 > s1)
            std::swap(s0, s1);
        t0 = std::max(t0, s0);
        t1 = std::min(t1, s1);
        return t0 <= t1;
    };
    if (!slab(p.u, d.u, box.u0, box.u1) || !slab(p.v, d.v, box.v0, box.v1))
        return false;
    out = {{p.u + t0 * d.u, p.v + t0 * d.v}, {p.u + t1 * d.u, p.v + t1 * d.v}};
    return true;
}

/// A plane through `pos` with normal `normal` (any length) cut by the diagram's.
bool planeSection(const Vec3& pos, const Vec3& normal, const DiagramPlane& plane,
                  const DiagramBox& box, Section& s) {
    const Vec3 n = normalize(normal);
    const double a = dot(plane.axisU(), n), b = dot(plane.axisV(), n);
    if (a * a + b * b < kParallel)
        return false;
    Segment line;
    if (!clipLine(a, b, dot(plane.origin() - pos, n), box, line))
        return false;
    s.shape = Section::Shape::Segments;
    s.segments.push_back(line);
    return true;
}

bool sphereSection(const Sphere& sphere, const DiagramPlane& plane, Section& s) {
    const double d = plane.offset(sphere.center);
    const double r = std::fabs(sphere.radius);
    if (!(std::fabs(d) < r))
        return false;
    s.shape = Section::Shape::Circle;
    s.centre = plane.project(sphere.center);
    s.radius = std::sqrt(r * r - d * d);
    return true;
}

Vec3 at(const DiagramPlane& plane, double u, double v) {
    return plane.origin() + u * plane.axisU() + v * plane.axisV();
}

/// Where the edge from a (offset da) to b (offset db) crosses the plane.
DiagramPoint crossing(const DiagramPlane& plane, const Vec3& a, double da, const Vec3& b,
                      double db) {
    return plane.project(a + (da / (da - db)) * (b - a));
}

/// Adds the cut of one triangle: the segment between the two edges whose ends
/// lie on either side of the plane.
void cutTriangle(const std::array<Vec3, 3>& p, const DiagramPlane& plane, Section& s) {
    double d[3];
    for (int k = 0; k < 3; ++k)
        d[k] = plane.offset(p[std::size_t(k)]);
    DiagramPoint ends[2];
    int found = 0;
    for (int k = 0; k < 3 && found < 2; ++k) {
        const int m = (k + 1) % 3;
        if ((d[k] < 0.0) != (d[m] < 0.0))
            ends[found++] = crossing(plane, p[std::size_t(k)], d[k], p[std::size_t(m)], d[m]);
    }
    if (found == 2)
        s.segments.emplace_back(ends[0], ends[1]);
}

/// The polygon the plane cuts out of a box: where its edges cross the plane,
/// in order around their centre.
bool boxSection(const AABBox& b, const DiagramPlane& plane, Section& s) {
    if (!(b.min[0] <= b.max[0] && b.min[1] <= b.max[1] && b.min[2] <= b.max[2]))
        return false;
    std::array<Vec3, 8> corner;
    for (int k = 0; k < 8; ++k)
        corner[std::size_t(k)] = Vec3(k & 1 ? b.max[0] : b.min[0], k & 2 ? b.max[1] : b.min[1],
                                      k & 4 ? b.max[2] : b.min[2]);
    std::vector<DiagramPoint> points;
    for (int k = 0; k < 8; ++k)
        for (int axis : {1, 2, 4})
            if (!(k & axis)) {
                const Vec3& a = corner[std::size_t(k)];
                const Vec3& c = corner[std::size_t(k | axis)];
                const double da = plane.offset(a), dc = plane.offset(c);
                if ((da < 0.0) != (dc < 0.0))
                    points.push_back(crossing(plane, a, da, c, dc));
            }
    if (points.size() < 3)
        return false;
    DiagramPoint mid;
    for (const DiagramPoint& p : points)
        mid.u += p.u / double(points.size()), mid.v += p.v / double(points.size());
    std::sort(points.begin(), points.end(), [&](const DiagramPoint& x, const DiagramPoint& y) {
        return std::atan2(x.v - mid.v, x.u - mid.u) < std::atan2(y.v - mid.v, y.u - mid.u);
    });
    s.shape = Section::Shape::Polygon;
    s.polygon = std::move(points);
    return true;
}

/// The torus's curve in the plane: the zero set of its implicit function
/// (|p_xz| - a)^2 + p_y^2 - c^2 around its centre, by marching squares over
/// the part of the box its own box reaches.
bool torusSection(const Torus& torus, const DiagramPlane& plane, const DiagramBox& box,
                  Section& s) {
    DiagramBox area{1e300, 1e300, -1e300, -1e300};
    const AABBox b = torus.getAABB();
    for (int k = 0; k < 8; ++k) {
        const DiagramPoint p = plane.project(Vec3(
            k & 1 ? b.max[0] : b.min[0], k & 2 ? b.max[1] : b.min[1], k & 4 ? b.max[2] : b.min[2]));
        area = {std::min(area.u0, p.u), std::min(area.v0, p.v), std::max(area.u1, p.u),
                std::max(area.v1, p.v)};
    }
    area = {std::max(area.u0, box.u0), std::max(area.v0, box.v0), std::min(area.u1, box.u1),
            std::min(area.v1, box.v1)};
    if (!(area.u0 < area.u1 && area.v0 < area.v1))
        return false;
    const auto f = [&](double u, double v) {
        const Vec3 p = at(plane, u, v) - torus.position;
        const double q = std::sqrt(p[0] * p[0] + p[2] * p[2]) - torus.a;
        return q * q + p[1] * p[1] - torus.c * torus.c;
    };
    const double du = (area.u1 - area.u0) / kTorusCells, dv = (area.v1 - area.v0) / kTorusCells;
    std::vector<double> row0(kTorusCells + 1), row1(kTorusCells + 1);
    for (int i = 0; i <= kTorusCells; ++i)
        row0[std::size_t(i)] = f(area.u0 + i * du, area.v0);
    for (int j = 0; j < kTorusCells; ++j) {
        const double v0 = area.v0 + j * dv, v1 = v0 + dv;
        for (int i = 0; i <= kTorusCells; ++i)
            row1[std::size_t(i)] = f(area.u0 + i * du, v1);
        for (int i = 0; i < kTorusCells; ++i) {
            const double u0 = area.u0 + i * du, u1 = u0 + du;
            // The corners counter-clockwise from (u0, v0), and the edges' crossings.
            const double c[4] = {row0[std::size_t(i)], row0[std::size_t(i) + 1],
                                 row1[std::size_t(i) + 1], row1[std::size_t(i)]};
            const DiagramPoint q[4] = {{u0, v0}, {u1, v0}, {u1, v1}, {u0, v1}};
            DiagramPoint ends[4];
            int found = 0;
            for (int k = 0; k < 4; ++k) {
                const int m = (k + 1) % 4;
                if ((c[k] < 0.0) != (c[m] < 0.0)) {
                    const double t = c[k] / (c[k] - c[m]);
                    ends[found++] = {q[k].u + t * (q[m].u - q[k].u),
                                     q[k].v + t * (q[m].v - q[k].v)};
                }
            }
            // Two crossings make one segment; four (a saddle) two, paired in order.
            for (int k = 0; k + 1 < found; k += 2)
                s.segments.emplace_back(ends[k], ends[k + 1]);
        }
        std::swap(row0, row1);
    }
    s.shape = Section::Shape::Segments;
    return !s.segments.empty();
}

} // namespace

std::vector<Section> SurfaceSections::of(const SurfaceList& scene, const DiagramPlane& plane,
                                         const DiagramBox& box) {
    std::vector<Section> out;
    for (std::size_t p = 0; p < scene.surfaces.size(); ++p) {
        const Surface& surface = *scene.surfaces[p];
        const std::size_t e = scene.elementAt(std::uint32_t(p));
        Section s;
        if (e < scene.elements.size()) {
            s.element = int(e);
            s.type = scene.elements[e].type;
        }
        bool cut = false;
        switch (surface.kind()) {
        case SurfaceKind::Sphere:
            cut = sphereSection(static_cast<const Sphere&>(surface), plane, s);
            break;
        case SurfaceKind::Plane:
        case SurfaceKind::Checkerboard: {
            const auto& flat = static_cast<const Plane&>(surface);
            cut = planeSection(flat.pos, flat.normal, plane, box, s);
            break;
        }
        case SurfaceKind::Triangle: {
            const auto& t = static_cast<const Triangle&>(surface);
            // A mesh's triangles follow each other: they make one section.
            const bool sameMesh = !out.empty() && s.element >= 0 && out.back().element == s.element;
            Section& into = sameMesh ? out.back() : s;
            const std::vector<Vec3>& v = t.mesh->vertices;
            cutTriangle({v[std::size_t(t.vertexIndices[0])], v[std::size_t(t.vertexIndices[1])],
                         v[std::size_t(t.vertexIndices[2])]},
                        plane, into);
            cut = !sameMesh && !s.segments.empty();
            break;
        }
        case SurfaceKind::Torus:
            cut = torusSection(static_cast<const Torus&>(surface), plane, box, s);
            break;
        case SurfaceKind::SuperEllipsoid:
        case SurfaceKind::SuperHyperboloid:
        case SurfaceKind::SuperToroid:
            cut = boxSection(surface.getAABB(), plane, s);
            break;
        case SurfaceKind::List:
        case SurfaceKind::Custom:
            break; // nothing the scene file makes
        }
        if (cut)
            out.push_back(std::move(s));
    }
    return out;
}
