#include "accel/PreparedScene.h"

#include "geometry/NumericConstants.h"
#include "scene/SurfaceList.h"
#include "scene/Triangle.h"

#include <algorithm>
#include <cmath>
#include <typeinfo>
#include <utility>

namespace {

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
constexpr double kObjectCoordPad = 3.0 * PreparedScene::kObjectRayPad;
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

/// `box` with each axis put in order (an inverted finite box, e.g. of a sphere
/// of negative radius, becomes the box of its corners); false if it has no
/// finite extent below FLT_MAX.
bool finiteBox(const AABBox& box, AABBox& out) {
    for (int a = 0; a < 3; ++a) {
        const double lo = std::min(box.min[a], box.max[a]);
        const double hi = std::max(box.min[a], box.max[a]);
        // Comparisons written so that NaN fails them.
        if (!(lo > -kFloatMax && hi < kFloatMax))
            return false;
        out.min[a] = lo;
        out.max[a] = hi;
    }
    return true;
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

double weightPad(const PreparedTriangle& p) {
    const double sine2 = std::fabs(p.d) / (p.uu * p.vv);
    return 2.1 * kWeightSlop / sine2 * (std::sqrt(p.uu) + std::sqrt(p.vv));
}

void widen(AABBox& b, double pad) {
    for (int a = 0; a < 3; ++a) {
        b.min[a] -= pad;
        b.max[a] += pad;
    }
}

/// 63-bit Morton code of `p` on a 2^21 lattice over `frame`.
uint64_t mortonCode(const Vec3& p, const AABBox& frame) {
    uint64_t code = 0;
    uint64_t q[3];
    for (int a = 0; a < 3; ++a) {
        const double extent = frame.max[a] - frame.min[a];
        const double f = extent > 0.0 ? (p[a] - frame.min[a]) / extent : 0.0;
        q[a] = static_cast<uint64_t>(std::clamp(f, 0.0, 1.0) * 2097151.0);
    }
    for (int bit = 20; bit >= 0; --bit)
        for (int a = 0; a < 3; ++a)
            code = (code << 1) | ((q[a] >> bit) & 1u);
    return code;
}

} // namespace

PreparedScene::PreparedScene(const SurfaceList& list) : list_(list) {
    const uint32_t n = uint32_t(list.surfaces.size());
    surfaces_.reserve(n);
    inclusive_.reserve(n);
    bool anyTriangle = false;
    for (const auto& s : list.surfaces) {
        surfaces_.push_back(s.get());
        const bool triangle = dynamic_cast<const Triangle*>(s.get()) != nullptr;
        inclusive_.push_back(triangle);
        anyTriangle = anyTriangle || triangle;
    }
    small_ = !anyTriangle && n <= kSmallScene;

    // Classify; boxes padded for the surface's own rounding.
    std::vector<PreparedTriangle> triangles;
    std::vector<uint32_t> trianglePositions, objectPositions;
    std::vector<AABBox> triangleBoxes, objectBoxes;
    for (uint32_t i = 0; i < n; ++i) {
        const Surface& s = *surfaces_[i];
        AABBox box;
        if (!finiteBox(s.getAABB(), box)) {
            unbounded_.push_back(i);
            continue;
        }
        const auto* triangle = dynamic_cast<const Triangle*>(&s);
        if (triangle && typeid(s) == typeid(Triangle) && triangle->mesh) {
            const PreparedTriangle p(*triangle);
            switch (classify(p)) {
            case TriangleKind::NeverHit:
                continue;
            case TriangleKind::IllConditioned:
                unbounded_.push_back(i);
                continue;
            case TriangleKind::Bounded:
                break;
            }
            const double coordPad = kTriangleCoordPad * largestMagnitude(box) + weightPad(p);
            for (int a = 0; a < 3; ++a) {
                const double pad =
                    kTriangleEdgePad * (std::fabs(p.e1[a]) + std::fabs(p.e2[a])) + coordPad;
                box.min[a] -= pad;
                box.max[a] += pad;
            }
            triangles.push_back(p);
            trianglePositions.push_back(i);
            triangleBoxes.push_back(box);
            continue;
        }
        double extent = 0.0;
        for (int a = 0; a < 3; ++a)
            extent = std::max(extent, box.max[a] - box.min[a]);
        widen(box, kObjectExtentPad * extent + kObjectCoordPad * largestMagnitude(box));
        objectPositions.push_back(i);
        objectBoxes.push_back(box);
    }

    for (const AABBox& b : triangleBoxes)
        magnitude_ = std::max(magnitude_, largestMagnitude(b));
    for (const AABBox& b : objectBoxes)
        magnitude_ = std::max(magnitude_, largestMagnitude(b));
    farOrigin_ = kFarOrigin * magnitude_;
    // Twice the per-ray pad of the farthest walkable origin, so that rounding
    // in the walks' own slab arithmetic stays well inside it too.
    const double trianglePad = 2.0 * kTriangleRayPad * farOrigin_;
    const double objectPad = 2.0 * kObjectRayPad * farOrigin_;

    // Triangles in Morton order of their box centres.
    const uint32_t count = uint32_t(triangles.size());
    AABBox centres;
    for (const AABBox& b : triangleBoxes)
        centres.extendBy((b.min + b.max) * 0.5);
    std::vector<std::pair<uint64_t, uint32_t>> order(count);
    for (uint32_t k = 0; k < count; ++k)
        order[k] = {mortonCode((triangleBoxes[k].min + triangleBoxes[k].max) * 0.5, centres), k};
    std::sort(order.begin(), order.end());
    triangles_.resize(count);
    position_.resize(count + objectPositions.size());
    boxes_.resize(position_.size());
    for (uint32_t k = 0; k < count; ++k) {
        const uint32_t from = order[k].second;
        triangles_[k] = triangles[from];
        position_[k] = trianglePositions[from];
        boxes_[k] = triangleBoxes[from];
        widen(boxes_[k], trianglePad);
    }
    for (size_t k = 0; k < objectPositions.size(); ++k) {
        position_[count + k] = objectPositions[k];
        boxes_[count + k] = objectBoxes[k];
        widen(boxes_[count + k], objectPad);
    }
    for (const AABBox& b : boxes_)
        bounds_.extendBy(b);
}

const Triangle& PreparedScene::triangleSurface(uint32_t id) const {
    return static_cast<const Triangle&>(*surfaces_[position_[id]]);
}

void PreparedScene::padding(uint32_t id, double* pad) const {
    const PreparedTriangle& t = triangles_[id];
    const AABBox& box = boxes_[id];
    for (int a = 0; a < 3; ++a) {
        const double c0 = t.p0[a], c1 = t.p0[a] + t.e1[a], c2 = t.p0[a] + t.e2[a];
        const double bare = std::max({c0, c1, c2}) - std::min({c0, c1, c2});
        pad[a] = 0.5 * ((box.max[a] - box.min[a]) - bare);
    }
}

double PreparedScene::triangleRoundingPad(const PreparedTriangle& p, double magnitude) const {
    return kTriangleCoordPad * magnitude + weightPad(p) + 2.0 * kTriangleRayPad * farOrigin_;
}

bool PreparedScene::clip(const Ray& ray, double tmin, double tmax, double* inv, double& tnear,
                         double& tfar) const {
    tnear = tmin;
    tfar = tmax;
    for (int a = 0; a < 3; ++a) {
        inv[a] = 1.0 / ray.direction[a];
        if (!std::isfinite(inv[a])) {
            if (ray.origin[a] < bounds_.min[a] || ray.origin[a] > bounds_.max[a])
                return false;
            continue;
        }
        double t0 = (bounds_.min[a] - ray.origin[a]) * inv[a];
        double t1 = (bounds_.max[a] - ray.origin[a]) * inv[a];
        if (t0 > t1)
            std::swap(t0, t1);
        tnear = std::max(tnear, t0);
        tfar = std::min(tfar, t1);
    }
    return tnear <= tfar;
}

size_t PreparedScene::memoryBytes() const {
    return sizeof(*this) + surfaces_.capacity() * sizeof(const Surface*) + inclusive_.capacity() +
           unbounded_.capacity() * sizeof(uint32_t) + triangles_.memoryBytes() +
           position_.capacity() * sizeof(uint32_t) + boxes_.capacity() * sizeof(AABBox);
}
