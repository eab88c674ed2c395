#include "accel/WideBvh.h"

#include "accel/Bvh.h"
#include "accel/FloatRounding.h"
#include "accel/HitSearch.h"
#include "parallel/ParallelFor.h"
#include "scene/SurfaceList.h"
#include "simd/ScalarLanes.h"
#if RT_X86_SIMD
#include "simd/Sse2Lanes.h"
#endif

#include <algorithm>
#include <bit>
#include <cstdint>
#include <cstdlib>

// After every header they rely on.
#include "accel/LaneKernels.h"
#include "accel/WideBvhWalk.h"

namespace {

// Costs of the surface-area heuristic relative to one primitive test. A leaf's
// triangles are tested four at a time, so leaves of up to two blocks, costed
// by whole blocks (a four-wide step costs about a block's test); other
// surfaces are dearer to test than a node.
constexpr BvhCosts kTriangleCosts{1.0, 8, 4};
constexpr BvhCosts kObjectCosts{0.5, 4, 1};

/// A node of one of the binary trees the wide one is collapsed from.
struct BinaryRef {
    const Bvh* tree;
    uint32_t node;
    bool objects;

    const BvhNode& get() const { return tree->nodes[node]; }
    bool isLeaf() const { return get().count != 0; }
    double area() const {
        const float* b = get().bounds;
        const double x = double(b[3]) - b[0], y = double(b[4]) - b[1], z = double(b[5]) - b[2];
        return x * y + y * z + z * x;
    }
    BinaryRef first() const { return {tree, node + 1, objects}; }
    BinaryRef second() const { return {tree, get().index, objects}; }
};

/// A wide node still to be filled: where it is and the binary nodes that
/// become its children.
struct Work {
    uint32_t wide;
    BinaryRef children[4];
    int count;
};

/// A triangle leaf whose blocks are still to be filled: its first block, its
/// first position in the binary tree's order, its number of triangles.
struct Leaf {
    uint32_t block, first, count;
};

/// What collapsing a part of the tree gives: its wide nodes, the part's root
/// first, with blocks and objects counted from the part's own start.
struct Collapsed {
    std::vector<WideNode> nodes;
    std::vector<Leaf> leaves;
    uint32_t blocks = 0;
    std::vector<uint32_t> objects; ///< primitive ids
};

/// Fills node `w.wide` of `out`: the interior child with the largest box is
/// opened until there are four children; each interior child becomes a new
/// node, handed to `queue` to be filled in turn.
template <class Queue> void fill(Work w, uint32_t triangles, Collapsed& out, Queue& queue) {
    BinaryRef* c = w.children;
    while (w.count < 4) {
        int widest = -1;
        double widestArea = 0.0;
        for (int k = 0; k < w.count; ++k)
            if (!c[k].isLeaf() && (widest < 0 || c[k].area() > widestArea)) {
                widest = k;
                widestArea = c[k].area();
            }
        if (widest < 0)
            break;
        const BinaryRef open = c[widest];
        for (int k = w.count; k > widest + 1; --k)
            c[k] = c[k - 1];
        c[widest] = open.first();
        c[widest + 1] = open.second();
        ++w.count;
    }
    for (int k = 0; k < 4; ++k) {
        WideNode& n = out.nodes[w.wide];
        if (k >= w.count) {
            for (int a = 0; a < 3; ++a) {
                n.bounds[a][k] = kFloatInfinity;
                n.bounds[3 + a][k] = -kFloatInfinity;
            }
            n.child[k] = 0;
            n.info[k] = WideBvh::kEmpty;
            continue;
        }
        const BvhNode& b = c[k].get();
        for (int a = 0; a < 3; ++a) {
            n.bounds[a][k] = b.bounds[a];
            n.bounds[3 + a][k] = b.bounds[3 + a];
        }
        if (!c[k].isLeaf()) {
            const uint32_t child = uint32_t(out.nodes.size());
            n.child[k] = child;
            n.info[k] = WideBvh::kInterior;
            out.nodes.emplace_back(); // invalidates n
            queue.push_back({child, {c[k].first(), c[k].second()}, 2});
            continue;
        }
        const std::vector<uint32_t>& order = c[k].tree->order;
        if (c[k].objects) {
            n.child[k] = uint32_t(out.objects.size());
            n.info[k] = (b.count << 2) | WideBvh::kObjectLeaf;
            for (uint32_t i = b.index; i < b.index + b.count; ++i)
                out.objects.push_back(triangles + order[i]);
            continue;
        }
        // A binary leaf of n triangles becomes ceil(n / 4) blocks, in leaf order.
        n.child[k] = out.blocks;
        n.info[k] = (((b.count + 3) / 4) << 2) | WideBvh::kTriangleLeaf;
        out.leaves.push_back({out.blocks, b.index, b.count});
        out.blocks += (b.count + 3) / 4;
    }
}

/// Parts of the wide tree collapsed apart (and on every thread) in a scene of
/// at least kPartsFrom primitives: enough for the threads to share, fixed
/// numbers so that the layout is the same for any number of threads. A
/// smaller tree is filled level by level in one piece.
constexpr size_t kParts = 64;
constexpr uint32_t kPartsFrom = 2 * Bvh::kParallelGrain;

} // namespace

