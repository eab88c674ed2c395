#include "accel/WideKernels.h"

#include "simd/ScalarLanes.h"
#if RT_X86_SIMD
#include "simd/Sse2Lanes.h"
#endif

#include "accel/LaneKernels.h" // after every header it relies on

#include <cmath>
#include <cstdlib>

void TriangleBlock::set(int k, const PreparedTriangle& t) {
    for (int a = 0; a < 3; ++a) {
        n[a][k] = t.n[a];
        p0[a][k] = t.p0[a];
        e1[a][k] = t.e1[a];
        e2[a][k] = t.e2[a];
    }
}

PreparedTriangle TriangleBlock::get(int k) const {
    PreparedTriangle t;
    for (int a = 0; a < 3; ++a) {
        t.n[a] = n[a][k];
        t.p0[a] = p0[a][k];
        t.e1[a] = e1[a][k];
        t.e2[a] = e2[a][k];
    }
    // As PreparedTriangle's constructor makes them.
    t.uu = dot(t.e1, t.e1);
    t.vv = dot(t.e2, t.e2);
    t.uv = dot(t.e1, t.e2);
    t.d = t.uv * t.uv - t.uu * t.vv;
    return t;
}

BoxRay::BoxRay(const Ray& ray, double p) : pad(p) {
    for (int a = 0; a < 3; ++a) {
        origin[a] = ray.origin[a];
        inv[a] = 1.0 / ray.direction[a];
        // By the sign bit, so that -0 (an infinite negative reciprocal) meets
        // the upper plane first, as the arithmetic needs.
        const bool negative = std::signbit(inv[a]);
        nearRow[a] = negative ? 3 + a : a;
        farRow[a] = negative ? a : 3 + a;
        // lo - p - o = lo - (o + p) and hi + p - o = hi - (o - p), one
        // rounding of the origin's (which the pad's bound counts).
        nearOrigin[a] = farOrigin[a] = origin[a];
        if (pad > 0.0) {
            nearOrigin[a] = negative ? origin[a] - pad : origin[a] + pad;
            farOrigin[a] = negative ? origin[a] + pad : origin[a] - pad;
        }
    }
}

bool WideKernels::runs(SimdForm form) {
#if RT_X86_SIMD
    static const bool avx2 = __builtin_cpu_supports("avx2") && !getenv("RT_NO_AVX2");
    return form != SimdForm::Avx2 || avx2;
#else
    return form == SimdForm::Scalar;
#endif
}

SimdForm WideKernels::fastest() {
    static const SimdForm form = runs(SimdForm::Avx2)   ? SimdForm::Avx2
                                 : runs(SimdForm::Sse2) ? SimdForm::Sse2
                                                        : SimdForm::Scalar;
    return form;
}

int WideKernels::boxes(SimdForm form, const WideNode& node, const BoxRay& ray, double t0, double t1,
                       double* entry) {
    switch (form) {
    case SimdForm::Scalar:
        break;
#if RT_X86_SIMD
    case SimdForm::Sse2:
        return LaneKernels<Sse2Lanes>::boxes(node, ray, t0, t1, entry);
    case SimdForm::Avx2:
        return boxesAvx2(node, ray, t0, t1, entry);
#else
    default:
        abort(); // no such form in this build
#endif
    }
    return LaneKernels<ScalarLanes<4>>::boxes(node, ray, t0, t1, entry);
}

int WideKernels::triangles(SimdForm form, const TriangleBlock& block, const Ray& ray, double tmin,
                           double tmax, TriangleHit* hits) {
    switch (form) {
    case SimdForm::Scalar:
        break;
#if RT_X86_SIMD
    case SimdForm::Sse2:
        return LaneKernels<Sse2Lanes>::triangles(block, ray, tmin, tmax, hits);
    case SimdForm::Avx2:
        return trianglesAvx2(block, ray, tmin, tmax, hits);
#else
    default:
        abort(); // no such form in this build
#endif
    }
    return LaneKernels<ScalarLanes<4>>::triangles(block, ray, tmin, tmax, hits);
}

int WideKernels::gathered(SimdForm form, const PreparedTriangle* const* triangles, const Ray& ray,
                          double tmin, double tmax, TriangleHit* hits) {
    switch (form) {
    case SimdForm::Scalar:
        break;
#if RT_X86_SIMD
    case SimdForm::Sse2:
        return LaneKernels<Sse2Lanes>::gathered(triangles, ray, tmin, tmax, hits);
    case SimdForm::Avx2:
        return gatheredAvx2(triangles, ray, tmin, tmax, hits);
#else
    default:
        abort(); // no such form in this build
#endif
    }
    return LaneKernels<ScalarLanes<4>>::gathered(triangles, ray, tmin, tmax, hits);
}
