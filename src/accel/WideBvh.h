#pragma once

#include "accel/AlignedArray.h"
#include "accel/PreparedScene.h"
#include "accel/WideKernels.h"

#include <bit>
#include <cstdint>
#include <functional>
#include <vector>

/// A four-wide bounding volume hierarchy over a prepared scene's primitives,
/// read-only once built.
///
/// Built as a binary hierarchy with the binned surface-area heuristic (Bvh),
/// once over the triangles and once over the other bounded surfaces, and then
/// collapsed: each node takes up to four descendants, opening the largest
/// first, so a visit reads two cache lines and tests four boxes at once. The
/// triangles of a leaf sit in blocks of four (TriangleBlock) in leaf order, so
/// a leaf is tested four triangles at a time; the blocks are the hierarchy's
/// copy of the prepared tests. Everything is built on the list's build
/// threads, the same structure, node for node, for any number of them.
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
    /// Children waiting on the walk's stack: at most three per level of the
    /// binary tree (whose depth is bounded) plus one.
    static constexpr unsigned kStackSize = 3 * 80 + 4;

    /// `treesRead`, if given, is called once the primitives' boxes are no
    /// longer read, before the wide nodes and blocks are made (a scene owned
    /// alongside may then release them, lowering the build's peak).
    explicit WideBvh(const PreparedScene& scene, const std::function<void()>& treesRead = {});

    /// Offers the search every primitive whose leaf box the ray meets, nearer
    /// leaves first (not the unbounded surfaces: those are the caller's), in
    /// the fastest form of the walk the processor runs (WideKernels::fastest).
    /// With `pad` (a Far ray, PreparedScene::farPad), every box widened by it
    /// and the triangles alone offered: the other surfaces are the caller's.
    template <class Search> void walk(const Ray& ray, Search& search, double pad = 0.0) const;
    /// The same in the given form, which must run (WideKernels::runs); every
    /// form offers the same hits in the same order.
    template <class Search>
    void walk(SimdForm form, const Ray& ray, Search& search, double pad = 0.0) const;

    /// Calls visit(depth, box, child, info) for every child of every node,
    /// depth first from the root's children at depth 1; box is lo x, y, z, hi
    /// x, y, z; child and info as the node holds them (a leaf's first block or
    /// object and, above the kind, its count).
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
                visit(item.depth, box, n.child[k], n.info[k]);
                if ((n.info[k] & 3u) == kInterior)
                    stack.push_back({n.child[k], item.depth + 1});
            }
        }
    }

    /// What the walk reads, read-only.
    const PreparedScene& scene() const { return scene_; }
    const AlignedArray<WideNode>& nodes() const { return nodes_; }
    const AlignedArray<TriangleBlock>& blocks() const { return blocks_; }
    /// Primitive id of lane k of block b: blockIds()[4 b + k].
    const std::vector<uint32_t>& blockIds() const { return blockIds_; }
    const std::vector<uint8_t>& blockLanes() const { return blockLanes_; }
    const std::vector<uint32_t>& objects() const { return objects_; }
    size_t memoryBytes() const;

private:
    class Builder;

    const PreparedScene& scene_;
    AlignedArray<WideNode> nodes_;
    AlignedArray<TriangleBlock> blocks_;
    std::vector<uint32_t> blockIds_;  ///< primitive id of each lane, four per block
    std::vector<uint8_t> blockLanes_; ///< lanes in use per block
    std::vector<uint32_t> objects_;   ///< primitive ids of the object leaves, in leaf order
};

/// The walk compiled for AVX2 (WideKernelsAvx2.cpp), called only when the
/// processor has it.
template <class Search>
void walkWideAvx2(const WideBvh& bvh, const Ray& ray, double pad, Search& search);
