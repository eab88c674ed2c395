// The four-wide box and triangle tests of the hierarchy are written once over
// the lane types and compiled as plain C++, SSE2 and AVX2; every form must
// give the answers of the one-box and one-triangle formulas below to the last
// bit, on random input and on the input that trips SIMD code: zero and
// negative-zero direction components (infinite reciprocals), subnormal ones
// (reciprocals that overflow), rays in a box's plane (NaN slabs), empty
// children, NaN and infinite bounds, degenerate, huge and tiny triangles, and
// hits exactly on the interval's ends.

#include "accel/WideKernels.h"

#include "accel/AcceleratorHarness.h"
#include "accel/FloatRounding.h"

#include <bit>
#include <gtest/gtest.h>
#include <limits>
#include <string>
#include <vector>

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
        case 3: // a NaN plane, which no build makes but every form must treat alike
            node.bounds[rng.below(6)][k] = std::numeric_limits<float>::quiet_NaN();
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
    if (rng.chance(0.05)) // a reciprocal that overflows to infinity
        ray.direction[rng.below(3)] = rng.chance(0.5) ? 1e-310 : -4e-320;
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
        switch (rng.below(10)) {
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
        case 4: // edges whose products overflow (infinite and NaN fields)
            p1 = p0 + rng.unit() * 1e160;
            break;
        case 5: // edges whose products underflow (d zero or subnormal)
            p1 = p0 + rng.unit() * 1e-160;
            p2 = p0 + rng.unit() * 1e-160;
            break;
        default:
            break;
        }
        block.set(k, PreparedTriangle(p0, p1, p2));
    }
    return block;
}

/// The slab test of one child, as the kernels' contract states it.
int referenceBoxes(const WideNode& node, const BoxRay& ray, double t0, double t1, double* entry) {
    int mask = 0;
    for (int k = 0; k < 4; ++k) {
        double lo = t0, hi = t1;
        for (int a = 0; a < 3; ++a) {
            const double nearT =
                (double(node.bounds[ray.nearRow[a]][k]) - ray.origin[a]) * ray.inv[a];
            const double farT =
                (double(node.bounds[ray.farRow[a]][k]) - ray.origin[a]) * ray.inv[a];
            lo = nearT > lo ? nearT : lo;
            hi = farT < hi ? farT : hi;
        }
        entry[k] = lo;
        if (lo <= hi)
            mask |= 1 << k;
    }
    return mask;
}

/// The triangle test of one triangle in plain vector arithmetic: the formula
/// every form must reproduce, operation for operation.
bool referenceHit(const PreparedTriangle& p, const Ray& ray, double tmin, double tmax,
                  TriangleHit& out) {
    const double den = dot(p.n, ray.direction);
    if (std::fabs(den) < PreparedTriangle::kParallel)
        return false;
    const double t = dot(p.n, p.p0 - ray.origin) / den;
    if (t < tmin || t > tmax)
        return false;
    const Vec3 w = ray.origin + t * ray.direction - p.p0;
    const double wu = dot(w, p.e1), wv = dot(w, p.e2);
    const double beta = (p.uv * wv - p.vv * wu) / p.d;
    const double gamma = (p.uv * wu - p.uu * wv) / p.d;
    if (!(beta >= PreparedTriangle::kLowestWeight && beta <= PreparedTriangle::kHighestWeight &&
          gamma >= PreparedTriangle::kLowestWeight &&
          beta + gamma <= PreparedTriangle::kHighestWeight))
        return false;
    out = {t, beta, gamma};
    return true;
}

int referenceTriangles(const TriangleBlock& block, const Ray& ray, double tmin, double tmax,
                       TriangleHit* hits) {
    int mask = 0;
    for (int k = 0; k < 4; ++k)
        if (referenceHit(block.get(k), ray, tmin, tmax, hits[k]))
            mask |= 1 << k;
    return mask;
}

/// The forms this build and processor run (the plain one always).
std::vector<SimdForm> formsHere() {
    std::vector<SimdForm> forms;
    for (SimdForm f : kSimdForms)
        if (WideKernels::runs(f))
            forms.push_back(f);
    return forms;
}

bool sameHit(const TriangleHit& a, const TriangleHit& b) {
    return sameBits(a.t, b.t) && sameBits(a.beta, b.beta) && sameBits(a.gamma, b.gamma);
}

} // namespace

