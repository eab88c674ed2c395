/*
 * Builds kd-trees over degenerate scenes and over two distant triangle clusters, then checks their
 * statistics against limits on size, depth and leaf filling, and their answers with
 * countDisagreements, which must return zero.
 */
#include "accel/KDTree.h"

#include "accel/AcceleratorHarness.h"

#include <gtest/gtest.h>

using namespace accel_check;

TEST(KDTree, DegenerateScenesBuildAndAnswerExactly) {
    for (const Scenario& scenario : degenerateScenarios()) {
        Scene s;
        scenario.build(s);
        const KDTree tree(&s.list);
        const size_t n = s.list.surfaces.size();
        // An interior node weighs as two references: 10 surfaces allow a total of 160, and an
        // empty list allows neither.
        EXPECT_LE(tree.statistics().references + 2 * tree.statistics().interiorNodes, 16 * n)
            << scenario.name;
        EXPECT_LE(tree.statistics().depth, 60) << scenario.name;
        EXPECT_EQ(countDisagreements(s.list, tree, scenario.queries(s.list)), 0) << scenario.name;
    }
}

TEST(KDTree, SplitsMeshesFinelyAndCutsAwayEmptySpace) {
    // Two clusters of small triangles at opposite corners of a large box.
    Scene s;
    std::mt19937_64 rng(5);
    std::uniform_real_distribution<double> unit(0.0, 1.0);
    std::vector<Vec3> v;
    std::vector<int> c;
    for (int i = 0; i < 4000; ++i) {
        // Odd i go to the far corner, so each axis holds 2000 triangles within 0 to 10.2 and 2000
        // within 90 to 100.2.
        const Vec3 corner = i % 2 ? Vec3(90, 90, 90) : Vec3(0, 0, 0);
        const Vec3 p = corner + 10.0 * Vec3(unit(rng), unit(rng), unit(rng));
        for (int k = 0; k < 3; ++k) {
            v.push_back(p + 0.2 * Vec3(unit(rng), unit(rng), unit(rng)));
            // Taken after the push, so it indexes the vertex just added; triangles share no
            // vertices.
            c.push_back(int(v.size()) - 1);
        }
    }
    s.mesh(v, c);
    const KDTree tree(&s.list);
    const KDTree::Statistics& st = tree.statistics();
    EXPECT_GT(st.leaves, 4000u / 8) << "leaves should hold a few triangles each";
    EXPECT_LT(double(st.references) / double(st.leaves), 8.0);
    EXPECT_GT(st.emptyLeaves, 0u) << "the space between the clusters is cut away";
    EXPECT_EQ(countDisagreements(
                  s.list, tree,
                  randomQueries(s.list, AABBox(Vec3(0, 0, 0), Vec3(100, 100, 100)), 1000, 8)),
              0);
}
