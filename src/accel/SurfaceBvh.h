#pragma once

#include "accel/Bvh.h"
#include "accel/PackedBvh.h"
#include "accel/PreparedTriangle.h"
#include "geometry/Ray.h"
#include "scene/TracingContext.h"

#include <cstdint>
#include <vector>

class Surface;
class SurfaceList;

/// Bounding volume hierarchies over a container's surfaces, read-only once
/// built: one over the triangles (prepared for the fast test, stored in tree
/// order), one over the other bounded surfaces (whose boxes need a looser pad,
/// see PrimitiveSet), and the list of surfaces tested for every ray.
///
/// Both queries give exactly the answer of the container's in-order loop; a ray
/// the trees cannot handle (see TraversalRay) is answered by that loop.
class SurfaceBvh {
public:
    SurfaceBvh(const SurfaceList& list, BvhCosts triangleCosts, BvhCosts objectCosts);

    /// Nearest hit in (tmin, tmax) (triangles inclusive), ties as the loop has them.
    bool nearest(const Ray& ray, double tmin, double tmax, TracingContext& ctx) const;
    /// Whether anything is hit in (tmin, tmax): stops at the first blocker.
    bool occluded(const Ray& ray, double tmin, double tmax) const;

    /// Calls visit(objectLeaf, first, count, box) for every leaf of both trees;
    /// box (lo x, y, z, hi x, y, z) holds the leaf's primitives with their pads
    /// except the ray-dependent part (PrimitiveSet's ray pad factors).
    template <class Visit> void forEachLeaf(Visit&& visit) const {
        for (int kind = 0; kind < 2; ++kind)
            for (const PackedBvhNode& node : (kind ? objectTree_ : triangleTree_).nodes)
                for (int c = 0; c < 2; ++c) {
                    // A lone leaf's partner is a box no ray enters; skip it.
                    if (!node.count[c] || !(node.bounds[0][c] <= node.bounds[3][c]))
                        continue;
                    const double box[6] = {node.bounds[0][c], node.bounds[1][c], node.bounds[2][c],
                                           node.bounds[3][c], node.bounds[4][c], node.bounds[5][c]};
                    visit(kind == 1, node.index[c], node.count[c], box);
                }
    }
    /// The k-th triangle of the triangle tree's leaves (k as forEachLeaf gives it).
    const PreparedTriangle& triangle(uint32_t k) const { return triangles_[k]; }
    /// Whether a primitive of the leaf is hit in the interval (triangles inclusive).
    bool leafHit(bool objectLeaf, uint32_t first, uint32_t count, const Ray& ray, double tmin,
                 double tmax) const;
    /// Whether a surface tested for every ray is hit in the interval.
    bool unboundedHit(const Ray& ray, double tmin, double tmax) const;

    /// Heap bytes held by the structure.
    size_t memoryBytes() const;
    const PackedBvh& triangleTree() const { return triangleTree_; }
    const PackedBvh& objectTree() const { return objectTree_; }
    size_t unboundedCount() const { return unbounded_.size() + unboundedTriangles_.size(); }

private:
    const SurfaceList& list_;
    std::vector<const Surface*> surfaces_;
    std::vector<uint32_t> unbounded_;
    std::vector<uint8_t> unboundedInclusive_;
    AlignedArray<PreparedTriangle> unboundedTriangles_;
    std::vector<uint32_t> unboundedTriangleIndices_;
    AlignedArray<PreparedTriangle> triangles_; ///< in leaf order of triangleTree_
    std::vector<uint32_t> triangleIndices_;    ///< their positions in the list
    PackedBvh triangleTree_;
    std::vector<uint32_t> objects_; ///< in leaf order of objectTree_
    std::vector<uint8_t> objectInclusive_;
    PackedBvh objectTree_;
};
