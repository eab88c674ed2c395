#pragma once

#include "accel/AlignedArray.h"
#include "accel/NearestHit.h"
#include "accel/PreparedTriangle.h"
#include "geometry/AABBox.h"
#include "geometry/Ray.h"

#include <cstdint>
#include <vector>

class Surface;
class SurfaceList;

/// The container's surfaces as a space-partitioning index (kd-tree, grid)
/// files them: dense item ids, triangles first, each with a box that holds
/// every hit the surface can report to any ray the index walks.
///
/// PrimitiveSet pads each box for the rounding of the surface itself and
/// leaves the part that grows with the ray's origin to be added per ray. Cells
/// shared by many surfaces cannot widen per ray, so that part is added here
/// once, for origins up to kFarOrigin times the scene's largest coordinate;
/// rays from farther away are not walkable and go to testAll, like rays with
/// non-finite parts. Read-only after construction.
class PreparedSurfaces {
public:
    /// Origins up to this multiple of the scene's largest coordinate
    /// (|x| + |y| + |z| against max |coordinate|) are covered by the boxes.
    static constexpr double kFarOrigin = 1024.0;

    explicit PreparedSurfaces(const SurfaceList& list);

    /// Surfaces that go into the index.
    uint32_t itemCount() const { return static_cast<uint32_t>(boxes_.size()); }
    /// The box of item `id`: finite, not inverted, padded.
    const AABBox& box(uint32_t id) const { return boxes_[id]; }
    /// The prepared triangle of item `id`, or null when the item is no triangle.
    const PreparedTriangle* triangle(uint32_t id) const {
        return id < triangleCount_ ? &triangles_[id] : nullptr;
    }
    /// For a triangle item, how far its box reaches beyond its corners on each
    /// axis: every hit it reports lies within that distance of the bare triangle.
    void padding(uint32_t id, double* pad) const;
    /// The union of all item boxes (the empty box when there is none).
    const AABBox& bounds() const { return bounds_; }

    /// Whether an index can walk the query: finite origin and direction within
    /// reach of the boxes' padding, bounds that are numbers.
    bool walkable(const Ray& ray, double tmin, double tmax) const;

    /// Offers item `id` to the search. A triangle is decided by its prepared
    /// test and only offered (the context is filled by hit.finish()); other
    /// surfaces are asked through their own intersect.
    void test(uint32_t id, const Ray& ray, double tmin, NearestHit& hit) const {
        if (id < triangleCount_) {
            const PreparedTriangle& p = triangles_[id];
            double t;
            // The bound is inclusive: a triangle accepts t on its bounds, and a
            // tie with the best so far may still win.
            if (p.hit(ray, tmin, hit.bound(), t))
                hit.offer(t, triangleIndex_[id], true, *surfaces_[triangleIndex_[id]]);
            return;
        }
        const uint32_t k = id - triangleCount_;
        hit.test(*surfaces_[objects_[k]], objects_[k], objectInclusive_[k] != 0, ray);
    }
    /// Offers every surface tested for every ray (planes, checkerboards,
    /// anything without a finite box, badly shaped triangles).
    void testUnbounded(const Ray& ray, double tmin, NearestHit& hit) const;
    /// Offers every surface, for queries no index can walk.
    void testAll(const Ray& ray, NearestHit& hit) const;

private:
    std::vector<const Surface*> surfaces_;
    AlignedArray<PreparedTriangle> triangles_; ///< cache-line aligned: two lines each
    std::vector<uint32_t> triangleIndex_;      ///< list positions of the bounded triangles
    std::vector<uint32_t> objects_;            ///< list positions of the other bounded surfaces
    std::vector<char> objectInclusive_;
    std::vector<uint32_t> unbounded_;
    std::vector<char> unboundedInclusive_;
    std::vector<PreparedTriangle> unboundedTriangles_;
    std::vector<uint32_t> unboundedTriangleIndex_;
    std::vector<char> inclusive_; ///< per list position
    std::vector<AABBox> boxes_;
    uint32_t triangleCount_ = 0;
    AABBox bounds_;
    double farOrigin_ = 0.0; ///< largest walkable |x| + |y| + |z| of an origin
};
