#pragma once

#include "geometry/AABBox.h"

#include <cstdint>
#include <vector>

/// One node of a flattened hierarchy: its box as lo x, y, z then
/// hi x, y, z, in floats (unions of boxes rounded outwards to floats). An interior node's first
/// child follows it in the array, its second child is at `index`; a leaf holds `count` primitives
/// from position `index` of the hierarchy's order.
struct BvhNode {
    float bounds[6];
    uint32_t index;
    uint32_t count; ///< 0 for interior nodes
    uint32_t axis;  ///< split axis of an interior node
};

/// Costs of the surface-area heuristic, relative to one primitive test.
/// A leaf's primitives are tested `group` at a time (the hierarchy's blocks of
/// four triangles), so a leaf costs whole groups.
struct BvhCosts {
    double traversal = 1.0;
    unsigned maxLeafSize = 8;
    unsigned group = 1;

    double tests(uint32_t count) const { return double((count + group - 1) / group * group); }
};

/// Bounding volume hierarchy over boxes, built top-down with the binned
/// surface-area heuristic in O(N log N) time and O(N) memory, without
/// recursion, and stored depth first in one array. Node boxes are unions of the
/// primitive boxes rounded outwards to floats: they contain the boxes given.
///
/// Primitives whose centroids cannot be told apart (all in one point, a million
/// copies of one triangle) are split by count instead, and so is everything
/// below kMedianDepth, so no path grows longer than kMaxDepth whatever the
/// scene: traversal can use a fixed stack.
class Bvh {
public:
    static constexpr unsigned kMedianDepth = 40;
    static constexpr unsigned kMaxDepth = kMedianDepth + 33;

    /// Below twice this many primitives a tree is built on one thread; above,
    /// the threads share the work (in tasks of at least a thousand).
    static constexpr uint32_t kParallelGrain = 4096;

    Bvh() = default;
    /// Over boxes[0, n), on up to `threads` threads: the same tree for any count.
    Bvh(const AABBox* boxes, uint32_t n, BvhCosts costs, unsigned threads = 1);
    explicit Bvh(const std::vector<AABBox>& boxes, BvhCosts costs = {}, unsigned threads = 1);

    std::vector<BvhNode> nodes;
    /// Leaf ranges index this: order[k] is the position in `boxes` of the k-th primitive.
    std::vector<uint32_t> order;
    /// Longest path from the root, counting the root as depth 1 (0 if empty).
    unsigned depth = 0;

    size_t memoryBytes() const {
        return nodes.capacity() * sizeof(BvhNode) + order.capacity() * sizeof(uint32_t);
    }
};
