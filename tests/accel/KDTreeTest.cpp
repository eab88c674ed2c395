#include "accel/KDTree.h"

#include <gtest/gtest.h>

#include <thread>

#include "accel/AcceleratorFactory.h"
#include "accel/AcceleratorCheck.h"

using namespace accel_check;

TEST(KDTree, AgreesWithThePlainLoopOnRandomScenes) {
    for (uint64_t seed : {1u, 2u, 3u}) {
        Scene s;
        randomScene(s, seed, 1000);
        if (seed == 2) {
            s.plane(Vec3(0, -11, 0), Vec3(0.1, 1, 0.05));
            s.checkerboard(Vec3(0, 0, -11), Vec3(1, 0, -11), Vec3(0, 1, -11));
        }
        const KDTree tree(&s.list);
        auto queries = randomQueries(s.list, AABBox(Vec3(-10, -10, -10), Vec3(10, 10, 10)), 2000, seed);
        const auto fringe = fringeQueries(s.list, 2000, seed);
        queries.insert(queries.end(), fringe.begin(), fringe.end());
        EXPECT_EQ(countDisagreements(s.list, tree, queries), 0) << "seed " << seed;
    }
}

TEST(KDTree, TiesGoToTheSurfaceThePlainLoopReports) {
    for (const char* order : {"pmcsm", "mpsmc", "smmcp", "cmspm"}) {
        Scene s;
        tieScene(s, order);
        const KDTree tree(&s.list);
        EXPECT_EQ(countDisagreements(s.list, tree, tieQueries()), 0) << "order " << order;
    }
}

TEST(KDTree, DegenerateScenesBuildAndAnswerExactly) {
    for (const Scenario& scenario : degenerateScenarios()) {
        Scene s;
        scenario.build(s);
        const KDTree tree(&s.list);
        const size_t n = s.list.surfaces.size();
        EXPECT_LE(tree.statistics().references + 2 * tree.statistics().interiorNodes, 16 * n) << scenario.name;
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
        const Vec3 corner = i % 2 ? Vec3(90, 90, 90) : Vec3(0, 0, 0);
        const Vec3 p = corner + 10.0 * Vec3(unit(rng), unit(rng), unit(rng));
        for (int k = 0; k < 3; ++k) {
            v.push_back(p + 0.2 * Vec3(unit(rng), unit(rng), unit(rng)));
            c.push_back(int(v.size()) - 1);
        }
    }
    s.mesh(v, c);
    const KDTree tree(&s.list);
    const KDTree::Statistics& st = tree.statistics();
    EXPECT_GT(st.leaves, 4000u / 8) << "leaves should hold a few triangles each";
    EXPECT_LT(double(st.references) / double(st.leaves), 8.0);
    EXPECT_GT(st.emptyLeaves, 0u) << "the space between the clusters is cut away";
    EXPECT_EQ(countDisagreements(s.list, tree,
                                 randomQueries(s.list, AABBox(Vec3(0, 0, 0), Vec3(100, 100, 100)), 1000, 8)),
              0);
}

TEST(KDTree, ThreadsShareOneTree) {
    Scene s;
    randomScene(s, 4, 800);
    const KDTree tree(&s.list);
    const auto queries = randomQueries(s.list, AABBox(Vec3(-10, -10, -10), Vec3(10, 10, 10)), 2000, 4);
    std::vector<Outcome> expected;
    for (const Query& q : queries)
        expected.push_back(plainLoop(s.list, q));
    std::vector<int> bad(3, 0);
    std::vector<std::thread> threads;
    for (int k = 0; k < 3; ++k)
        threads.emplace_back([&, k] {
            for (size_t i = 0; i < queries.size(); ++i)
                if (!difference(expected[i], through(tree, queries[i])).empty())
                    ++bad[size_t(k)];
        });
    for (std::thread& t : threads)
        t.join();
    EXPECT_EQ(bad, std::vector<int>(3, 0));
}

TEST(KDTree, IsWhatTheContainerBuildsForKdTree) {
    Scene s;
    s.sphere(Vec3(0, 0, -5), 1);
    const auto accel = createAccelerator(KD_TREE, &s.list);
    EXPECT_NE(dynamic_cast<const KDTree*>(accel.get()), nullptr);
    s.list.initAccelerator(KD_TREE);
    TracingContext ctx;
    ASSERT_TRUE(s.list.intersect(Ray(Vec3(0, 0, 0), Vec3(0, 0, -1)), 0.001, FLT_MAX, ctx));
    EXPECT_EQ(ctx.t, 4.0);
    s.list.clearAccelerator();
}
