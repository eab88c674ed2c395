#include "accel/WideBvh.h"

#include "accel/Bvh.h"
#include "accel/FloatRounding.h"

#include <algorithm>

namespace {

// Costs of the surface-area heuristic relative to one primitive test. A leaf's
// triangles are tested four at a time, so leaves of up to two blocks; other
// surfaces are dearer to test than a node.
constexpr BvhCosts kTriangleCosts{1.0, 8};
constexpr BvhCosts kObjectCosts{0.5, 4};

/// A node of one of the binary trees the wide one is collapsed from.
struct BinaryRef {
    const Bvh* tree;
    uint32_t node;
    bool objects;

    const BvhNode& get() const { return tree->nodes[node]; }
    bool isLeaf() const { return get().count != 0; }
    double area() const {
        const double* b = get().bounds;
        const double x = b[3] - b[0], y = b[4] - b[1], z = b[5] - b[2];
        return x * y + y * z + z * x;
    }
    BinaryRef first() const { return {tree, node + 1, objects}; }
    BinaryRef second() const { return {tree, get().index, objects}; }
};

} // namespace

WideBvh::WideBvh(const PreparedScene& scene) : scene_(scene) {
    const uint32_t triangles = scene.triangleCount();
    const uint32_t objects = scene.primitiveCount() - triangles;
    std::vector<AABBox> boxes(triangles);
    for (uint32_t id = 0; id < triangles; ++id)
        boxes[id] = scene.box(id);
    const Bvh triangleTree(boxes, kTriangleCosts);
    boxes.resize(objects);
    for (uint32_t k = 0; k < objects; ++k)
        boxes[k] = scene.box(triangles + k);
    const Bvh objectTree(boxes, kObjectCosts);
    boxes = {};

    std::vector<BinaryRef> top;
    if (!triangleTree.nodes.empty())
        top.push_back({&triangleTree, 0, false});
    if (!objectTree.nodes.empty())
        top.push_back({&objectTree, 0, true});
    if (top.empty())
        return;

    // Collapse, node by node: a wide node's children are binary nodes, the
    // interior one with the largest box opened until there are four.
    std::vector<WideNode> nodes;
    std::vector<TriangleBlock> blocks;
    struct Work {
        uint32_t wide;
        std::vector<BinaryRef> children;
    };
    std::vector<Work> work;
    nodes.emplace_back();
    work.push_back({0, top});
    while (!work.empty()) {
        Work w = std::move(work.back());
        work.pop_back();
        std::vector<BinaryRef>& c = w.children;
        while (c.size() < 4) {
            int widest = -1;
            for (int k = 0; k < int(c.size()); ++k)
                if (!c[k].isLeaf() && (widest < 0 || c[k].area() > c[widest].area()))
                    widest = k;
            if (widest < 0)
                break;
            const BinaryRef open = c[widest];
            c[widest] = open.first();
            c.insert(c.begin() + widest + 1, open.second());
        }
        for (int k = 0; k < 4; ++k) {
            WideNode& n = nodes[w.wide];
            if (k >= int(c.size())) {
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
                n.bounds[a][k] = floatBelow(b.bounds[a]);
                n.bounds[3 + a][k] = floatAbove(b.bounds[3 + a]);
            }
            if (!c[k].isLeaf()) {
                n.child[k] = uint32_t(nodes.size());
                n.info[k] = kInterior;
                const uint32_t child = uint32_t(nodes.size());
                nodes.emplace_back(); // invalidates n
                work.push_back({child, {c[k].first(), c[k].second()}});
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
            const uint32_t blockCount = (b.count + 3) / 4;
            n.child[k] = uint32_t(blocks.size());
            n.info[k] = (blockCount << 2) | kTriangleLeaf;
            for (uint32_t i = 0; i < b.count; i += 4) {
                TriangleBlock block{};
                const uint32_t lanes = std::min(4u, b.count - i);
                for (uint32_t lane = 0; lane < 4; ++lane) {
                    const uint32_t id = lane < lanes ? order[b.index + i + lane] : 0;
                    if (lane < lanes)
                        block.set(int(lane), scene.triangle(id));
                    blockIds_.push_back(id);
                }
                blockLanes_.push_back(uint8_t(lanes));
                blocks.push_back(block);
            }
        }
    }
    nodes_.resize(nodes.size());
    std::copy(nodes.begin(), nodes.end(), nodes_.data());
    blocks_.resize(blocks.size());
    std::copy(blocks.begin(), blocks.end(), blocks_.data());
}

size_t WideBvh::memoryBytes() const {
    return sizeof(*this) + nodes_.memoryBytes() + blocks_.memoryBytes() +
           blockIds_.capacity() * sizeof(uint32_t) + blockLanes_.capacity() +
           objects_.capacity() * sizeof(uint32_t);
}
