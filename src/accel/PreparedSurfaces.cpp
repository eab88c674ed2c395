/*
 * Turns the split of a surface list that PrimitiveSet delivers into arrays for ray queries. Ids
 * cover the triangles first, in Morton order, then the objects; boxes_ is indexed by id, while
 * triangleIndex_ and objects_ lead back to the list. The constructor pads each box for ray origins
 * up to farOrigin_, the same limit walkable() checks, so the boxes hold only for rays it accepts.
 * testUnbounded() offers what was filed without a box, and testAll() goes through the whole list
 * using no box.
 */
#include "accel/PreparedSurfaces.h"

#include "accel/PrimitiveSet.h"
#include "scene/Surface.h"
#include "scene/SurfaceList.h"
#include "scene/Triangle.h"

#include <algorithm>
#include <cmath>
#include <utility>

namespace {

double largestMagnitude(const AABBox& b) {
    double m = 0.0;
    for (int a = 0; a < 3; ++a)
        m = std::max({m, std::fabs(b.min[a]), std::fabs(b.max[a])});
    return m;
}

/// 63-bit Morton code of `p` on a 2^21 lattice over `frame`.
uint64_t mortonCode(const Vec3& p, const AABBox& frame) {
    uint64_t code = 0;
    uint64_t q[3];
    for (int a = 0; a < 3; ++a) {
        const double extent = frame.max[a] - frame.min[a];
        // A flat frame would divide by zero, so its axis gives 0 for every point.
        const double f = extent > 0.0 ? (p[a] - frame.min[a]) / extent : 0.0;
        // Truncates to 0..2097151, which is 21 bits: f = 0.5 gives 1048575.
        q[a] = static_cast<uint64_t>(std::clamp(f, 0.0, 1.0) * 2097151.0);
    }
    // Interleaves from the top bit down, x highest in each triple: q = {1, 0, 1} ends in binary
    // 101, code 5.
    for (int bit = 20; bit >= 0; --bit)
        for (int a = 0; a < 3; ++a)
            code = (code << 1) | ((q[a] >> bit) & 1u);
    return code;
}

void widen(AABBox& b, double pad) {
    for (int a = 0; a < 3; ++a) {
        b.min[a] -= pad;
        b.max[a] += pad;
    }
}

} // namespace

PreparedSurfaces::PreparedSurfaces(const SurfaceList& list) {
    PrimitiveSet set(list);
    surfaces_ = std::move(set.surfaces);
    inclusive_.reserve(surfaces_.size());
    for (const Surface* s : surfaces_)
        inclusive_.push_back(PrimitiveSet::inclusive(*s));
    unbounded_ = std::move(set.unbounded);
    for (uint32_t i : unbounded_)
        unboundedInclusive_.push_back(inclusive_[i]);
    unboundedTriangles_ = std::move(set.unboundedTriangles);
    unboundedTriangleIndex_ = std::move(set.unboundedTriangleIndices);

    double scale = 0.0;
    for (const AABBox& b : set.triangleBoxes)
        scale = std::max(scale, largestMagnitude(b));
    for (const AABBox& b : set.objectBoxes)
        scale = std::max(scale, largestMagnitude(b));
    // Without any box scale stays 0, and walkable() then accepts only rays starting at exactly (0,
    // 0, 0).
    farOrigin_ = kFarOrigin * scale;
    // Twice the per-ray pad of the farthest walkable origin, so that rounding
    // in the walk itself stays well inside it too.
    const double trianglePad = 2.0 * PrimitiveSet::kTriangleRayPad * farOrigin_;
    const double objectPad = 2.0 * PrimitiveSet::kObjectRayPad * farOrigin_;

    // Triangles in Morton order of their box centres: the cells and leaves of
    // an index then name triangles that lie near each other in memory too.
    triangleCount_ = static_cast<uint32_t>(set.triangles.size());
    AABBox centres;
    for (const AABBox& b : set.triangleBoxes)
        centres.extendBy((b.min + b.max) * 0.5);
    std::vector<std::pair<uint64_t, uint32_t>> order(triangleCount_);
    for (uint32_t k = 0; k < triangleCount_; ++k)
        order[k] = {
            mortonCode((set.triangleBoxes[k].min + set.triangleBoxes[k].max) * 0.5, centres), k};
    // Pairs compare by code, then by k, so triangles with equal codes keep the set's order and the
    // result is repeatable.
    std::sort(order.begin(), order.end());
    triangles_.resize(triangleCount_);
    triangleIndex_.resize(triangleCount_);
    boxes_.resize(triangleCount_);
    for (uint32_t k = 0; k < triangleCount_; ++k) {
        const uint32_t from = order[k].second;
        triangleIndex_[k] = set.triangles[from];
        // Reads the index stored just above; the unchecked cast relies on set.triangles naming
        // nothing but Triangle objects.
        triangles_[k].prepare(static_cast<const Triangle&>(*surfaces_[triangleIndex_[k]]));
        boxes_[k] = set.triangleBoxes[from];
        widen(boxes_[k], trianglePad);
    }
    objects_ = std::move(set.objects);
    for (size_t k = 0; k < objects_.size(); ++k) {
        objectInclusive_.push_back(set.objectInclusive[k]);
        // Appended after the triangles, so object k has the id triangleCount_ + k.
        boxes_.push_back(set.objectBoxes[k]);
        widen(boxes_.back(), objectPad);
    }
    for (const AABBox& b : boxes_)
        bounds_.extendBy(b);
}

