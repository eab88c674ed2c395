// The four-wide box and triangle tests of the hierarchy exist as plain C++,
// SSE2 and AVX2; all three must give the same answers to the last bit, on
// random input and on the input that trips SIMD code: zero and negative-zero
// direction components (infinite reciprocals), rays in a box's plane (NaN
// slabs), empty children, NaN and infinite bounds, degenerate triangles and
// hits exactly on the interval's ends.

#include "accel/WideKernels.h"

#include "accel/AcceleratorHarness.h"
#include "accel/FloatRounding.h"

#include <gtest/gtest.h>

using namespace accel_check;

namespace {

/// A node of four random boxes around the origin, some of them adversarial.
WideNode randomNode(Rng& rng) {
    WideNode node{};
    for (int k = 0; k < 4; ++k) {
        const Vec3 c = rng.inCube(4);
        const Vec3 h(rng.logRange(1e-3, 3), rng.logRange(1e-3, 3), rng.logRange(1e-3, 3));
        for (int a = 0; a < 3; ++a) {
            node.bounds[a][k] = floatBelow(c[a] - h[a]);
            node.bounds[3 + a][k] = floatAbove(c[a] + h[a]);
        }
        switch (rng.below(8)) {
        case 0: // an unused child
            for (int a = 0; a < 3; ++a) {
                node.bounds[a][k] = kFloatInfinity;
                node.bounds[3 + a][k] = -kFloatInfinity;
            }
            break;
        case 1: // flat on an integer plane, where axis-parallel rays run
            node.bounds[rng.below(3)][k] = node.bounds[3 + rng.below(3)][k] = 1.0f;
            break;
        case 2: // reaching to infinity
            node.bounds[3 + rng.below(3)][k] = kFloatInfinity;
            break;
        default:
            break;
        }
    }
    return node;
}

/// A ray, often along or in the planes where the boxes above lie.
Ray randomRay(Rng& rng) {
    Ray ray(rng.inCube(6), rng.direction());
    if (rng.chance(0.2))
        ray.origin[rng.below(3)] = 1.0; // in a box's face plane
    if (rng.chance(0.1))
        ray.origin[rng.below(3)] = std::round(ray.origin[rng.below(3)]);
    return ray;
}

std::string entries(const double* e) {
    return hex(e[0]) + " " + hex(e[1]) + " " + hex(e[2]) + " " + hex(e[3]);
}

bool sameEntries(const double* a, const double* b, int mask) {
    // Where a child is met its entry orders the walk; elsewhere it is unused.
    for (int k = 0; k < 4; ++k)
        if ((mask >> k & 1) && !sameBits(a[k], b[k]))
            return false;
    return true;
}

/// A block of four triangles, some degenerate, some of them very thin, one
/// sometimes unused (all zeros).
TriangleBlock randomBlock(Rng& rng) {
    TriangleBlock block{};
    for (int k = 0; k < 4; ++k) {
        Vec3 p0 = rng.inCube(3);
        Vec3 p1 = p0 + rng.unit() * rng.logRange(0.01, 3),
             p2 = p0 + rng.unit() * rng.logRange(0.01, 3);
        switch (rng.below(8)) {
        case 0:
            continue; // unused lane
        case 1:
            p2 = p0 + 2.0 * (p1 - p0); // collinear: zero normal
            break;
        case 2:
            p2 = p1 + rng.unit() * 1e-9; // a sliver
            break;
        case 3: // in an integer plane, as the rays below like to run
            p1[1] = p2[1] = p0[1] = 1.0;
            break;
        default:
            break;
        }
        block.set(k, PreparedTriangle(p0, p1, p2));
    }
    return block;
}

} // namespace

