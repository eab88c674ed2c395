// The AVX2 forms of the four-wide tests and of the hierarchy's walk built on
// them, compiled for that target alone and called only when the processor
// has it (WideKernels::avx2). The same operations as the SSE2 forms, four
// lanes at a time; the target has no fused multiply-add, and the build
// contracts nothing (-ffp-contract=off).

#include "accel/HitSearch.h"
#include "accel/PreparedScene.h"
#include "accel/WideBvh.h"
#include "accel/WideKernels.h"

#include <bit>
#include <immintrin.h>

// Everything from here to the pop is compiled for AVX2 (clang spells the
// region its own way; the fuzzing build uses it).
#if defined(__clang__)
#pragma clang attribute push(__attribute__((target("avx2"))), apply_to = function)
#else
#pragma GCC push_options
#pragma GCC target("avx2")
#endif

namespace {

// Narrows one interval per child, axis by axis, in four double lanes. With origin 0, inv 0.5 and
// planes 2 and 6, an axis gives 1 and 3: from [0, 10] the child is met with entry 1, while from
// [0, 0.5] lo 1 exceeds hi 0.5 and it is missed.
inline int boxes4(const WideNode& node, const BoxRay& ray, double t0, double t1, double* entry) {
    __m256d lo = _mm256_set1_pd(t0), hi = _mm256_set1_pd(t1);
    for (int a = 0; a < 3; ++a) {
        const __m256d o = _mm256_set1_pd(ray.origin[a]);
        const __m256d inv = _mm256_set1_pd(ray.inv[a]);
        // Each row is 16 bytes, so the node's 16-byte alignment is enough for the aligned load.
        // Widening float to double is exact and adds no rounding to the planes.
        const __m256d nearPlane = _mm256_cvtps_pd(_mm_load_ps(node.bounds[ray.nearRow[a]]));
        const __m256d farPlane = _mm256_cvtps_pd(_mm_load_ps(node.bounds[ray.farRow[a]]));
        // The running bound must stay the second operand: these instructions return it when either
        // operand is NaN. Swapped, a NaN would enter lo, persist through the later axes and fail
        // the final comparison, dropping the child.
        lo = _mm256_max_pd(_mm256_mul_pd(_mm256_sub_pd(nearPlane, o), inv), lo);
        hi = _mm256_min_pd(_mm256_mul_pd(_mm256_sub_pd(farPlane, o), inv), hi);
    }
    // Written for all four lanes; only those with their mask bit set hold a real entry.
    _mm256_storeu_pd(entry, lo);
    return _mm256_movemask_pd(_mm256_cmp_pd(lo, hi, _CMP_LE_OQ));
}

inline int triangles4(const TriangleBlock& b, const Ray& ray, double tmin, double tmax,
                      TriangleHit* hits) {
    const __m256d zero = _mm256_setzero_pd();
    __m256d o[3], dir[3];
    for (int a = 0; a < 3; ++a) {
        o[a] = _mm256_set1_pd(ray.origin[a]);
        dir[a] = _mm256_set1_pd(ray.direction[a]);
    }
    // The sums start from zero and run in axis order because another order could round differently
    // and break agreement with the other forms. The aligned loads rely on the block's 64-byte
    // alignment, each row being 32 bytes.
    __m256d den = zero;
    for (int a = 0; a < 3; ++a)
        den = _mm256_add_pd(den, _mm256_mul_pd(_mm256_load_pd(b.n[a]), dir[a]));
    __m256d num = zero;
    for (int a = 0; a < 3; ++a)
        num = _mm256_add_pd(num, _mm256_mul_pd(_mm256_load_pd(b.n[a]),
                                               _mm256_sub_pd(_mm256_load_pd(b.p0[a]), o[a])));
    // A zero den is not branched on: the lane carries an infinity or NaN onward and is masked out
    // at the end, leaving its neighbours undisturbed.
    const __m256d t = _mm256_div_pd(num, den);
    __m256d wu = zero, wv = zero;
    for (int a = 0; a < 3; ++a) {
        const __m256d x = _mm256_add_pd(o[a], _mm256_mul_pd(t, dir[a]));
        const __m256d w = _mm256_sub_pd(x, _mm256_load_pd(b.p0[a]));
        wu = _mm256_add_pd(wu, _mm256_mul_pd(w, _mm256_load_pd(b.e1[a])));
        wv = _mm256_add_pd(wv, _mm256_mul_pd(w, _mm256_load_pd(b.e2[a])));
    }
    const __m256d uu = _mm256_load_pd(b.uu), vv = _mm256_load_pd(b.vv);
    const __m256d uv = _mm256_load_pd(b.uv), d = _mm256_load_pd(b.d);
    // Solves for the weights of the two edges from the projections wu and wv. With uu = vv = 1, uv
    // = 0, d = -1, wu = 0.25 and wv = 0.5, beta is 0.25 and gamma 0.5.
    const __m256d beta =
        _mm256_div_pd(_mm256_sub_pd(_mm256_mul_pd(uv, wv), _mm256_mul_pd(vv, wu)), d);
    const __m256d gamma =
        _mm256_div_pd(_mm256_sub_pd(_mm256_mul_pd(uv, wu), _mm256_mul_pd(uu, wv)), d);
    // -0.0 has only its sign bit set, so clearing that bit gives the absolute value.
    const __m256d absDen = _mm256_andnot_pd(_mm256_set1_pd(-0.0), den);
    const __m256d low = _mm256_set1_pd(PreparedTriangle::kLowestWeight);
    const __m256d high = _mm256_set1_pd(PreparedTriangle::kHighestWeight);
    // The strict comparisons keep a hit exactly at tmin or tmax. A NaN t is not rejected here, but
    // it makes beta and gamma NaN, which the ordered comparisons below refuse.
    const __m256d rejected =
        _mm256_or_pd(_mm256_cmp_pd(absDen, _mm256_set1_pd(PreparedTriangle::kParallel), _CMP_LT_OQ),
                     _mm256_or_pd(_mm256_cmp_pd(t, _mm256_set1_pd(tmin), _CMP_LT_OQ),
                                  _mm256_cmp_pd(t, _mm256_set1_pd(tmax), _CMP_GT_OQ)));
    const __m256d accepted = _mm256_and_pd(
        _mm256_and_pd(_mm256_cmp_pd(beta, low, _CMP_GE_OQ), _mm256_cmp_pd(beta, high, _CMP_LE_OQ)),
        _mm256_and_pd(_mm256_cmp_pd(gamma, low, _CMP_GE_OQ),
                      _mm256_cmp_pd(_mm256_add_pd(beta, gamma), high, _CMP_LE_OQ)));
    // andnot complements its first operand, so a lane survives only if accepted and not rejected.
    const int mask = _mm256_movemask_pd(_mm256_andnot_pd(rejected, accepted));
    // Once any lane hits, all four entries of hits are written, including those of refused lanes,
    // so callers must go by the mask. With no hit the array is left untouched.
    if (mask) {
        alignas(32) double ts[4], bs[4], gs[4];
        _mm256_store_pd(ts, t);
        _mm256_store_pd(bs, beta);
        _mm256_store_pd(gs, gamma);
        for (int k = 0; k < 4; ++k)
            hits[k] = {ts[k], bs[k], gs[k]};
    }
    return mask;
}

} // namespace