bool PreparedSurfaces::walkable(const Ray& ray, double tmin, double tmax) const {
    double reach = 0.0;
    for (int a = 0; a < 3; ++a) {
        if (!std::isfinite(ray.origin[a]) || !std::isfinite(ray.direction[a]))
            return false;
        reach += std::fabs(ray.origin[a]);
    }
    // Infinite tmin or tmax pass; only NaN is refused. An origin of (3, -4, 5) has a reach of 12.
    return reach <= farOrigin_ && !std::isnan(tmin) && !std::isnan(tmax);
}

// Valid for id < triangleCount_ only, as objects have no entry in triangles_.
void PreparedSurfaces::padding(uint32_t id, double* pad) const {
    const PreparedTriangle& t = triangles_[id];
    const AABBox& box = boxes_[id];
    for (int a = 0; a < 3; ++a) {
        const double c0 = t.p0[a], c1 = t.p0[a] + t.e1[a], c2 = t.p0[a] + t.e2[a];
        const double bare = std::max({c0, c1, c2}) - std::min({c0, c1, c2});
        // Half the excess, as both sides were widened alike: a box from -0.1 to 2.1 around corners
        // spanning 0 to 2 gives 0.1.
        pad[a] = 0.5 * ((box.max[a] - box.min[a]) - bare);
    }
}

void PreparedSurfaces::testUnbounded(const Ray& ray, double tmin, NearestHit& hit) const {
    for (size_t k = 0; k < unbounded_.size(); ++k)
        hit.test(*surfaces_[unbounded_[k]], unbounded_[k], unboundedInclusive_[k] != 0, ray);
    for (size_t k = 0; k < unboundedTriangles_.size(); ++k) {
        double t;
        // bound() is read anew for each triangle, so a hit taken earlier in the loop can already
        // narrow this test.
        if (unboundedTriangles_[k].hit(ray, tmin, hit.bound(), t))
            hit.offer(t, unboundedTriangleIndex_[k], true, *surfaces_[unboundedTriangleIndex_[k]]);
    }
}

void PreparedSurfaces::testAll(const Ray& ray, NearestHit& hit) const {
    for (uint32_t i = 0; i < surfaces_.size(); ++i)
        hit.test(*surfaces_[i], i, inclusive_[i] != 0, ray);
}
