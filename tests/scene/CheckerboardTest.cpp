/*
 * Checks which of two materials a checkerboard reports for a hit, and how its axes, density and
 * placement shape the squares and the normal. The helpers build a board through the origin
 * carrying F and S, then drop a vertical ray on a point and return the shader left in the context.
 * Materials are compared by address, so F and S sit at namespace scope and outlast the boards that
 * point to them.
 */
#include "scene/Checkerboard.h"

#include "support/TestShaders.h"

#include <cfloat>
#include <gtest/gtest.h>
#include <memory>

namespace {
const PhongShader F = flatShader(1, 0, 0);
const PhongShader S = flatShader(0, 1, 0);

// By default the axes run along z and x, and their cross product gives the upward normal: (0, 0,
// 1) x (1, 0, 0) = (0, 1, 0).
std::unique_ptr<Checkerboard> board(Vec3 pos1 = Vec3(0, 0, 1), Vec3 pos2 = Vec3(1, 0, 0),
                                    int xr = 1, int yr = 1) {
    auto b = std::make_unique<Checkerboard>(Vec3(0, 0, 0), pos1, pos2, xr, yr);
    b->setShader(&F);
    b->setShader2(&S);
    return b;
}

// The ray starts one unit above p, so on a level board through p the hit lies at t = 1.
const Shader* tracedMaterial(const Checkerboard& b, const Vec3& p) {
    TracingContext ctx;
    const bool hit = b.intersect(Ray(p + Vec3(0, 1, 0), Vec3(0, -1, 0)), 0.001, FLT_MAX, ctx);
    EXPECT_TRUE(hit);
    return ctx.shader;
}
} // namespace

// With u along pos1 (z) and v along pos2 (x), both rounded down to a square index, an even sum
// gives F and an odd one S. Point (1.5, 0, 0.5) lies in squares 0 and 1, hence S. The line v = 0
// is the exception: 0 + 0 would give F.
TEST(Checkerboard, SquareChoiceIncludingBoundariesAndTheVZeroLine) {
    const auto b = board();
    struct Case {
        Vec3 p;
        const Shader* expected;
        const char* what;
    } cases[] = {
        {Vec3(0.5, 0, 0.5), &F, "square (0,0)"},
        {Vec3(1.5, 0, 1.5), &F, "square (1,1)"},
        {Vec3(-0.5, 0, -0.5), &F, "square (-1,-1)"},
        {Vec3(1.5, 0, 0.5), &S, "square (0,1)"},
        {Vec3(-0.5, 0, 0.5), &S, "square (0,-1)"},
        {Vec3(0.5, 0, 1), &S, "u = 1 belongs to square 1"},
        {Vec3(0.5, 0, -1), &F, "u = -1 belongs to square -2"},
        {Vec3(0.5, 0, 0), &F, "u = 0 belongs to square 0"},
        {Vec3(0, 0, 0.5), &S, "v = 0 always takes the second material"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(tracedMaterial(*b, c.p), c.expected) << c.what;
}

TEST(Checkerboard, DensityAndAxisLengthScaleTheSquares) {
    // Two squares per unit of u: z = 0.25 scales to 0.5, square 0, and z = 0.75 to 1.5, square 1.
    const auto dense = board(Vec3(0, 0, 1), Vec3(1, 0, 0), 2, 1);
    EXPECT_EQ(tracedMaterial(*dense, Vec3(0.5, 0, 0.25)), &F);
    EXPECT_EQ(tracedMaterial(*dense, Vec3(0.5, 0, 0.75)), &S);
    // The axis is not normalised, so doubling its length doubles u and halves the squares.
    const auto longAxis = board(Vec3(0, 0, 2), Vec3(1, 0, 0));
    EXPECT_EQ(longAxis->normal, Vec3(0, 2, 0));
    EXPECT_EQ(tracedMaterial(*longAxis, Vec3(0.5, 0, 0.25)), &F);
    EXPECT_EQ(tracedMaterial(*longAxis, Vec3(0.5, 0, 0.75)), &S);
    TracingContext ctx;
    ASSERT_TRUE(longAxis->intersect(Ray(Vec3(0.5, 1, 0.25), Vec3(0, -1, 0)), 0.001, FLT_MAX, ctx));
    EXPECT_EQ(ctx.normal, Vec3(0, 2, 0)) << "the normal keeps its construction length";
}

TEST(Checkerboard, SwappedAxesFlipTheNormal) {
    EXPECT_EQ(board(Vec3(1, 0, 0), Vec3(0, 0, 1))->normal, Vec3(0, -1, 0));
}

TEST(Checkerboard, TranslateMovesOnlyPosAndRotateKeepsTheAxes) {
    auto b = board();
    b->translate(0, 1, 0);
    EXPECT_EQ(b->pos, Vec3(0, 1, 0));
    EXPECT_EQ(b->pos1, Vec3(0, 0, 1));
    EXPECT_EQ(b->normal, Vec3(0, 1, 0));
    b->rotate(30, 0, 0);
    EXPECT_NEAR(b->normal[2], 0.5, 1e-7);
    EXPECT_EQ(b->pos2, Vec3(1, 0, 0));
    int rx, ry, rz;
    b->getRotation(&rx, &ry, &rz);
    EXPECT_EQ(rx, 30);
}

TEST(Checkerboard, GetShaderReportsTheFirstMaterial) {
    const auto b = board();
    EXPECT_EQ(b->getShader(), &F);
    EXPECT_EQ(b->activeShader, 1);
}

TEST(Checkerboard, ParallelAndOutOfIntervalRaysMiss) {
    const auto b = board();
    TracingContext ctx;
    EXPECT_FALSE(b->intersect(Ray(Vec3(0, 1, 0), Vec3(1, 0, 0)), 0.001, FLT_MAX, ctx));
    // The board is met at t = 1, which equals tmax, and the bound is exclusive.
    EXPECT_FALSE(b->intersect(Ray(Vec3(0, 1, 0), Vec3(0, -1, 0)), 0.001, 1, ctx));
    // Parallel axes have a zero cross product, so this board has no plane to hit.
    const auto degenerate = board(Vec3(0, 0, 1), Vec3(0, 0, 2));
    EXPECT_FALSE(degenerate->intersect(Ray(Vec3(0, 1, 0), Vec3(0, -1, 0)), 0.001, FLT_MAX, ctx));
}

TEST(Checkerboard, FarHitsDoNotOverflowTheSquareIndex) {
    // Here v scales to 1e18 and u to -3e18, far outside a 32-bit int.
    const auto b = board(Vec3(0, 0, 1), Vec3(1, 0, 0), 1000000, 1000000);
    TracingContext ctx;
    EXPECT_TRUE(b->intersect(Ray(Vec3(1e12, 1, -3e12), Vec3(0, -1, 0)), 0.001, FLT_MAX, ctx));
    EXPECT_NE(ctx.shader, nullptr);
}
