#pragma once

#include "accel/Accelerator.h"
#include "accel/PreparedScene.h"
#include "accel/WideBvh.h"

/// Bounding volume hierarchy for nearest-hit queries: a four-wide hierarchy
/// (WideBvh) over the prepared scene, the unbounded surfaces tested beside it.
/// A small scene (PreparedScene::small) is answered by the in-order loop.
class AABBTree : public Accelerator {
public:
    explicit AABBTree(const SurfaceList* list);

    bool intersect(const Ray& ray, double tmin, double tmax, TracingContext& ctx) const override;
    bool intersect(const Ray& ray, double tmin, double tmax, TracingContext& ctx,
                   RayCounters& counters) const override;
    bool occluded(const Ray& ray, double tmin, double tmax) const override;
    size_t memoryBytes() const override;

    const WideBvh& hierarchy() const { return bvh_; }

private:
    /// Offers `search` every surface that may hold its answer, and finishes it.
    template <class Search> bool query(const Ray& ray, Search& search) const;

    PreparedScene scene_;
    WideBvh bvh_;
};
