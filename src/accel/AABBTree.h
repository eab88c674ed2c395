#pragma once

#include "accel/Accelerator.h"
#include "accel/SurfaceBvh.h"

/// Bounding volume hierarchy for nearest-hit queries: built with the binned
/// surface-area heuristic, nodes flattened depth first, small leaves, walked
/// front to back with the interval shrinking as hits are found.
class AABBTree : public Accelerator {
public:
    explicit AABBTree(const SurfaceList* list);

    bool intersect(const Ray& ray, double tmin, double tmax, TracingContext& ctx) const override;

    const SurfaceBvh& hierarchy() const { return bvh_; }

private:
    SurfaceBvh bvh_;
};