/// The collapse of the binary trees into the wide one and its layout, step by
/// step: the top level by level until there are kParts nodes to fill, then
/// each of those with everything below it, depth first, on every thread; then
/// everything in one array each, the top's nodes, blocks and objects first,
/// then part after part (a part's root in the top's place for it); then the
/// triangles into their lanes.
///
/// What each step no longer needs goes before the next one allocates: the
/// binary trees' nodes once collapsed, the parts' nodes once placed, so that
/// neither is held beside the blocks (the largest array by far: a million
/// triangles' blocks take 140 MB, their binary nodes 20 MB, the parts' 23).
class WideBvh::Builder {
public:
    Builder(WideBvh& bvh, Bvh& triangleTree, Bvh& objectTree, unsigned threads)
        : bvh_(bvh), triangleTree_(triangleTree), objectTree_(objectTree),
          order_(triangleTree.order), threads_(threads), triangles_(bvh.scene_.triangleCount()) {}

    void run(const BinaryRef* roots, int tops) {
        collapseTop(roots, tops);
        collapseParts();
        // The leaves are noted with their ranges of the trees' orders, which
        // stay; the nodes are read no more.
        std::vector<BvhNode>().swap(triangleTree_.nodes);
        std::vector<BvhNode>().swap(objectTree_.nodes);
        layOut();
        placeNodes();
        makeBlocks();
        placeAllBlocks();
        fillLanes();
    }

private:
    void collapseTop(const BinaryRef* roots, int tops) {
        top_.nodes.emplace_back();
        std::vector<Work> queue{{0, {roots[0], roots[1 % 2]}, tops}};
        size_t head = 0;
        const size_t parts = bvh_.scene_.primitiveCount() >= kPartsFrom ? kParts : SIZE_MAX;
        while (head < queue.size() && queue.size() - head < parts)
            fill(queue[head++], triangles_, top_, queue);
        pending_.assign(queue.begin() + std::ptrdiff_t(head), queue.end());
    }

    void collapseParts() {
        part_.resize(pending_.size());
        parallelChunks(part_.size(), 1, threads_, [&](size_t, size_t begin, size_t end) {
            for (size_t k = begin; k < end; ++k) {
                Work root = pending_[k];
                root.wide = 0;
                part_[k].nodes.emplace_back();
                std::vector<Work> stack{root};
                while (!stack.empty()) {
                    const Work w = stack.back();
                    stack.pop_back();
                    fill(w, triangles_, part_[k], stack);
                }
            }
        });
    }

    /// Where each part starts in the arrays; the node array made, the top's
    /// nodes and the objects of all in place.
    void layOut() {
        nodeAt_.resize(part_.size());
        blockAt_.resize(part_.size());
        objectAt_.resize(part_.size());
        size_t nodeCount = top_.nodes.size(), blockCount = top_.blocks;
        std::vector<uint32_t>& objects = bvh_.objects_;
        objects = std::move(top_.objects);
        for (size_t k = 0; k < part_.size(); ++k) {
            nodeAt_[k] = uint32_t(nodeCount) - 1;
            blockAt_[k] = uint32_t(blockCount);
            objectAt_[k] = uint32_t(objects.size());
            nodeCount += part_[k].nodes.size() - 1;
            blockCount += part_[k].blocks;
            objects.insert(objects.end(), part_[k].objects.begin(), part_[k].objects.end());
        }
        blockCount_ = blockCount;
        bvh_.nodes_.resizeForOverwrite(nodeCount);
        std::copy(top_.nodes.begin(), top_.nodes.end(), bvh_.nodes_.data());
    }

    /// Each part's nodes moved to their place, with their children's
    /// indices, on every thread.
    void placeNodes() {
        parallelChunks(part_.size(), 1, threads_, [&](size_t, size_t begin, size_t end) {
            for (size_t k = begin; k < end; ++k) {
                for (size_t j = 0; j < part_[k].nodes.size(); ++j) {
                    WideNode n = part_[k].nodes[j];
                    for (int c = 0; c < 4; ++c)
                        switch (n.info[c] & 3u) {
                        case kInterior:
                            n.child[c] += nodeAt_[k];
                            break;
                        case kTriangleLeaf:
                            n.child[c] += blockAt_[k];
                            break;
                        case kObjectLeaf:
                            n.child[c] += objectAt_[k];
                            break;
                        }
                    bvh_.nodes_[j == 0 ? pending_[k].wide : nodeAt_[k] + j] = n;
                }
                std::vector<WideNode>().swap(part_[k].nodes);
            }
        });
    }

    void makeBlocks() {
        bvh_.blocks_.resizeForOverwrite(blockCount_); // each block zeroed below
        bvh_.blockIds_.resize(4 * blockCount_);
        bvh_.blockLanes_.resize(blockCount_);
        slot_.resize(triangles_);
    }