TEST(WideKernels, ThePlainFormRunsEverywhereAndTheFastestRuns) {
    EXPECT_TRUE(WideKernels::runs(SimdForm::Scalar));
    EXPECT_TRUE(WideKernels::runs(WideKernels::fastest()));
    for (SimdForm f : kSimdForms) {
        if (WideKernels::runs(f)) {
            EXPECT_GE(int(WideKernels::fastest()), int(f)) << simdFormName(f);
        }
    }
#if RT_X86_SIMD
    EXPECT_TRUE(WideKernels::runs(SimdForm::Sse2)) << "every x86-64 processor has SSE2";
#else
    EXPECT_EQ(WideKernels::fastest(), SimdForm::Scalar);
#endif
}

TEST(WideKernels, BoxTestsAgreeBitForBitInEveryForm) {
    const std::vector<SimdForm> forms = formsHere();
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
        double want[4];
        const int wanted = referenceBoxes(node, boxRay, t0, t1, want);
        met += std::popcount(unsigned(wanted));
        for (SimdForm form : forms) {
            double got[4];
            ASSERT_EQ(WideKernels::boxes(form, node, boxRay, t0, t1, got), wanted)
                << simdFormName(form) << ", ray " << hex(ray.origin) << " + t "
                << hex(ray.direction);
            ASSERT_TRUE(sameEntries(got, want, wanted))
                << simdFormName(form) << ": " << entries(got) << " vs " << entries(want);
        }
    }
    EXPECT_GT(met, 50000) << "too few boxes met to tell";
}

TEST(WideKernels, TriangleTestsAgreeBitForBitInEveryFormAndWithTheOneTriangleTest) {
    const std::vector<SimdForm> forms = formsHere();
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
        const int first = referenceTriangles(block, ray, tmin, tmax, exact);
        if (first && rng.chance(0.5)) {
            // The interval ending or starting exactly at a hit: inclusive bounds.
            const int k = std::countr_zero(unsigned(first));
            (rng.chance(0.5) ? tmax : tmin) = exact[k].t;
        }
        const int wanted = referenceTriangles(block, ray, tmin, tmax, exact);
        hits += std::popcount(unsigned(wanted));
        auto report = [&](const std::string& form) {
            return form + ", ray " + hex(ray.origin) + " + t " + hex(ray.direction) + ", t in [" +
                   hex(tmin) + ", " + hex(tmax) + "]";
        };
        for (int k = 0; k < 4; ++k) {
            TriangleHit one{};
            const bool hit = block.get(k).hit(ray, tmin, tmax, one);
            ASSERT_EQ(hit, bool(wanted >> k & 1)) << report("one triangle") << ", lane " << k;
            ASSERT_TRUE(!hit || sameHit(one, exact[k]))
                << report("one triangle") << ": t " << hex(one.t) << " vs " << hex(exact[k].t);
        }
        // The same four gathered from wherever they lie, in an order of their own.
        const int order = int(rng.below(4));
        PreparedTriangle apart[4];
        const PreparedTriangle* lanes[4];
        for (int k = 0; k < 4; ++k) {
            apart[k] = block.get((k + order) % 4);
            lanes[k] = &apart[k];
        }
        for (SimdForm form : forms) {
            TriangleHit got[4]{};
            ASSERT_EQ(WideKernels::triangles(form, block, ray, tmin, tmax, got), wanted)
                << report(simdFormName(form));
            for (int k = 0; k < 4; ++k)
                ASSERT_TRUE(!(wanted >> k & 1) || sameHit(got[k], exact[k]))
                    << report(simdFormName(form)) << ", lane " << k << ": t " << hex(got[k].t)
                    << " vs " << hex(exact[k].t);
            TriangleHit gathered[4]{};
            const int mask = WideKernels::gathered(form, lanes, ray, tmin, tmax, gathered);
            for (int k = 0; k < 4; ++k) {
                const int from = (k + order) % 4;
                ASSERT_EQ(bool(mask >> k & 1), bool(wanted >> from & 1))
                    << report(std::string(simdFormName(form)) + " gathered") << ", lane " << k;
                ASSERT_TRUE(!(mask >> k & 1) || sameHit(gathered[k], exact[from]))
                    << report(std::string(simdFormName(form)) + " gathered") << ", lane " << k
                    << ": t " << hex(gathered[k].t) << " vs " << hex(exact[from].t);
            }
        }
    }
    EXPECT_GT(hits, 10000) << "too few hits to tell";
}
