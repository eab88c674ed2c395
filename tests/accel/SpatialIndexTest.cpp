// What the kd-tree and the grid must both do: answer like the plain loop on
// random scenes and exact ties, share one structure between threads, and be
// what the container builds for their type.
#include "accel/AcceleratorFactory.h"
#include "accel/AcceleratorHarness.h"
#include "accel/KDTree.h"
#include "accel/UniformGrid.h"

#include <gtest/gtest.h>
#include <thread>

using namespace accel_check;

namespace {

// Ties each structure's class to the enum value the container is asked for. The general template
// is declared but never defined, so a type added to Indices without its own specialization fails
// to compile instead of being tested under a wrong value.
template <class Index> struct TypeOf;
template <> struct TypeOf<KDTree> { static constexpr AcceleratorType value = KD_TREE; };
template <> struct TypeOf<UniformGrid> { static constexpr AcceleratorType value = UNIFORM_GRID; };

template <class Index> class SpatialIndex : public testing::Test {};

using Indices = testing::Types<KDTree, UniformGrid>;
TYPED_TEST_SUITE(SpatialIndex, Indices);

} // namespace

TYPED_TEST(SpatialIndex, AgreesWithThePlainLoopOnRandomScenes) {
    for (uint64_t seed : {1u, 2u, 3u}) {
        Scene s;
        randomScene(s, seed, 1000);
        // Only seed 2 gets the tilted plane and the checkerboard. They must go in before the index
        // is built from the list below.
        if (seed == 2) {
            s.plane(Vec3(0, -11, 0), Vec3(0.1, 1, 0.05));
            s.checkerboard(Vec3(0, 0, -11), Vec3(1, 0, -11), Vec3(0, 1, -11));
        }
        const TypeParam index(&s.list);
        auto queries =
            randomQueries(s.list, AABBox(Vec3(-10, -10, -10), Vec3(10, 10, 10)), 2000, seed);
        const auto fringe = fringeQueries(s.list, 2000, seed);
        queries.insert(queries.end(), fringe.begin(), fringe.end());
        EXPECT_EQ(countDisagreements(s.list, index, queries), 0) << "seed " << seed;
    }
}

TYPED_TEST(SpatialIndex, TiesGoToTheSurfaceThePlainLoopReports) {
    // The four strings rearrange the same five letters, with m twice, so a structure that settles
    // ties by its own visiting order is likely to differ from the loop on one of them.
    for (const char* order : {"pmcsm", "mpsmc", "smmcp", "cmspm"}) {
        Scene s;
        tieScene(s, order);
        const TypeParam index(&s.list);
        EXPECT_EQ(countDisagreements(s.list, index, tieQueries()), 0) << "order " << order;
    }
}

TYPED_TEST(SpatialIndex, ThreadsShareOneStructure) {
    Scene s;
    randomScene(s, 4, 800);
    const TypeParam index(&s.list);
    const auto queries =
        randomQueries(s.list, AABBox(Vec3(-10, -10, -10), Vec3(10, 10, 10)), 2000, 4);
    std::vector<Outcome> expected;
    for (const Query& q : queries)
        expected.push_back(plainLoop(s.list, q));
    // Each thread counts in its own element and only reads the rest, so no lock is needed. The
    // counts are compared after every thread has joined.
    std::vector<int> bad(3, 0);
    std::vector<std::thread> threads;
    for (int k = 0; k < 3; ++k)
        threads.emplace_back([&, k] {
            for (size_t i = 0; i < queries.size(); ++i)
                if (!difference(expected[i], through(index, queries[i])).empty())
                    ++bad[size_t(k)];
        });
    for (std::thread& t : threads)
        t.join();
    EXPECT_EQ(bad, std::vector<int>(3, 0));
}

TYPED_TEST(SpatialIndex, IsWhatTheContainerBuildsForItsType) {
    constexpr AcceleratorType type = TypeOf<TypeParam>::value;
    Scene s;
    s.sphere(Vec3(0, 0, -5), 1);
    const auto accel = createAccelerator(type, &s.list);
    EXPECT_NE(dynamic_cast<const TypeParam*>(accel.get()), nullptr);
    s.list.initAccelerator(type);
    TracingContext ctx;
    ASSERT_TRUE(s.list.intersect(Ray(Vec3(0, 0, 0), Vec3(0, 0, -1)), 0.001, FLT_MAX, ctx));
    // The sphere of radius 1 around z = -5 starts at z = -4, and the direction has length 1, so t
    // is 5 - 1 = 4, exact in floating point.
    EXPECT_EQ(ctx.t, 4.0);
    s.list.clearAccelerator();
}