// The walk, with the tests above inlined into it, in this file's own copy
// (anonymous namespace), reached through walkWideAvx2, an ordinary function.
#include "accel/WideBvhWalk.h"

namespace {
// Hands walkWide the local inline functions rather than the out-of-line WideKernels members, so
// the tests can inline into the loop.
struct Avx2Kernels {
    static int boxes(const WideNode& node, const BoxRay& ray, double t0, double t1, double* entry) {
        return boxes4(node, ray, t0, t1, entry);
    }
    static int triangles(const TriangleBlock& block, const Ray& ray, double tmin, double tmax,
                         TriangleHit* hits) {
        return triangles4(block, ray, tmin, tmax, hits);
    }
};

template <class Search> void walkAvx2(const WideBvh& bvh, const Ray& ray, Search& search) {
    walkWide<Avx2Kernels>(bvh, ray, search);
}
} // namespace

int WideKernels::boxesAvx2(const WideNode& node, const BoxRay& ray, double t0, double t1,
                           double* entry) {
    return boxes4(node, ray, t0, t1, entry);
}

int WideKernels::trianglesAvx2(const TriangleBlock& block, const Ray& ray, double tmin, double tmax,
                               TriangleHit* hits) {
    return triangles4(block, ray, tmin, tmax, hits);
}
#if defined(__clang__)
#pragma clang attribute pop
#else
#pragma GCC pop_options
#endif

// Defined after the target region ends, so it only forwards; the loop itself stays in the code
// built for AVX2.
template <class Search> void walkWideAvx2(const WideBvh& bvh, const Ray& ray, Search& search) {
    walkAvx2(bvh, ray, search);
}

// The template's body is visible in this source file alone, so each search type used with it needs
// an instantiation here or the program will not link.
template void walkWideAvx2(const WideBvh&, const Ray&, NearestHit<false>&);
template void walkWideAvx2(const WideBvh&, const Ray&, NearestHit<true>&);
template void walkWideAvx2(const WideBvh&, const Ray&, AnyHit<false>&);
template void walkWideAvx2(const WideBvh&, const Ray&, AnyHit<true>&);
