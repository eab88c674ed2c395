// The outline of each structure, as the preview draws it and --compare-accels
// counts it: the shapes agree with the counts and nest as the structure does.

#include "accel/StructureOutline.h"

#include "accel/AABBTree.h"
#include "accel/AcceleratorHarness.h"
#include "accel/KDTree.h"
#include "accel/LightBuffer.h"
#include "accel/UniformGrid.h"
#include "scene/Sphere.h"

#include <gtest/gtest.h>
#include <regex>

using namespace accel_check;

namespace {

// Compares inclusively on all three axes, so a box that shares faces with the outer one, or is
// flat like a split plane, still counts as inside. A NaN coordinate fails, because the test is
// negated as a whole.
bool inside(const Vec3& lo, const Vec3& hi, const Vec3& outerLo, const Vec3& outerHi) {
    for (int a = 0; a < 3; ++a)
        if (!(outerLo[a] <= lo[a] && hi[a] <= outerHi[a]))
            return false;
    return true;
}

} // namespace

TEST(StructureOutline, ShapesAgreeWithTheCountsOfEveryStructure) {
    // A fixed seed gives the same scene on each run, which lower bounds such as a depth of at
    // least 2 depend on. It is declared before the structures, which take the list's address, so
    // it outlives them.
    RandomScene scene(11, 8);
    // Set before the light buffer is built from the list; the first cube's apex is compared with
    // this same point below.
    scene.list.lightPositions = {Vec3(2, 9, -3)};
    scene.list.updateBoundingBox();
    const AABBTree tree(&scene.list);
    const KDTree kd(&scene.list);
    const UniformGrid grid(&scene.list);
    const LightBuffer buffer(&scene.list);
    const struct Case {
        const Accelerator* structure;
        StructureOutline::Kind kind;
        const char* census;
    } cases[] = {
        {nullptr, StructureOutline::Kind::Loop, "-"},
        {&tree, StructureOutline::Kind::Hierarchy, "[0-9]+ nodes?, depth [0-9]+"},
        {&kd, StructureOutline::Kind::KdTree,
         "[0-9]+ nodes?, [0-9]+ of [0-9]+ leaves full, depth [0-9]+"},
        {&grid, StructureOutline::Kind::Grid, "[0-9]+ x [0-9]+ x [0-9]+ cells, [0-9]+ full"},
        {&buffer, StructureOutline::Kind::LightBuffer, "[0-9]+ cube cells"},
    };
    for (const Case& c : cases) {
        const StructureOutline o = StructureOutline::of(c.structure);
        const StructureOutline counted = StructureOutline::of(c.structure, false);
        // All five cases run through the same loop, so the census in the trace tells which
        // structure a failure belongs to.
        SCOPED_TRACE(o.census());
        EXPECT_EQ(o.kind, c.kind);
        // The pattern has to match the whole census, so stray text before or after it fails too.
        EXPECT_TRUE(std::regex_match(o.census(), std::regex(c.census)));
        // Counting alone gives the same counts and keeps no shapes.
        EXPECT_EQ(counted.census(), o.census());
        EXPECT_TRUE(counted.boxes.empty() && counted.splits.empty() && counted.cubes.empty());
        switch (c.kind) {
        case StructureOutline::Kind::Loop:
            EXPECT_EQ(o.count, 0u);
            EXPECT_TRUE(o.boxes.empty());
            break;
        case StructureOutline::Kind::Hierarchy: {
            EXPECT_EQ(o.count, tree.hierarchy().nodes().size());
            // Asserted rather than expected, because front() on an empty vector is undefined.
            ASSERT_FALSE(o.boxes.empty());
            // The root first, at depth 0, around every box below it.
            const StructureOutline::Box& root = o.boxes.front();
            EXPECT_EQ(root.depth, 0);
            int deepest = 0;
            for (std::size_t k = 1; k < o.boxes.size(); ++k) {
                EXPECT_GE(o.boxes[k].depth, 1);
                EXPECT_TRUE(inside(o.boxes[k].lo, o.boxes[k].hi, root.lo, root.hi)) << k;
                deepest = std::max(deepest, o.boxes[k].depth);
            }
            // This depth counts levels of boxes, leaf entries included, while the census counts
            // nodes: a depth of 2 here is printed as 1.
            EXPECT_EQ(deepest, o.depth);
            EXPECT_GE(o.depth, 2);
            break;
        }
        case StructureOutline::Kind::KdTree: {
            const KDTree::Statistics& s = kd.statistics();
            // With 3 interior nodes and 4 leaves, one of them empty, the count is 7, with 3 splits
            // and 3 boxes.
            EXPECT_EQ(o.count, s.interiorNodes + s.leaves);
            EXPECT_EQ(o.splits.size(), s.interiorNodes);
            EXPECT_EQ(o.boxes.size(), s.leaves - s.emptyLeaves);
            ASSERT_EQ(o.cells.size(), 1u);
            const StructureOutline::Box& cell = o.cells.front();
            for (const StructureOutline::Split& p : o.splits) {
                // A split is a rectangle with no thickness along its own axis, so both ends must
                // be exactly equal there.
                EXPECT_EQ(p.lo[p.axis], p.hi[p.axis]);
                EXPECT_TRUE(inside(p.lo, p.hi, cell.lo, cell.hi));
            }
            for (const StructureOutline::Box& b : o.boxes)
                EXPECT_TRUE(inside(b.lo, b.hi, cell.lo, cell.hi));
            break;
        }
        case StructureOutline::Kind::Grid:
            // Each factor is widened before multiplying, so a fine grid cannot overflow int.
            EXPECT_EQ(o.count, std::size_t(o.resolution[0]) * std::size_t(o.resolution[1]) *
                                   std::size_t(o.resolution[2]));
            EXPECT_EQ(o.boxes.size(), o.occupied);
            EXPECT_GT(o.occupied, 0u);
            // Some cells must be empty, or counting every cell as occupied would pass unnoticed.
            EXPECT_LT(o.occupied, o.count);
            break;
        case StructureOutline::Kind::LightBuffer: {
            ASSERT_EQ(o.cubes.size(), std::size_t(buffer.cubeCount()));
            ASSERT_FALSE(o.cubes.empty());
            EXPECT_EQ(o.cubes.front().apex, Vec3(2, 9, -3));
            // Sums over the faces of all cubes: faces of 4 x 3 and 2 x 5 cells would give 22.
            std::size_t cells = 0;
            for (const StructureOutline::Cube& cube : o.cubes)
                for (const StructureOutline::CubeFace& f : cube.faces) {
                    cells += std::size_t(f.nu) * std::size_t(f.nv);
                    EXPECT_TRUE(f.sign == 1 || f.sign == -1);
                    EXPECT_LE(f.u0, f.u1);
                    EXPECT_LE(f.v0, f.v1);
                }
            EXPECT_EQ(cells, o.count);
            break;
        }
        }
    }
}

