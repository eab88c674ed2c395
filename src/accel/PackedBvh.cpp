/*
 * Repacks a Bvh's depth-first node array so that each node holds both children's boxes. One pass
 * numbers the interior nodes before another fills them, since parents link to nodes further on. A
 * lone leaf has no interior node, so it gets a root of its own.
 */
#include "accel/PackedBvh.h"

#include "accel/FloatRounding.h"

#include <cfloat>
#include <cmath>
#include <limits>

namespace {

constexpr float kInf = std::numeric_limits<float>::infinity();

void setBox(PackedBvhNode& packed, int child, const BvhNode& node) {
    for (int a = 0; a < 3; ++a) {
        packed.bounds[a][child] = floatBelow(node.bounds[a]);
        packed.bounds[3 + a][child] = floatAbove(node.bounds[3 + a]);
    }
}

} // namespace

PackedBvh::PackedBvh(const Bvh& bvh) {
    if (bvh.nodes.empty())
        return;
    const std::vector<BvhNode>& in = bvh.nodes;
    if (in[0].count) {
        // A lone leaf: a root whose second child is a box no ray enters.
        PackedBvhNode root{};
        setBox(root, 0, in[0]);
        root.index[0] = in[0].index;
        root.count[0] = in[0].count;
        for (int a = 0; a < 3; ++a) {
            root.bounds[a][1] = kInf;
            root.bounds[3 + a][1] = -kInf;
        }
        root.index[1] = 0;
        // A nonzero count marks a leaf; with 0, index 0 would link the root to itself.
        root.count[1] = 1;
        nodes.resize(1);
        nodes[0] = root;
        return;
    }
    // Interior nodes keep their depth-first order; leaves fold into their parents.
    std::vector<uint32_t> packedIndex(in.size(), 0);
    uint32_t interior = 0;
    // Interior, leaf, interior, leaf, leaf yields 0, 0, 1, 0, 0; a leaf's 0 is never read as a
    // link.
    for (size_t i = 0; i < in.size(); ++i)
        if (!in[i].count)
            packedIndex[i] = interior++;
    nodes.resize(interior);
    for (size_t i = 0; i < in.size(); ++i) {
        if (in[i].count)
            continue;
        PackedBvhNode& p = nodes[packedIndex[i]];
        // The first child directly follows its parent, so only the second needs a stored index.
        const uint32_t children[2] = {uint32_t(i + 1), in[i].index};
        for (int c = 0; c < 2; ++c) {
            const BvhNode& child = in[children[c]];
            setBox(p, c, child);
            p.count[c] = child.count;
            p.index[c] = child.count ? child.index : packedIndex[children[c]];
        }
    }
}
