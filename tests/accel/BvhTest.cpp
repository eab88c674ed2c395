#include "accel/Bvh.h"

#include <cmath>
#include <cstring>
#include <functional>
#include <gtest/gtest.h>
#include <string>

namespace {

AABBox cube(const Vec3& c, double h) {
    return AABBox(c - Vec3(h, h, h), c + Vec3(h, h, h));
}

bool contains(const BvhNode& n, const AABBox& b) {
    for (int a = 0; a < 3; ++a)
        if (b.min[a] < n.bounds[a] || b.max[a] > n.bounds[3 + a])
            return false;
    return true;
}
bool contains(const BvhNode& outer, const BvhNode& inner) {
    return contains(outer, AABBox(Vec3(inner.bounds[0], inner.bounds[1], inner.bounds[2]),
                                  Vec3(inner.bounds[3], inner.bounds[4], inner.bounds[5])));
}

/// Walks the tree from the root as traversal does and checks what traversal
/// and the flattened layout rely on: the first child follows its parent, boxes
/// nest, leaves are small and tile the order array in depth-first sequence,
/// every primitive appears once, and the recorded depth is the real one.
void expectWellFormed(const Bvh& bvh, const std::vector<AABBox>& boxes, unsigned maxLeaf,
                      const std::string& what) {
    ASSERT_EQ(bvh.order.size(), boxes.size()) << what;
    std::vector<int> seen(boxes.size(), 0);
    struct Item {
        uint32_t node;
        unsigned depth;
    };
    std::vector<Item> stack{{0, 1}};
    uint32_t nextLeafStart = 0, visited = 0;
    unsigned deepest = 0;
    while (!stack.empty()) {
        const Item item = stack.back();
        stack.pop_back();
        ASSERT_LT(item.node, bvh.nodes.size()) << what;
        ASSERT_EQ(item.node, visited) << what << ": nodes are not stored depth first";
        ++visited;
        deepest = std::max(deepest, item.depth);
        const BvhNode& n = bvh.nodes[item.node];
        if (n.count) {
            ASSERT_LE(n.count, maxLeaf) << what;
            ASSERT_EQ(n.index, nextLeafStart) << what << ": leaves out of order";
            nextLeafStart += n.count;
            for (uint32_t k = n.index; k < n.index + n.count; ++k) {
                ++seen[bvh.order[k]];
                ASSERT_TRUE(contains(n, boxes[bvh.order[k]])) << what;
            }
        } else {
            ASSERT_TRUE(contains(n, bvh.nodes[item.node + 1])) << what;
            ASSERT_TRUE(contains(n, bvh.nodes[n.index])) << what;
            stack.push_back({n.index, item.depth + 1});
            stack.push_back({item.node + 1, item.depth + 1});
        }
    }
    EXPECT_EQ(visited, bvh.nodes.size()) << what;
    EXPECT_EQ(nextLeafStart, boxes.size()) << what;
    for (size_t i = 0; i < seen.size(); ++i)
        ASSERT_EQ(seen[i], 1) << what << ": primitive " << i;
    EXPECT_EQ(bvh.depth, deepest) << what;
    EXPECT_LE(bvh.depth, Bvh::kMaxDepth) << what;
}

/// A table of inputs: `count` boxes, box(i) the i-th.
struct Case {
    const char* name;
    size_t count;
    std::function<AABBox(size_t)> box;
};

/// Inputs that defeat naive builders.
std::vector<Case> degenerateInputs() {
    return {
        {"identical boxes", 100000, [](size_t) { return cube(Vec3(1, 1, 1), 0.5); }},
        {"all in one point", 50000, [](size_t) { return cube(Vec3(-2, 0, 3), 0.0); }},
        {"on a line, zero width", 20000, [](size_t i) { return cube(Vec3(double(i), 0, 0), 0.0); }},
        // Each box twice as far out as the one before: a greedy split peels off
        // one at a time, so only the depth limit keeps the tree shallow.
        {"exponentially spread", 1000,
         [](size_t i) { return cube(Vec3(std::ldexp(1.0, int(i % 1000) - 500), 0, 0), 0.0); }},
        {"flat grid", 40000,
         [](size_t i) {
             return AABBox(Vec3(double(i % 200), 0, double(i / 200)),
                           Vec3(double(i % 200) + 1, 0, double(i / 200) + 1));
         }},
    };
}

} // namespace