// Both trees give the depth of their deepest node, the root at 0: a structure
// of one node has depth 0 whichever tree it is, and a hierarchy's is one less
// than the deepest level of boxes the preview draws (its leaf entries).
TEST(StructureOutline, TheCensusGivesBothTreesDepthsAlike) {
    // Three separate unit spheres fit in the four child slots of one wide node, so the root is the
    // only node.
    SurfaceList few;
    for (int k = 0; k < 3; ++k)
        few.addSurface(new Sphere(Vec3(3.0 * k, 0, 0), 1.0));
    few.updateBoundingBox();
    const AABBTree smallTree(&few);
    const KDTree smallKd(&few);
    EXPECT_EQ(StructureOutline::of(&smallTree).census(), "1 node, depth 0");
    EXPECT_EQ(StructureOutline::of(&smallKd).census(), "1 node, 1 of 1 leaves full, depth 0");

    RandomScene scene(11, 8);
    scene.list.updateBoundingBox();
    const AABBTree tree(&scene.list);
    // A node's interior child is a node one level down.
    int deepestNode = 0;
    // The low two bits of info hold the child's kind. Leaf entries are skipped, since counting
    // them would add a level that has no node.
    tree.hierarchy().forEachChild([&](int depth, const float*, uint32_t, uint32_t info) {
        if ((info & 3u) == WideBvh::kInterior)
            deepestNode = std::max(deepestNode, depth);
    });
    // At zero, the check below would only repeat the single-node case above.
    ASSERT_GE(deepestNode, 1);
    const std::string census = StructureOutline::of(&tree).census();
    // The text before the number keeps a depth of 12 from passing for 2.
    EXPECT_TRUE(census.ends_with(", depth " + std::to_string(deepestNode))) << census;
}