    /// The blocks of a list of leaves, zeroed (an unused lane is all zeros)
    /// and counted; where each triangle goes is noted, for fillLanes().
    void placeBlocks(const std::vector<Leaf>& leaves, uint32_t firstBlock) {
        for (const Leaf& leaf : leaves)
            for (uint32_t i = 0; i < leaf.count; i += 4) {
                const uint32_t b = firstBlock + leaf.block + i / 4;
                bvh_.blocks_[b] = TriangleBlock{};
                const uint32_t lanes = std::min(4u, leaf.count - i);
                for (uint32_t lane = 0; lane < lanes; ++lane) {
                    const uint32_t id = order_[leaf.first + i + lane];
                    slot_[id] = 4 * b + lane;
                    bvh_.blockIds_[4 * size_t(b) + lane] = id;
                }
                bvh_.blockLanes_[b] = uint8_t(lanes);
            }
    }

    /// The top's blocks and each part's, on every thread.
    void placeAllBlocks() {
        placeBlocks(top_.leaves, 0);
        parallelChunks(part_.size(), 1, threads_, [&](size_t, size_t begin, size_t end) {
            for (size_t k = begin; k < end; ++k) {
                placeBlocks(part_[k].leaves, blockAt_[k]);
                part_[k] = Collapsed();
            }
        });
    }

    /// The triangles in list order, each into its lane: the surfaces and
    /// corners are then read one after another, not in the hierarchy's order
    /// (where nearly every one is a cache miss).
    void fillLanes() {
        const PreparedScene& scene = bvh_.scene_;
        parallelChunks(triangles_, Bvh::kParallelGrain, threads_,
                       [&](size_t, size_t begin, size_t end) {
                           for (size_t id = begin; id < end; ++id)
                               bvh_.blocks_[slot_[id] / 4].set(int(slot_[id] % 4),
                                                               scene.prepared(uint32_t(id)));
                       });
    }

    WideBvh& bvh_;
    Bvh& triangleTree_;
    Bvh& objectTree_;
    const std::vector<uint32_t>& order_; ///< the triangle tree's
    const unsigned threads_;
    const uint32_t triangles_;
    Collapsed top_;
    std::vector<Work> pending_; ///< the parts' roots, in the top's order
    std::vector<Collapsed> part_;
    std::vector<uint32_t> nodeAt_, blockAt_, objectAt_; ///< per part
    size_t blockCount_ = 0;
    std::vector<uint32_t> slot_; ///< 4 * block + lane of each triangle
};

WideBvh::WideBvh(const PreparedScene& scene, const std::function<void()>& treesRead)
    : scene_(scene) {
    const unsigned threads = std::max(1u, scene.list().buildThreads);
    const uint32_t triangles = scene.triangleCount();
    const uint32_t objects = scene.primitiveCount() - triangles;
    const AABBox* boxes = objects + triangles ? &scene.box(0) : nullptr;
    Bvh triangleTree(boxes, triangles, kTriangleCosts, threads);
    Bvh objectTree(boxes + triangles, objects, kObjectCosts, threads);
    if (treesRead)
        treesRead();

    BinaryRef roots[2];
    int tops = 0;
    if (!triangleTree.nodes.empty())
        roots[tops++] = {&triangleTree, 0, false};
    if (!objectTree.nodes.empty())
        roots[tops++] = {&objectTree, 0, true};
    if (tops == 0)
        return;
    Builder(*this, triangleTree, objectTree, threads).run(roots, tops);
}

size_t WideBvh::memoryBytes() const {
    return sizeof(*this) + nodes_.memoryBytes() + blocks_.memoryBytes() +
           blockIds_.capacity() * sizeof(uint32_t) + blockLanes_.capacity() +
           objects_.capacity() * sizeof(uint32_t);
}

template <class Search> void WideBvh::walk(const Ray& ray, Search& search, double pad) const {
    walk(WideKernels::fastest(), ray, search, pad);
}

template <class Search>
void WideBvh::walk(SimdForm form, const Ray& ray, Search& search, double pad) const {
    if (nodes_.empty())
        return;
    switch (form) {
    case SimdForm::Scalar:
        break;
#if RT_X86_SIMD
    case SimdForm::Avx2:
        walkWideAvx2(*this, ray, pad, search);
        return;
    case SimdForm::Sse2:
        walkWide<LaneKernels<Sse2Lanes>>(*this, ray, pad, search);
        return;
#else
    default:
        abort(); // no such form in this build
#endif
    }
    walkWide<LaneKernels<ScalarLanes<4>>>(*this, ray, pad, search);
}

template void WideBvh::walk(const Ray&, NearestHit<false>&, double) const;
template void WideBvh::walk(const Ray&, NearestHit<true>&, double) const;
template void WideBvh::walk(const Ray&, AnyHit<false>&, double) const;
template void WideBvh::walk(const Ray&, AnyHit<true>&, double) const;
template void WideBvh::walk(SimdForm, const Ray&, NearestHit<false>&, double) const;
template void WideBvh::walk(SimdForm, const Ray&, NearestHit<true>&, double) const;
template void WideBvh::walk(SimdForm, const Ray&, AnyHit<false>&, double) const;
template void WideBvh::walk(SimdForm, const Ray&, AnyHit<true>&, double) const;