TEST(WideKernels, BoxTestsAgreeBitForBitInEveryForm) {
    Rng rng(17);
    int met = 0;
    for (int i = 0; i < 200000; ++i) {
        const WideNode node = randomNode(rng);
        Ray ray = randomRay(rng);
        if (rng.chance(0.6)) {
            // Aimed at a child's centre, keeping the axes the direction left out.
            const int k = rng.below(4);
            for (int a = 0; a < 3; ++a)
                if (ray.direction[a] != 0.0)
                    ray.direction[a] =
                        0.5 * (double(node.bounds[a][k]) + double(node.bounds[3 + a][k])) -
                        ray.origin[a];
        }
        const BoxRay boxRay(ray);
        double t0 = rng.chance(0.3) ? -kInfinity : rng.range(-2, 2);
        double t1 = rng.chance(0.3) ? kInfinity : t0 + rng.logRange(1e-3, 100);
        if (rng.chance(0.05))
            t1 = t0; // an empty interval of one point
        double scalar[4], sse2[4], avx2[4];
        const int want = WideKernels::boxesScalar(node, boxRay, t0, t1, scalar);
        const int got = WideKernels::boxesSse2(node, boxRay, t0, t1, sse2);
        met += __builtin_popcount(unsigned(want));
        ASSERT_EQ(got, want) << "SSE2, ray " << hex(ray.origin) << " + t " << hex(ray.direction);
        ASSERT_TRUE(sameEntries(sse2, scalar, want)) << entries(sse2) << " vs " << entries(scalar);
        if (WideKernels::avx2()) {
            ASSERT_EQ(WideKernels::boxesAvx2(node, boxRay, t0, t1, avx2), want)
                << "AVX2, ray " << hex(ray.origin) << " + t " << hex(ray.direction);
            ASSERT_TRUE(sameEntries(avx2, scalar, want))
                << entries(avx2) << " vs " << entries(scalar);
        }
    }
    EXPECT_GT(met, 50000) << "too few boxes met to tell";
}

TEST(WideKernels, TriangleTestsAgreeBitForBitWithThePreparedTest) {
    Rng rng(23);
    int hits = 0;
    for (int i = 0; i < 100000; ++i) {
        const TriangleBlock block = randomBlock(rng);
        Ray ray = randomRay(rng);
        if (rng.chance(0.5)) {
            // Aimed at a lane's triangle, near its corners and edges.
            const PreparedTriangle t = block.get(rng.below(4));
            const Vec3 target = t.p0 + rng.range(-0.01, 1.01) * t.e1 + rng.range(-0.01, 0.5) * t.e2;
            ray.direction = (target - ray.origin) * rng.logRange(0.1, 10);
        }
        double tmin = rng.chance(0.5) ? 0.001 : -rng.logRange(1e-3, 10);
        double tmax = rng.chance(0.5) ? kInfinity : rng.logRange(1e-3, 100);
        TriangleHit exact[4];
        const int want = WideKernels::trianglesScalar(block, ray, tmin, tmax, exact);
        if (want && rng.chance(0.5)) {
            // The interval ending or starting exactly at a hit: inclusive bounds.
            const int k = std::countr_zero(unsigned(want));
            (rng.chance(0.5) ? tmax : tmin) = exact[k].t;
        }
        const int wanted = WideKernels::trianglesScalar(block, ray, tmin, tmax, exact);
        hits += __builtin_popcount(unsigned(wanted));
        auto check = [&](int got, const TriangleHit* h, const char* form) {
            ASSERT_EQ(got, wanted)
                << form << ", ray " << hex(ray.origin) << " + t " << hex(ray.direction)
                << ", t in [" << hex(tmin) << ", " << hex(tmax) << "]";
            for (int k = 0; k < 4; ++k) {
                if (!(wanted >> k & 1))
                    continue;
                ASSERT_TRUE(sameBits(h[k].t, exact[k].t) && sameBits(h[k].beta, exact[k].beta) &&
                            sameBits(h[k].gamma, exact[k].gamma))
                    << form << ", lane " << k << ": t " << hex(h[k].t) << " vs " << hex(exact[k].t);
            }
        };
        TriangleHit sse2[4], avx2[4];
        check(WideKernels::trianglesSse2(block, ray, tmin, tmax, sse2), sse2, "SSE2");
        if (WideKernels::avx2())
            check(WideKernels::trianglesAvx2(block, ray, tmin, tmax, avx2), avx2, "AVX2");
    }
    EXPECT_GT(hits, 10000) << "too few hits to tell";
}
