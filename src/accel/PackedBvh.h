#pragma once

#include "accel/AlignedArray.h"
#include "accel/Bvh.h"
#include "accel/NearestHit.h"
#include "accel/TraversalRay.h"

#include <cstdint>
#include <vector>

/// One interior node of a packed hierarchy, one cache line: the boxes of both
/// children side by side, bounds[plane][child] with the planes lo x, y, z, hi
/// x, y, z, as floats rounded outwards (so they only ever grow), and what each
/// child is: a leaf of `count` primitives from position `index` of the order,
/// or (count 0) the packed node at `index`.
struct PackedBvhNode {
    float bounds[6][2];
    uint32_t index[2];
    uint32_t count[2];
};
static_assert(sizeof(PackedBvhNode) == 64, "one cache line per node");

/// A Bvh repacked for traversal: a node holds its children's boxes, so a visit
/// reads one cache line and decides both children, and leaves take no node of
/// their own. Half the nodes at a quarter of the bytes per box. Nodes keep the
/// depth-first order of the Bvh.
class PackedBvh {
public:
    PackedBvh() = default;
    explicit PackedBvh(const Bvh& bvh);

    AlignedArray<PackedBvhNode> nodes;

    size_t memoryBytes() const { return nodes.memoryBytes(); }

    /// Front-to-back walk for the nearest hit: of two children met by the ray
    /// the one entered first is visited first, the other waits on the stack with
    /// its entry and is skipped if the nearest hit found by then lies before it.
    /// A box entered exactly at the nearest hit is still visited: it may hold a
    /// surface that wins the tie. `leaf(first, count)` tests a leaf's primitives.
    template <class Leaf>
    void walkNearest(const TraversalRay& ray, double tmin, const NearestHit& hit,
                     Leaf&& leaf) const {
        if (nodes.empty())
            return;
        struct Pending {
            uint32_t index;
            uint32_t count;
            double entry;
        };
        Pending stack[Bvh::kMaxDepth];
        unsigned size = 0;
        const PackedBvhNode* base = nodes.data();
        const PackedBvhNode* node = base;
        for (;;) {
            double entry[2];
            const int mask = ray.entersPair(node->bounds, tmin, hit.bound(), entry);
            const bool hit0 = mask & 1, hit1 = mask & 2;
            int next = -1;
            if (hit0 && hit1) {
                const int near = entry[1] < entry[0] ? 1 : 0;
                stack[size++] = {node->index[1 - near], node->count[1 - near], entry[1 - near]};
                next = near;
            } else if (hit0 || hit1) {
                next = hit0 ? 0 : 1;
            }
            if (next >= 0 && node->count[next] == 0) {
                node = base + node->index[next];
                continue;
            }
            if (next >= 0)
                leaf(node->index[next], node->count[next]);
            // Take the next waiting child still worth visiting.
            for (;;) {
                if (size == 0)
                    return;
                const Pending& p = stack[--size];
                if (!(p.entry <= hit.bound()))
                    continue;
                if (p.count == 0) {
                    node = base + p.index;
                    break;
                }
                leaf(p.index, p.count);
            }
        }
    }

    /// Walk that stops at the first leaf reporting a hit; the interval never
    /// shrinks. Nearer children first: blockers close to the shaded point are
    /// the likely ones.
    template <class Leaf>
    bool walkAny(const TraversalRay& ray, double tmin, double tmax, Leaf&& leaf) const {
        if (nodes.empty())
            return false;
        struct Pending {
            uint32_t index;
            uint32_t count;
        };
        Pending stack[Bvh::kMaxDepth];
        unsigned size = 0;
        const PackedBvhNode* base = nodes.data();
        const PackedBvhNode* node = base;
        for (;;) {
            double entry[2];
            const int mask = ray.entersPair(node->bounds, tmin, tmax, entry);
            const bool hit0 = mask & 1, hit1 = mask & 2;
            int next = -1;
            if (hit0 && hit1) {
                const int near = entry[1] < entry[0] ? 1 : 0;
                stack[size++] = {node->index[1 - near], node->count[1 - near]};
                next = near;
            } else if (hit0 || hit1) {
                next = hit0 ? 0 : 1;
            }
            if (next >= 0 && node->count[next] == 0) {
                node = base + node->index[next];
                continue;
            }
            if (next >= 0 && leaf(node->index[next], node->count[next]))
                return true;
            for (;;) {
                if (size == 0)
                    return false;
                const Pending& p = stack[--size];
                if (p.count == 0) {
                    node = base + p.index;
                    break;
                }
                if (leaf(p.index, p.count))
                    return true;
            }
        }
    }
};
