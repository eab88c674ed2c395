#pragma once

#include <cstdint>
#include <vector>

#include "accel/Bvh.h"
#include "accel/PreparedTriangle.h"
#include "geometry/Ray.h"
#include "scene/TracingContext.h"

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

    /// Heap bytes held by the structure.
    size_t memoryBytes() const;
    const Bvh& triangleTree() const { return triangleTree_; }
    const Bvh& objectTree() const { return objectTree_; }
    size_t unboundedCount() const { return unbounded_.size(); }

private:
    const SurfaceList& list_;
    std::vector<const Surface*> surfaces_;
    std::vector<uint32_t> unbounded_;
    std::vector<uint8_t> unboundedInclusive_;
    std::vector<PreparedTriangle> triangles_; ///< in leaf order of triangleTree_
    Bvh triangleTree_;
    std::vector<uint32_t> objects_;           ///< in leaf order of objectTree_
    std::vector<uint8_t> objectInclusive_;
    Bvh objectTree_;
};
