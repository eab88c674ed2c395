#include "accel/PrimitiveSet.h"

#include "scene/SurfaceList.h"
#include "scene/Triangle.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <typeinfo>

namespace {

constexpr double kUnitRoundoff = 0x1p-53;

/// The triangle accepts weights down to -0.001 and sums up to 1.001, so its
/// hits reach at most 0.002 of each edge beyond the corners; twice that is a margin.
constexpr double kTriangleEdgePad = 0.004;

/// How much rounding can move the triangle's barycentric weights: with k =
/// |D| / (uu vv), the squared sine of the angle at corner 0, the computed
/// weights differ from the exact ones of the hit point by at most about
/// kWeightSlop / k times (|beta| + |gamma| |e2| / |e1|) for beta (and the same
/// with the roles swapped for gamma). In space that is an offset of at most
/// 2.1 kWeightSlop / k (|e1| + |e2|) beyond the tolerance, however unequal the
/// edges. Below kMinSine2 the bound is useless and the triangle has no box.
constexpr double kWeightSlop = 32.0 * kUnitRoundoff;
constexpr double kMinSine2 = 1e-9;

/// Rounding slop of hit points and slab tests near a box whose coordinates
/// reach `m`: a few units of 2^-53 for triangles, the solvers' slop for others.
constexpr double kTriangleCoordPad = 3.0 * 64.0 * kUnitRoundoff;
constexpr double kObjectCoordPad = 3.0 * PrimitiveSet::kObjectRayPad;
/// Root finders may stop a little outside the true surface (the torus clips at
/// 1e-9 of its size outside its box); any bounded surface gets this share of
/// its largest extent.
constexpr double kObjectExtentPad = 1e-6;

double largestMagnitude(const AABBox& box) {
    double m = 0.0;
    for (int a = 0; a < 3; ++a)
        m = std::max({m, std::fabs(box.min[a]), std::fabs(box.max[a])});
    return m;
}

bool allFinite(const Vec3& v) {
    return std::isfinite(v[0]) && std::isfinite(v[1]) && std::isfinite(v[2]);
}

enum class TriangleKind { NeverHit, IllConditioned, Bounded };

TriangleKind classify(const PreparedTriangle& p) {
    if (p.n[0] == 0.0 && p.n[1] == 0.0 && p.n[2] == 0.0)
        return TriangleKind::NeverHit;
    const double scale = p.uu * p.vv;
    if (!allFinite(p.p0) || !allFinite(p.e1) || !allFinite(p.e2) || !allFinite(p.n) ||
        !std::isfinite(scale) || !std::isfinite(p.uv) || !std::isfinite(p.d) || !(scale >= 1e-280))
        return TriangleKind::IllConditioned;
    if (!(std::fabs(p.d) / scale >= kMinSine2))
        return TriangleKind::IllConditioned;
    return TriangleKind::Bounded;
}

} // namespace

double PrimitiveSet::triangleRoundingPad(const PreparedTriangle& p, double magnitude) {
    const double sine2 = std::fabs(p.d) / (p.uu * p.vv);
    const double weightPad = 2.1 * kWeightSlop / sine2 * (std::sqrt(p.uu) + std::sqrt(p.vv));
    return kTriangleCoordPad * magnitude + weightPad;
}

bool PrimitiveSet::inclusive(const Surface& s) {
    return dynamic_cast<const Triangle*>(&s);
}

bool PrimitiveSet::finiteBox(const AABBox& box, AABBox& out) {
    for (int a = 0; a < 3; ++a) {
        const double lo = std::min(box.min[a], box.max[a]);
        const double hi = std::max(box.min[a], box.max[a]);
        // Comparisons written so that NaN fails them.
        if (!(lo > -AABBox::kFltMax && hi < AABBox::kFltMax))
            return false;
        out.min[a] = lo;
        out.max[a] = hi;
    }
    return true;
}

PrimitiveSet::PrimitiveSet(const SurfaceList& list) {
    surfaces.reserve(list.surfaces.size());
    for (const auto& s : list.surfaces)
        surfaces.push_back(s.get());
    triangles.reserve(surfaces.size());
    triangleBoxes.reserve(surfaces.size());

    for (uint32_t i = 0; i < surfaces.size(); ++i) {
        const Surface& s = *surfaces[i];
        AABBox box;
        if (!finiteBox(s.getAABB(), box)) {
            unbounded.push_back(i);
            continue;
        }
        const auto* triangle = dynamic_cast<const Triangle*>(&s);
        if (triangle && typeid(s) == typeid(Triangle) && triangle->mesh) {
            PreparedTriangle p;
            p.prepare(*triangle);
            switch (classify(p)) {
            case TriangleKind::NeverHit:
                continue;
            case TriangleKind::IllConditioned:
                unboundedTriangles.push_back(p);
                unboundedTriangleIndices.push_back(i);
                continue;
            case TriangleKind::Bounded:
                break;
            }
            const double coordPad = triangleRoundingPad(p, largestMagnitude(box));
            for (int a = 0; a < 3; ++a) {
                const double pad =
                    kTriangleEdgePad * (std::fabs(p.e1[a]) + std::fabs(p.e2[a])) + coordPad;
                box.min[a] -= pad;
                box.max[a] += pad;
            }
            triangles.push_back(i);
            triangleBoxes.push_back(box);
            continue;
        }
        double extent = 0.0;
        for (int a = 0; a < 3; ++a)
            extent = std::max(extent, box.max[a] - box.min[a]);
        const double pad = kObjectExtentPad * extent + kObjectCoordPad * largestMagnitude(box);
        for (int a = 0; a < 3; ++a) {
            box.min[a] -= pad;
            box.max[a] += pad;
        }
        objects.push_back(i);
        objectBoxes.push_back(box);
        objectInclusive.push_back(inclusive(s));
    }
}
