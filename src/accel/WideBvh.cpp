#include "accel/WideBvh.h"

#include "accel/Bvh.h"
#include "accel/FloatRounding.h"
#include "accel/HitSearch.h"
#include "accel/ParallelFor.h"
#include "accel/WideBvhWalk.h" // after every header it relies on
#include "scene/SurfaceList.h"

#include <algorithm>
#include <bit>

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

} // namespace

WideBvh::WideBvh(const PreparedScene& scene) : scene_(scene) {
    const unsigned threads = std::max(1u, scene.list().buildThreads);
    const uint32_t triangles = scene.triangleCount();
    const uint32_t objects = scene.primitiveCount() - triangles;
    const AABBox* boxes = objects + triangles ? &scene.box(0) : nullptr;
    const Bvh triangleTree(boxes, triangles, kTriangleCosts, threads);
    const Bvh objectTree(boxes + triangles, objects, kObjectCosts, threads);

    // A binary leaf of n triangles becomes ceil(n / 4) blocks, in leaf order.
    size_t blockCount = 0;
    for (const BvhNode& b : triangleTree.nodes)
        blockCount += (b.count + 3) / 4;
    blocks_.resize(blockCount);
    blockIds_.resize(4 * blockCount);
    blockLanes_.resize(blockCount);
    uint32_t nextBlock = 0;

    BinaryRef top[2];
    int tops = 0;
    if (!triangleTree.nodes.empty())
        top[tops++] = {&triangleTree, 0, false};
    if (!objectTree.nodes.empty())
        top[tops++] = {&objectTree, 0, true};
    if (tops == 0)
        return;

    // Collapse, node by node: a wide node's children are binary nodes, the
    // interior one with the largest box opened until there are four.
    std::vector<WideNode> nodes;
    nodes.reserve(triangleTree.nodes.size() / 3 + objectTree.nodes.size() / 3 + 1);
    struct Work {
        uint32_t wide;
        BinaryRef children[4];
        int count;
    };
    std::vector<Work> work;
    // Triangle leaves to fill: first block, first position in the order, count.
    struct Leaf {
        uint32_t block, first, count;
    };
    std::vector<Leaf> leaves;
    nodes.emplace_back();
    work.push_back({0, {top[0], top[1 % 2]}, tops});
    while (!work.empty()) {
        Work w = work.back();
        work.pop_back();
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
            WideNode& n = nodes[w.wide];
            if (k >= w.count) {
                for (int a = 0; a < 3; ++a) {
                    n.bounds[a][k] = kFloatInfinity;
                    n.bounds[3 + a][k] = -kFloatInfinity;
                }
                n.child[k] = 0;
                n.info[k] = kEmpty;
                continue;
            }
            const BvhNode& b = c[k].get();
            for (int a = 0; a < 3; ++a) {
                n.bounds[a][k] = b.bounds[a];
                n.bounds[3 + a][k] = b.bounds[3 + a];
            }
            if (!c[k].isLeaf()) {
                const uint32_t child = uint32_t(nodes.size());
                n.child[k] = child;
                n.info[k] = kInterior;
                nodes.emplace_back(); // invalidates n
                work.push_back({child, {c[k].first(), c[k].second()}, 2});
                continue;
            }
            const std::vector<uint32_t>& order = c[k].tree->order;
            if (c[k].objects) {
                n.child[k] = uint32_t(objects_.size());
                n.info[k] = (b.count << 2) | kObjectLeaf;
                for (uint32_t i = b.index; i < b.index + b.count; ++i)
                    objects_.push_back(triangles + order[i]);
                continue;
            }
            n.child[k] = nextBlock;
            n.info[k] = (((b.count + 3) / 4) << 2) | kTriangleLeaf;
            leaves.push_back({nextBlock, b.index, b.count});
            nextBlock += (b.count + 3) / 4;
        }
    }
    nodes_.resize(nodes.size());
    std::copy(nodes.begin(), nodes.end(), nodes_.data());

    // The blocks, leaf by leaf, on every thread: each reads its triangles from
    // wherever the prepared scene holds them.
    const std::vector<uint32_t>& order = triangleTree.order;
    parallelChunks(leaves.size(), 1024, threads, [&](size_t, size_t begin, size_t end) {
        for (size_t l = begin; l < end; ++l) {
            const Leaf& leaf = leaves[l];
            for (uint32_t i = 0; i < leaf.count; i += 4) {
                const uint32_t b = leaf.block + i / 4;
                TriangleBlock& block = blocks_[b];
                const uint32_t lanes = std::min(4u, leaf.count - i);
                for (uint32_t lane = 0; lane < lanes; ++lane) {
                    const uint32_t id = order[leaf.first + i + lane];
                    block.set(int(lane), scene.triangle(id));
                    blockIds_[4 * size_t(b) + lane] = id;
                }
                blockLanes_[b] = uint8_t(lanes);
            }
        }
    });
}

size_t WideBvh::memoryBytes() const {
    return sizeof(*this) + nodes_.memoryBytes() + blocks_.memoryBytes() +
           blockIds_.capacity() * sizeof(uint32_t) + blockLanes_.capacity() +
           objects_.capacity() * sizeof(uint32_t);
}

namespace {
struct Sse2Kernels {
    static int boxes(const WideNode& node, const BoxRay& ray, double t0, double t1, double* entry) {
        return WideKernels::boxesSse2(node, ray, t0, t1, entry);
    }
    static int triangles(const TriangleBlock& block, const Ray& ray, double tmin, double tmax,
                         TriangleHit* hits) {
        return WideKernels::trianglesSse2(block, ray, tmin, tmax, hits);
    }
};
} // namespace

template <class Search> void WideBvh::walk(const Ray& ray, Search& search) const {
    if (nodes_.empty())
        return;
    if (WideKernels::avx2())
        walkWideAvx2(*this, ray, search);
    else
        walkWide<Sse2Kernels>(*this, ray, search);
}

template void WideBvh::walk(const Ray&, NearestHit<false>&) const;
template void WideBvh::walk(const Ray&, NearestHit<true>&) const;
template void WideBvh::walk(const Ray&, AnyHit<false>&) const;
template void WideBvh::walk(const Ray&, AnyHit<true>&) const;