TEST(Bvh, EmptyAndSingle) {
    const Bvh empty(std::vector<AABBox>{});
    EXPECT_TRUE(empty.nodes.empty());
    EXPECT_EQ(empty.depth, 0u);
    const std::vector<AABBox> one = {cube(Vec3(1, 2, 3), 0.5)};
    const Bvh single(one);
    ASSERT_EQ(single.nodes.size(), 1u);
    EXPECT_EQ(single.nodes[0].count, 1u);
    expectWellFormed(single, one, 8, "single");
}

/// Inputs that defeat naive builders: nothing may recurse deeply or leave a
/// huge leaf, so traversal's fixed stack always suffices.
TEST(Bvh, DegenerateInputsStayShallowWithSmallLeaves) {
    const std::vector<Case> cases = degenerateInputs();
    for (const Case& c : cases) {
        std::vector<AABBox> boxes;
        for (size_t i = 0; i < c.count; ++i)
            boxes.push_back(c.box(i));
        const BvhCosts costs{1.0, 8};
        const Bvh bvh(boxes, costs);
        expectWellFormed(bvh, boxes, costs.maxLeafSize, c.name);
    }
}

TEST(Bvh, SplitsSeparateClustersAndBalanceUniformScenes) {
    std::vector<AABBox> boxes;
    for (int i = 0; i < 64; ++i)
        boxes.push_back(cube(Vec3(-100 + (i % 4), i / 16, (i / 4) % 4), 0.25));
    for (int i = 0; i < 64; ++i)
        boxes.push_back(cube(Vec3(100 + (i % 4), i / 16, (i / 4) % 4), 0.25));
    const Bvh bvh(boxes);
    expectWellFormed(bvh, boxes, 8, "two clusters");
    const BvhNode& root = bvh.nodes[0];
    ASSERT_EQ(root.count, 0u);
    const BvhNode& left = bvh.nodes[1];
    const BvhNode& right = bvh.nodes[root.index];
    EXPECT_EQ(root.axis, 0u);
    EXPECT_TRUE(left.bounds[3] < right.bounds[0] || right.bounds[3] < left.bounds[0])
        << "the root should cut between the clusters";

    // A regular grid of 4096 boxes: the heuristic should give a near-balanced tree.
    std::vector<AABBox> grid;
    for (int i = 0; i < 4096; ++i)
        grid.push_back(cube(Vec3(i % 16, (i / 16) % 16, i / 256), 0.4));
    const Bvh balanced(grid);
    expectWellFormed(balanced, grid, 8, "grid");
    EXPECT_LE(balanced.depth, 14u);
}

/// Built on several threads, the tree is the one the single thread builds, to
/// the last bit of every node and in the same order: the parallel top splits
/// exactly as the serial walk would and lays the subtrees out depth first.
TEST(Bvh, TheSameTreeOnAnyNumberOfThreads) {
    uint64_t state = 12345;
    auto uniform = [&state] { // splitmix64
        state += 0x9e3779b97f4a7c15ull;
        uint64_t z = state;
        z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ull;
        z = (z ^ (z >> 27)) * 0x94d049bb133111ebull;
        return double((z ^ (z >> 31)) >> 11) * 0x1.0p-53;
    };
    std::vector<Case> cases = degenerateInputs();
    cases.push_back({"clusters of random boxes", 60000, [&](size_t i) {
                         const Vec3 c(double(i % 7) * 40 + 10 * uniform(), 10 * uniform(),
                                      10 * uniform());
                         return cube(c, 0.5 * uniform());
                     }});
    for (const Case& c : cases) {
        std::vector<AABBox> boxes;
        for (size_t i = 0; i < c.count; ++i)
            boxes.push_back(c.box(i));
        const BvhCosts costs{1.0, 8, 4};
        const Bvh one(boxes, costs, 1);
        expectWellFormed(one, boxes, costs.maxLeafSize, c.name);
        for (unsigned threads : {2u, 3u, 8u}) {
            const Bvh many(boxes, costs, threads);
            ASSERT_EQ(many.nodes.size(), one.nodes.size()) << c.name << ", " << threads;
            EXPECT_EQ(std::memcmp(many.nodes.data(), one.nodes.data(),
                                  one.nodes.size() * sizeof(BvhNode)),
                      0)
                << c.name << ", " << threads << " threads";
            EXPECT_EQ(many.order, one.order) << c.name << ", " << threads << " threads";
            EXPECT_EQ(many.depth, one.depth) << c.name << ", " << threads << " threads";
        }
    }
}
