// Each structure can be walked read-only, node by node or cell by cell (the
// views that draw the structures and colour pixels by cost rely on it). What
// a walk reports must be the structure the queries use: every primitive in a
// leaf whose box holds it, children inside their parents, counts that add up
// to the structure's own statistics.

#include "accel/AABBTree.h"
#include "accel/AcceleratorHarness.h"
#include "accel/KDTree.h"
#include "accel/LightBuffer.h"
#include "accel/UniformGrid.h"

#include <cmath>
#include <cstring>
#include <gtest/gtest.h>
#include <map>

using namespace accel_check;

namespace {

// The box is six floats, the three lower bounds and then the three upper ones. Equal bounds pass,
// so a primitive may touch the sides of its leaf.
bool holds(const float* box, const AABBox& b) {
    for (int a = 0; a < 3; ++a)
        if (!(box[a] <= b.min[a] && b.max[a] <= box[3 + a]))
            return false;
    return true;
}

} // namespace

TEST(StructureWalk, TheHierarchysLeavesHoldEveryPrimitiveInTheirBoxes) {
    for (uint64_t seed : {3u, 8u}) {
        RandomScene scene(seed, 6);
        const AABBTree tree(&scene.list);
        const WideBvh& bvh = tree.hierarchy();
        // The tree keeps no boxes of its primitives once built: the same
        // filing of the same list gives them, id for id.
        const PreparedScene prepared(scene.list, PreparedScene::Tests::NotKept);
        ASSERT_EQ(prepared.primitiveCount(), bvh.scene().primitiveCount());
        std::vector<int> seen(prepared.primitiveCount(), 0);
        std::map<int, int> byDepth;
        int misplaced = 0;
        bvh.forEachChild([&](int depth, const float* box, uint32_t child, uint32_t info) {
            ++byDepth[depth];
            const uint32_t kind = info & 3u, count = info >> 2;
            if (kind == WideBvh::kTriangleLeaf) {
                for (uint32_t b = child; b < child + count; ++b)
                    for (uint32_t k = 0; k < bvh.blockLanes()[b]; ++k) {
                        const uint32_t id = bvh.blockIds()[4 * b + k];
                        ++seen[id];
                        misplaced += !holds(box, prepared.box(id));
                    }
            } else if (kind == WideBvh::kObjectLeaf) {
                for (uint32_t k = child; k < child + count; ++k) {
                    ++seen[bvh.objects()[k]];
                    misplaced += !holds(box, prepared.box(bvh.objects()[k]));
                }
            }
        });
        EXPECT_EQ(misplaced, 0) << "seed " << seed;
        for (uint32_t id = 0; id < seen.size(); ++id)
            ASSERT_EQ(seen[id], 1) << "seed " << seed << ", primitive " << id;
        EXPECT_GE(byDepth.size(), 2u) << "seed " << seed << ": a tree of one level";
    }
}

TEST(StructureWalk, KdCellsNestAndTheirEntriesAddUpToTheTree) {
    RandomScene scene(5, 8);
    const KDTree tree(&scene.list);
    size_t leaves = 0, empty = 0, entries = 0, interior = 0;
    int deepest = 0;
    bool nested = true;
    std::vector<std::array<double, 6>> cells; // by depth, the cell last seen there
    tree.forEachNode([&](int depth, const double* cell, int axis, double split, uint32_t count) {
        if (cells.size() <= size_t(depth))
            cells.resize(size_t(depth) + 1);
        // Stored before the children are visited, so that when a node at depth d arrives, slot d -
        // 1 still holds its parent. This relies on the walk reporting a parent first and finishing
        // one subtree before starting the next.
        std::copy(cell, cell + 6, cells[size_t(depth)].begin());
        if (depth > 0)
            for (int a = 0; a < 3; ++a)
                nested = nested && cells[size_t(depth) - 1][size_t(a)] <= cell[a] &&
                         cell[3 + a] <= cells[size_t(depth) - 1][size_t(3 + a)];
        deepest = std::max(deepest, depth);
        // A negative axis marks a leaf, and count is then its number of entries. For an interior
        // node the split must lie strictly inside the cell, so neither child has zero width.
        if (axis < 0) {
            ++leaves;
            empty += count == 0;
            entries += count;
        } else {
            ++interior;
            nested = nested && cell[axis] < split && split < cell[3 + axis];
        }
    });
    const KDTree::Statistics& s = tree.statistics();
    EXPECT_TRUE(nested);
    EXPECT_EQ(leaves, s.leaves);
    EXPECT_EQ(empty, s.emptyLeaves);
    // The entries are summed leaf by leaf, so a primitive listed in two leaves counts twice here.
    EXPECT_EQ(entries, s.references);
    EXPECT_EQ(interior, s.interiorNodes);
    EXPECT_EQ(deepest, s.depth);
    EXPECT_GT(interior, 10u);
}

