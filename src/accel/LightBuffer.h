#pragma once

#include "accel/Accelerator.h"
#include "accel/SurfaceBvh.h"

/// Answers shadow rays, where only whether something blocks counts: a bounding
/// volume hierarchy walked for any hit, stopping at the first blocker it meets.
/// The context is left as it was given.
class LightBuffer : public Accelerator {
public:
    explicit LightBuffer(const SurfaceList* list);

    bool intersect(const Ray& ray, double tmin, double tmax, TracingContext& ctx) const override;

    const SurfaceBvh& hierarchy() const { return bvh_; }

private:
    SurfaceBvh bvh_;
};
