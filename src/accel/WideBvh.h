#pragma once

#include "accel/AlignedArray.h"
#include "accel/PreparedScene.h"
#include "accel/WideKernels.h"

#include <bit>
#include <cstdint>
#include <vector>

/// A four-wide bounding volume hierarchy over a prepared scene's primitives,
/// read-only once built.
///
/// Built as a binary hierarchy with the binned surface-area heuristic (Bvh),
/// once over the triangles and once over the other bounded surfaces, and then
/// collapsed: each node takes up to four descendants, opening the largest
/// first, so a visit reads two cache lines and tests four boxes at once. The
/// triangles of a leaf sit in blocks of four (TriangleBlock) in leaf order, so
/// a leaf is tested four triangles at a time.
///
/// One walk answers both questions (HitSearch): front to back, of the children
/// met the nearest first, the others waiting with their entry and skipped once
/// the best hit lies before it; a box entered exactly at the best hit is still
/// visited, as it may hold a surface that wins the tie. The any-hit search
/// ends at its first hit.
class WideBvh {
public:
    /// What a child of a node is: the low two bits of its `info`; above them a
    /// leaf's number of triangle blocks or of other surfaces.
    static constexpr uint32_t kInterior = 0, kTriangleLeaf = 1, kObjectLeaf = 2, kEmpty = 3;

    explicit WideBvh(const PreparedScene& scene);

    /// Offers the search every primitive whose leaf box the ray meets, nearer
    /// leaves first (not the unbounded surfaces: those are the caller's).
    template <class Search> void walk(const Ray& ray, Search& search) const {
        if (nodes_.empty())
            return;
        if (WideKernels::avx2())
            walkWith<true>(ray, search);
        else
            walkWith<false>(ray, search);
    }

    /// Calls visit(depth, box, info) for every child of every node, depth first
    /// from the root's children at depth 1; box is lo x, y, z, hi x, y, z.
    template <class Visit> void forEachChild(Visit&& visit) const {
        struct Item {
            uint32_t node;
            int depth;
        };
        std::vector<Item> stack;
        if (!nodes_.empty())
            stack.push_back({0, 1});
        while (!stack.empty()) {
            const Item item = stack.back();
            stack.pop_back();
            const WideNode& n = nodes_[item.node];
            for (int k = 0; k < 4; ++k) {
                if ((n.info[k] & 3u) == kEmpty)
                    continue;
                const float box[6] = {n.bounds[0][k], n.bounds[1][k], n.bounds[2][k],
                                      n.bounds[3][k], n.bounds[4][k], n.bounds[5][k]};
                visit(item.depth, box, n.info[k]);
                if ((n.info[k] & 3u) == kInterior)
                    stack.push_back({n.child[k], item.depth + 1});
            }
        }
    }

    size_t nodeCount() const { return nodes_.size(); }
    size_t memoryBytes() const;

private:
    /// Binary nodes waiting on the stack can number three per level of the
    /// binary tree (whose depth is bounded) plus one.
    static constexpr unsigned kStackSize = 3 * 80 + 4;

    template <bool kAvx2, class Search> void walkWith(const Ray& ray, Search& search) const;
    template <bool kAvx2, class Search>
    void leaf(uint32_t child, uint32_t info, const Ray& ray, Search& search) const;

    const PreparedScene& scene_;
    AlignedArray<WideNode> nodes_;
    AlignedArray<TriangleBlock> blocks_;
    std::vector<uint32_t> blockIds_;  ///< primitive id of each lane, four per block
    std::vector<uint8_t> blockLanes_; ///< lanes in use per block
    std::vector<uint32_t> objects_;   ///< primitive ids of the object leaves, in leaf order
};

template <bool kAvx2, class Search>
void WideBvh::leaf(uint32_t child, uint32_t info, const Ray& ray, Search& search) const {
    const uint32_t count = info >> 2;
    if ((info & 3u) == kTriangleLeaf) {
        for (uint32_t b = child; b < child + count; ++b) {
            TriangleHit hits[4];
            int mask = kAvx2 ? WideKernels::trianglesAvx2(blocks_[b], ray, search.tmin(),
                                                          search.bound(), hits)
                             : WideKernels::trianglesSse2(blocks_[b], ray, search.tmin(),
                                                          search.bound(), hits);
            search.tally.primitives(blockLanes_[b]);
            while (mask) {
                const int k = std::countr_zero(unsigned(mask));
                mask &= mask - 1;
                const uint32_t id = blockIds_[4 * size_t(b) + size_t(k)];
                search.offer(hits[k], scene_.position(id), scene_.triangleSurface(id),
                             scene_.triangle(id).n);
                if (search.done())
                    return;
            }
        }
        return;
    }
    for (uint32_t k = child; k < child + count && !search.done(); ++k)
        scene_.test(objects_[k], ray, search);
}

template <bool kAvx2, class Search> void WideBvh::walkWith(const Ray& ray, Search& search) const {
    const BoxRay boxRay(ray);
    struct Pending {
        uint32_t child;
        uint32_t info;
        double entry;
    };
    Pending stack[kStackSize];
    unsigned size = 0;
    uint32_t node = 0;
    for (;;) {
        const WideNode& n = nodes_[node];
        double entry[4];
        int mask = kAvx2 ? WideKernels::boxesAvx2(n, boxRay, search.tmin(), search.bound(), entry)
                         : WideKernels::boxesSse2(n, boxRay, search.tmin(), search.bound(), entry);
        search.tally.node();
        search.tally.boxes(
            4u - unsigned((n.info[0] & 3u) == kEmpty) - unsigned((n.info[1] & 3u) == kEmpty) -
            unsigned((n.info[2] & 3u) == kEmpty) - unsigned((n.info[3] & 3u) == kEmpty));
        // The children met, nearest first (insertion into at most four).
        Pending met[4];
        int count = 0;
        while (mask) {
            const int k = std::countr_zero(unsigned(mask));
            mask &= mask - 1;
            int at = count++;
            while (at > 0 && met[at - 1].entry > entry[k]) {
                met[at] = met[at - 1];
                --at;
            }
            met[at] = {n.child[k], n.info[k], entry[k]};
        }
        for (int i = count - 1; i >= 1; --i)
            stack[size++] = met[i];
        if (count > 0) {
            if ((met[0].info & 3u) == kInterior) {
                node = met[0].child;
                continue;
            }
            leaf<kAvx2>(met[0].child, met[0].info, ray, search);
            if (search.done())
                return;
        }
        // The next waiting child still worth visiting.
        for (;;) {
            if (size == 0)
                return;
            const Pending& p = stack[--size];
            if (!(p.entry <= search.bound()))
                continue;
            if ((p.info & 3u) == kInterior) {
                node = p.child;
                break;
            }
            leaf<kAvx2>(p.child, p.info, ray, search);
            if (search.done())
                return;
        }
    }
}
