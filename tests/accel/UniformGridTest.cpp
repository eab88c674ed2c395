#include "accel/UniformGrid.h"

#include "accel/AcceleratorHarness.h"

#include <gtest/gtest.h>

using namespace accel_check;

TEST(UniformGrid, DegenerateScenesBuildWithinBudgetAndAnswerExactly) {
    for (const Scenario& scenario : degenerateScenarios()) {
        Scene s;
        scenario.build(s);
        const UniformGrid grid(&s.list);
        const UniformGrid::Statistics& st = grid.statistics();
        const double n = double(s.list.surfaces.size());
        EXPECT_LE(double(st.resolution[0]) * st.resolution[1] * st.resolution[2],
                  std::max(4096.0, 16 * n))
            << scenario.name;
        EXPECT_LE(double(st.references), std::max(4096.0, 16 * n)) << scenario.name;
        EXPECT_EQ(countDisagreements(s.list, grid, scenario.queries(s.list)), 0) << scenario.name;
    }
}

TEST(UniformGrid, ResolutionFollowsSurfaceCountAndBoxShape) {
    // 8000 small spheres filling a 40 x 20 x 10 box: 2·8000^(1/3) = 40 cells
    // along x, and cells of the same size on the shorter sides.
    Scene s;
    std::mt19937_64 rng(3);
    std::uniform_real_distribution<double> unit(0.0, 1.0);
    for (int i = 0; i < 8000; ++i)
        s.sphere(Vec3(0.05 + unit(rng) * 39.9, 0.05 + unit(rng) * 19.9, 0.05 + unit(rng) * 9.9),
                 0.05);
    const UniformGrid grid(&s.list);
    const int* r = grid.statistics().resolution;
    EXPECT_NEAR(r[0], 40, 1);
    EXPECT_NEAR(r[1], 20, 1);
    EXPECT_NEAR(r[2], 10, 1);
    EXPECT_EQ(
        countDisagreements(s.list, grid,
                           randomQueries(s.list, AABBox(Vec3(0, 0, 0), Vec3(40, 20, 10)), 1000, 2)),
        0);
}

TEST(UniformGrid, AHitBeyondTheCurrentCellDoesNotEndTheWalk) {
    // A long triangle leaning along the ray shares the first cells with the
    // ray but is hit far on; a small sphere in a later cell is nearer.
    Scene s;
    for (int i = 0; i < 64; ++i)
        s.sphere(Vec3(i % 4 * 10.0, i / 4 % 4 * 10.0, i / 16 * 10.0), 0.2); // a fine grid
    s.mesh({Vec3(0, -5, 1), Vec3(40, 0, 0), Vec3(0, 5, 1)}, {0, 1, 2});     // hit at x = 20
    Surface* near = s.sphere(Vec3(12, 0, 0.5), 0.3);
    const UniformGrid grid(&s.list);
    ASSERT_GT(grid.statistics().resolution[0], 4);
    Query q;
    q.ray = Ray(Vec3(0.5, 0, 0.5), Vec3(1, 0, 0));
    const Outcome want = plainLoop(s.list, q);
    ASSERT_TRUE(want.hit);
    EXPECT_EQ(want.ctx.shader, near->getShader());
    EXPECT_EQ(difference(want, through(grid, q)), "");
}
