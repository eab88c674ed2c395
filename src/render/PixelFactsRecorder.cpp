#include "render/PixelFactsRecorder.h"

void PixelFactsRecorder::beginRay(RayKind, unsigned, const Ray& ray, double, double) {
    if (facts_.rays++ == 0)
        primaryScale_ = length(ray.direction);
}

void PixelFactsRecorder::miss(const Color3&) {
    answered_ = true;
}

void PixelFactsRecorder::hit(const TracingContext& ctx, bool) {
    // The primary ray's hit or miss is told before any ray below it begins.
    if (answered_)
        return;
    answered_ = true;
    facts_.hit = true;
    facts_.normal = ctx.normal;
    facts_.distance = ctx.t * primaryScale_;
    facts_.listPosition = ctx.listPosition;
    facts_.shader = ctx.shader;
}
