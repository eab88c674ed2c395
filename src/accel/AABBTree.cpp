#include "accel/AABBTree.h"

namespace {
// A node costs about as much as one triangle test (two slab tests against the
// children); leaves stay small because every triangle in them is tested.
constexpr BvhCosts kTriangleCosts{1.0, 8};
// Spheres and tori are dearer to test than a node.
constexpr BvhCosts kObjectCosts{0.5, 4};
} // namespace

AABBTree::AABBTree(const SurfaceList* list)
    : Accelerator(list), bvh_(*list, kTriangleCosts, kObjectCosts) {}

bool AABBTree::intersect(const Ray& ray, double tmin, double tmax, TracingContext& ctx) const {
    return bvh_.nearest(ray, tmin, tmax, ctx);
}