TEST(StructureWalk, GridCellsAddUpToItsEntriesAndCubesHaveFaces) {
    RandomScene scene(6, 8);
    const UniformGrid grid(&scene.list);
    size_t entries = 0, cells = 0;
    bool ordered = true;
    grid.forEachOccupiedCell([&](const double* box, uint32_t count) {
        ++cells;
        entries += count;
        // Equality is allowed, so a cell may be flat along an axis.
        for (int a = 0; a < 3; ++a)
            ordered = ordered && box[a] <= box[3 + a];
    });
    EXPECT_TRUE(ordered);
    EXPECT_EQ(entries, grid.statistics().references);
    EXPECT_GT(cells, 10u);

    // The lights are set after the grid is built but before the buffer, which is the structure
    // that needs them.
    scene.list.lightPositions = {Vec3(2, 9, -3), Vec3(-20, 5, 4)};
    const LightBuffer buffer(&scene.list);
    int cubes = 0, faces = 0;
    buffer.forEachCube([&](const Vec3&, const LightCube& cube) {
        ++cubes;
        cube.forEachFace([&](int face, int nu, int nv, double u0, double u1, double v0, double v1) {
            ++faces;
            EXPECT_TRUE(face >= 0 && face < 6 && nu >= 1 && nv >= 1 && u0 <= u1 && v0 <= v1);
        });
    });
    EXPECT_EQ(cubes, buffer.cubeCount());
    EXPECT_GE(cubes, 1);
    EXPECT_GE(faces, cubes);
}

// The hierarchy is built on the container's build threads, and must be the same
// structure, node for node and block for block, whatever their number (a mesh
// large enough to be split between threads, and surfaces of other kinds).
TEST(StructureWalk, TheHierarchyIsTheSameForAnyNumberOfBuildThreads) {
    Scene scene;
    // The height depends on i and j alone. The last term adds small steps from 0 to 0.04: at i =
    // 1, j = 0 it is 0.01 * (7 % 5) = 0.02.
    scene.heightField(90, 80, Vec3(-45, -40, 0), [](int i, int j) {
        return 3.0 * std::sin(0.37 * i) * std::cos(0.23 * j) + 0.01 * ((i * 7 + j * 13) % 5);
    });
    // Eight columns 10 apart and five rows 15 apart. Sphere 13 is in column 5, row 1, so it sits
    // at x = 10, y = -20 with radius 0.6.
    for (int k = 0; k < 40; ++k)
        scene.sphere(Vec3(k % 8 * 10 - 40, k / 8 * 15 - 35, 6), 0.5 + 0.1 * (k % 3));
    scene.plane(Vec3(0, 0, -5), Vec3(0, 0, 1));
    // Holds copies, because the tree they come from is destroyed when build returns.
    struct Built {
        std::vector<WideNode> nodes;
        std::vector<TriangleBlock> blocks;
        std::vector<uint32_t> ids, objects;
    };
    auto build = [&](unsigned threads) {
        // Set before the tree is constructed, since the construction is what the thread count
        // governs.
        scene.list.buildThreads = threads;
        const AABBTree tree(&scene.list);
        const WideBvh& bvh = tree.hierarchy();
        return Built{{bvh.nodes().begin(), bvh.nodes().end()},
                     {bvh.blocks().begin(), bvh.blocks().end()},
                     bvh.blockIds(),
                     bvh.objects()};
    };
    const Built one = build(1);
    ASSERT_GT(one.nodes.size(), 1000u);
    for (unsigned threads : {2u, 3u, 8u}) {
        const Built many = build(threads);
        // The sizes are asserted first because memcmp below reads one.nodes.size() nodes from both
        // arrays and would run past the end of a shorter one.
        ASSERT_EQ(many.nodes.size(), one.nodes.size()) << threads << " threads";
        ASSERT_EQ(many.blocks.size(), one.blocks.size()) << threads << " threads";
        // Comparing bytes is stricter than comparing values: 0.0 and -0.0 count as different,
        // while a NaN equals its own bit pattern.
        EXPECT_EQ(
            std::memcmp(many.nodes.data(), one.nodes.data(), one.nodes.size() * sizeof(WideNode)),
            0)
            << threads << " threads";
        EXPECT_EQ(std::memcmp(many.blocks.data(), one.blocks.data(),
                              one.blocks.size() * sizeof(TriangleBlock)),
                  0)
            << threads << " threads";
        EXPECT_EQ(many.ids, one.ids) << threads << " threads";
        EXPECT_EQ(many.objects, one.objects) << threads << " threads";
    }
}
