#include "accel/SurfaceBvh.h"

#include "accel/NearestHit.h"
#include "accel/PrimitiveSet.h"
#include "accel/TraversalRay.h"
#include "scene/SurfaceList.h"

namespace {

/// Front-to-back walk for the nearest hit: of two children met by the ray the
/// one entered first is visited first, the other waits on the stack with its
/// entry and is skipped if the nearest hit found by then lies before it. A
/// box entered exactly at the nearest hit is still visited: it may hold a
/// surface that wins the tie.
template <class Leaf>
void walkNearest(const Bvh& bvh, const TraversalRay& ray, double tmin, const NearestHit& hit,
                 Leaf&& leaf) {
    if (bvh.nodes.empty())
        return;
    const BvhNode* nodes = bvh.nodes.data();
    struct Pending {
        uint32_t node;
        double entry;
    };
    Pending stack[Bvh::kMaxDepth];
    unsigned size = 0;
    double entry;
    if (!ray.enters(nodes[0], tmin, hit.bound(), entry))
        return;
    uint32_t current = 0;
    for (;;) {
        const BvhNode& node = nodes[current];
        if (node.count) {
            leaf(node.index, node.count);
        } else {
            const uint32_t a = current + 1, b = node.index;
            const double bound = hit.bound();
            double ta, tb;
            const bool hitA = ray.enters(nodes[a], tmin, bound, ta);
            const bool hitB = ray.enters(nodes[b], tmin, bound, tb);
            if (hitA && hitB) {
                if (tb < ta) {
                    stack[size++] = {a, ta};
                    current = b;
                } else {
                    stack[size++] = {b, tb};
                    current = a;
                }
                continue;
            }
            if (hitA || hitB) {
                current = hitA ? a : b;
                continue;
            }
        }
        for (;;) {
            if (size == 0)
                return;
            const Pending& p = stack[--size];
            if (p.entry <= hit.bound()) {
                current = p.node;
                break;
            }
        }
    }
}

/// Walk that stops at the first leaf reporting a hit; the interval never shrinks.
template <class Leaf>
bool walkAny(const Bvh& bvh, const TraversalRay& ray, double tmin, double tmax, Leaf&& leaf) {
    if (bvh.nodes.empty())
        return false;
    const BvhNode* nodes = bvh.nodes.data();
    uint32_t stack[Bvh::kMaxDepth];
    unsigned size = 0;
    double entry;
    if (!ray.enters(nodes[0], tmin, tmax, entry))
        return false;
    uint32_t current = 0;
    for (;;) {
        const BvhNode& node = nodes[current];
        if (node.count) {
            if (leaf(node.index, node.count))
                return true;
        } else {
            const uint32_t a = current + 1, b = node.index;
            double ta, tb;
            const bool hitA = ray.enters(nodes[a], tmin, tmax, ta);
            const bool hitB = ray.enters(nodes[b], tmin, tmax, tb);
            if (hitA && hitB) {
                // Nearer first: blockers close to the shaded point are the likely ones.
                stack[size++] = tb < ta ? a : b;
                current = tb < ta ? b : a;
                continue;
            }
            if (hitA || hitB) {
                current = hitA ? a : b;
                continue;
            }
        }
        if (size == 0)
            return false;
        current = stack[--size];
    }
}

} // namespace

SurfaceBvh::SurfaceBvh(const SurfaceList& list, BvhCosts triangleCosts, BvhCosts objectCosts)
    : list_(list) {
    PrimitiveSet set(list);
    surfaces_ = std::move(set.surfaces);
    unbounded_ = std::move(set.unbounded);
    for (uint32_t i : unbounded_)
        unboundedInclusive_.push_back(PrimitiveSet::inclusive(*surfaces_[i]));

    triangleTree_ = Bvh(set.triangleBoxes, triangleCosts);
    set.triangleBoxes = {};
    triangles_.reserve(set.triangles.size());
    for (uint32_t k : triangleTree_.order)
        triangles_.push_back(set.triangles[k]);
    triangleTree_.order = {};

    objectTree_ = Bvh(set.objectBoxes, objectCosts);
    for (uint32_t k : objectTree_.order) {
        objects_.push_back(set.objects[k]);
        objectInclusive_.push_back(set.objectInclusive[k]);
    }
    objectTree_.order = {};
}

bool SurfaceBvh::nearest(const Ray& ray, double tmin, double tmax, TracingContext& ctx) const {
    const TraversalRay tight(ray, PrimitiveSet::kTriangleRayPad);
    if (!tight.usable) {
        ctx.t = tmax;
        return list_.intersectAll(ray, tmin, ctx);
    }
    NearestHit hit(tmin, tmax, ctx);
    for (size_t k = 0; k < unbounded_.size(); ++k)
        hit.test(*surfaces_[unbounded_[k]], unbounded_[k], unboundedInclusive_[k], ray);

    if (!objects_.empty()) {
        const TraversalRay loose(ray, PrimitiveSet::kObjectRayPad);
        walkNearest(objectTree_, loose, tmin, hit, [&](uint32_t first, uint32_t count) {
            for (uint32_t k = first; k < first + count; ++k)
                hit.test(*surfaces_[objects_[k]], objects_[k], objectInclusive_[k], ray);
        });
    }

    const PreparedTriangle* triangles = triangles_.data();
    walkNearest(triangleTree_, tight, tmin, hit, [&](uint32_t first, uint32_t count) {
        for (uint32_t k = first; k < first + count; ++k) {
            const PreparedTriangle& p = triangles[k];
            double t;
            if (p.hit(ray, tmin, hit.bound(), t))
                hit.offer(t, p.index, true, *surfaces_[p.index]);
        }
    });
    return hit.finish(ray);
}

bool SurfaceBvh::occluded(const Ray& ray, double tmin, double tmax) const {
    const TraversalRay tight(ray, PrimitiveSet::kTriangleRayPad);
    if (!tight.usable) {
        TracingContext ctx;
        ctx.t = tmax;
        return list_.intersectAll(ray, tmin, ctx);
    }
    TracingContext probe;
    for (uint32_t i : unbounded_)
        if (surfaces_[i]->intersect(ray, tmin, tmax, probe))
            return true;

    if (!objects_.empty()) {
        const TraversalRay loose(ray, PrimitiveSet::kObjectRayPad);
        if (walkAny(objectTree_, loose, tmin, tmax, [&](uint32_t first, uint32_t count) {
                for (uint32_t k = first; k < first + count; ++k)
                    if (surfaces_[objects_[k]]->intersect(ray, tmin, tmax, probe))
                        return true;
                return false;
            }))
            return true;
    }

    const PreparedTriangle* triangles = triangles_.data();
    return walkAny(triangleTree_, tight, tmin, tmax, [&](uint32_t first, uint32_t count) {
        for (uint32_t k = first; k < first + count; ++k) {
            double t;
            if (triangles[k].hit(ray, tmin, tmax, t))
                return true;
        }
        return false;
    });
}

size_t SurfaceBvh::memoryBytes() const {
    return sizeof(*this) + surfaces_.capacity() * sizeof(const Surface*) +
           unbounded_.capacity() * sizeof(uint32_t) + unboundedInclusive_.capacity() +
           triangles_.capacity() * sizeof(PreparedTriangle) + triangleTree_.memoryBytes() +
           objects_.capacity() * sizeof(uint32_t) + objectInclusive_.capacity() +
           objectTree_.memoryBytes();
}
