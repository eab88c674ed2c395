#include "accel/LightBuffer.h"

#include "scene/SurfaceList.h"

namespace {
constexpr BvhCosts kTriangleCosts{1.0, 8};
constexpr BvhCosts kObjectCosts{0.5, 4};
} // namespace

LightBuffer::LightBuffer(const SurfaceList* list)
    : Accelerator(list), bvh_(*list, kTriangleCosts, kObjectCosts) {}

bool LightBuffer::intersect(const Ray& ray, double tmin, double tmax, TracingContext&) const {
    // The container sends shadow rays here without its box pre-test; the plain
    // loop it stands for has it, and rounding lets a surface be hit just
    // outside its box, so the answer keeps it.
    if (!surfaceList->getAABB().intersect(ray))
        return false;
    return bvh_.occluded(ray, tmin, tmax);
}
