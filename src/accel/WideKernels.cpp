/*
 * Packs prepared triangles into four-lane blocks and unpacks them, sets up a ray's reciprocals and
 * plane order for the box tests, and decides whether the AVX2 forms may run. The scalar tests take
 * one lane at a time, the triangle test by unpacking the lane and calling the prepared triangle's
 * own hit.
 */
#include "accel/WideKernels.h"

#include <cmath>
#include <cstdlib>

void TriangleBlock::set(int k, const PreparedTriangle& t) {
    for (int a = 0; a < 3; ++a) {
        n[a][k] = t.n[a];
        p0[a][k] = t.p0[a];
        e1[a][k] = t.e1[a];
        e2[a][k] = t.e2[a];
    }
    uu[k] = t.uu;
    vv[k] = t.vv;
    uv[k] = t.uv;
    d[k] = t.d;
}

PreparedTriangle TriangleBlock::get(int k) const {
    PreparedTriangle t;
    for (int a = 0; a < 3; ++a) {
        t.n[a] = n[a][k];
        t.p0[a] = p0[a][k];
        t.e1[a] = e1[a][k];
        t.e2[a] = e2[a][k];
    }
    t.uu = uu[k];
    t.vv = vv[k];
    t.uv = uv[k];
    t.d = d[k];
    return t;
}

BoxRay::BoxRay(const Ray& ray) {
    for (int a = 0; a < 3; ++a) {
        origin[a] = ray.origin[a];
        inv[a] = 1.0 / ray.direction[a];
        // By the sign bit, so that -0 (an infinite negative reciprocal) meets
        // the upper plane first, as the arithmetic needs.
        const bool negative = std::signbit(inv[a]);
        // A direction of -2 on axis 1 gives inv -0.5, so nearRow is 4 (hi y) and farRow is 1 (lo
        // y).
        nearRow[a] = negative ? 3 + a : a;
        farRow[a] = negative ? a : 3 + a;
    }
}

bool WideKernels::avx2() {
    // The environment is read on the first call only; RT_NO_AVX2 set to any value, even an empty
    // one, turns AVX2 off.
    static const bool available = __builtin_cpu_supports("avx2") && !getenv("RT_NO_AVX2");
    return available;
}

int WideKernels::boxesScalar(const WideNode& node, const BoxRay& ray, double t0, double t1,
                             double* entry) {
    int mask = 0;
    for (int k = 0; k < 4; ++k) {
        double lo = t0, hi = t1;
        for (int a = 0; a < 3; ++a) {
            const double nearT =
                (double(node.bounds[ray.nearRow[a]][k]) - ray.origin[a]) * ray.inv[a];
            const double farT =
                (double(node.bounds[ray.farRow[a]][k]) - ray.origin[a]) * ray.inv[a];
            // A NaN compares false and leaves the bound as it was, matching the vector max and
            // min.
            lo = nearT > lo ? nearT : lo;
            hi = farT < hi ? farT : hi;
        }
        entry[k] = lo;
        if (lo <= hi)
            mask |= 1 << k;
    }
    return mask;
}

int WideKernels::trianglesScalar(const TriangleBlock& block, const Ray& ray, double tmin,
                                 double tmax, TriangleHit* hits) {
    int mask = 0;
    for (int k = 0; k < 4; ++k)
        if (block.get(k).hit(ray, tmin, tmax, hits[k]))
            mask |= 1 << k;
    return mask;
}
