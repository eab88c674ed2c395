#pragma once

#include "geometry/Ray.h"
#include "scene/PreparedTriangle.h"

#include <cstdint>
#include <emmintrin.h>

/// One node of a four-wide hierarchy, two cache lines: the boxes of its four
/// children side by side, bounds[plane][child] with the planes lo x, y, z, hi
/// x, y, z, as floats rounded outwards, and what each child is (`child` and
/// `info`, read by WideBvh). An unused child has a box no ray enters. Rows are
/// loaded aligned; WideBvh keeps its nodes on cache lines (AlignedArray), but
/// 16 bytes is all a node needs anywhere (and all operator new gives without
/// its over-aligned path).
struct alignas(16) WideNode {
    float bounds[6][4];
    uint32_t child[4];
    uint32_t info[4];
};
static_assert(sizeof(WideNode) == 128, "two cache lines per node");

/// Four prepared triangles side by side, field by field, so that one pass of
/// the prepared test serves all four; lane k of every array is triangle k. An
/// unused lane is all zeros: its normal is zero and it rejects every ray.
struct alignas(64) TriangleBlock {
    double n[3][4];
    double p0[3][4];
    double e1[3][4];
    double e2[3][4];
    double uu[4];
    double vv[4];
    double uv[4];
    double d[4];

    void set(int lane, const PreparedTriangle& t);
    PreparedTriangle get(int lane) const;
};
static_assert(sizeof(TriangleBlock) == 512, "eight cache lines per block");

/// A ray set up once per query for the box tests: its origin, the reciprocals
/// of its direction, and per axis which plane row of a node it meets first.
struct BoxRay {
    double origin[3];
    double inv[3];
    int nearRow[3];
    int farRow[3];

    explicit BoxRay(const Ray& ray);
};

/// The four-wide tests of the hierarchy in three forms that give the same
/// answers bit for bit: plain C++ (the reference), SSE2 (two double lanes, the
/// default target) and AVX2 (four lanes, chosen at run time when the
/// processor has it). All run the very operations of the scalar tests in the
/// same order, in double precision, without fused multiply-adds.
///
/// boxes(): bit k tells whether the ray meets child k's box within [t0, t1];
/// entry[k] is where it enters (t0 if already inside). A direction component
/// of zero (either sign) gives an infinite reciprocal: the slab of that axis
/// then keeps the ray for all t when the origin lies in it and drops it
/// otherwise; a 0 * inf in between yields NaN, which max and min pass over
/// (they return their second operand then), so it excludes nothing.
///
/// triangles(): bit k tells whether the prepared test of lane k accepts the ray
/// with tmin <= t <= tmax; hits[k] then holds what it found.
class WideKernels {
public:
    /// Whether the processor runs the AVX2 forms (decided once).
    static bool avx2();

    static int boxesScalar(const WideNode& node, const BoxRay& ray, double t0, double t1,
                           double* entry);
    static int boxesSse2(const WideNode& node, const BoxRay& ray, double t0, double t1,
                         double* entry) {
        __m128d lo01 = _mm_set1_pd(t0), lo23 = lo01;
        __m128d hi01 = _mm_set1_pd(t1), hi23 = hi01;
        for (int a = 0; a < 3; ++a) {
            const __m128d o = _mm_set1_pd(ray.origin[a]);
            const __m128d inv = _mm_set1_pd(ray.inv[a]);
            const __m128 nearRow = _mm_load_ps(node.bounds[ray.nearRow[a]]);
            const __m128 farRow = _mm_load_ps(node.bounds[ray.farRow[a]]);
            const __m128d near01 = _mm_cvtps_pd(nearRow);
            const __m128d near23 = _mm_cvtps_pd(_mm_movehl_ps(nearRow, nearRow));
            const __m128d far01 = _mm_cvtps_pd(farRow);
            const __m128d far23 = _mm_cvtps_pd(_mm_movehl_ps(farRow, farRow));
            lo01 = _mm_max_pd(_mm_mul_pd(_mm_sub_pd(near01, o), inv), lo01);
            lo23 = _mm_max_pd(_mm_mul_pd(_mm_sub_pd(near23, o), inv), lo23);
            hi01 = _mm_min_pd(_mm_mul_pd(_mm_sub_pd(far01, o), inv), hi01);
            hi23 = _mm_min_pd(_mm_mul_pd(_mm_sub_pd(far23, o), inv), hi23);
        }
        _mm_storeu_pd(entry, lo01);
        _mm_storeu_pd(entry + 2, lo23);
        return _mm_movemask_pd(_mm_cmple_pd(lo01, hi01)) |
               (_mm_movemask_pd(_mm_cmple_pd(lo23, hi23)) << 2);
    }
    static int boxesAvx2(const WideNode& node, const BoxRay& ray, double t0, double t1,
                         double* entry);

    static int trianglesScalar(const TriangleBlock& block, const Ray& ray, double tmin, double tmax,
                               TriangleHit* hits);
    static int trianglesSse2(const TriangleBlock& block, const Ray& ray, double tmin, double tmax,
                             TriangleHit* hits) {
        return trianglePair(block, 0, ray, tmin, tmax, hits) |
               (trianglePair(block, 2, ray, tmin, tmax, hits) << 2);
    }
    static int trianglesAvx2(const TriangleBlock& block, const Ray& ray, double tmin, double tmax,
                             TriangleHit* hits);

private:
    /// Lanes `first` and `first` + 1 of the prepared test.
    static int trianglePair(const TriangleBlock& b, int first, const Ray& ray, double tmin,
                            double tmax, TriangleHit* hits) {
        const __m128d zero = _mm_setzero_pd();
        __m128d o[3], dir[3];
        for (int a = 0; a < 3; ++a) {
            o[a] = _mm_set1_pd(ray.origin[a]);
            dir[a] = _mm_set1_pd(ray.direction[a]);
        }
        auto lane = [first](const double* row) { return _mm_load_pd(row + first); };
        // den = n . d, summed from zero in index order as dot() does.
        __m128d den = zero;
        for (int a = 0; a < 3; ++a)
            den = _mm_add_pd(den, _mm_mul_pd(lane(b.n[a]), dir[a]));
        __m128d num = zero;
        for (int a = 0; a < 3; ++a)
            num = _mm_add_pd(num, _mm_mul_pd(lane(b.n[a]), _mm_sub_pd(lane(b.p0[a]), o[a])));
        const __m128d t = _mm_div_pd(num, den);
        __m128d wu = zero, wv = zero;
        for (int a = 0; a < 3; ++a) {
            const __m128d x = _mm_add_pd(o[a], _mm_mul_pd(t, dir[a]));
            const __m128d w = _mm_sub_pd(x, lane(b.p0[a]));
            wu = _mm_add_pd(wu, _mm_mul_pd(w, lane(b.e1[a])));
            wv = _mm_add_pd(wv, _mm_mul_pd(w, lane(b.e2[a])));
        }
        const __m128d uu = lane(b.uu), vv = lane(b.vv), uv = lane(b.uv), d = lane(b.d);
        const __m128d beta = _mm_div_pd(_mm_sub_pd(_mm_mul_pd(uv, wv), _mm_mul_pd(vv, wu)), d);
        const __m128d gamma = _mm_div_pd(_mm_sub_pd(_mm_mul_pd(uv, wu), _mm_mul_pd(uu, wv)), d);
        const __m128d absDen = _mm_andnot_pd(_mm_set1_pd(-0.0), den);
        const __m128d low = _mm_set1_pd(PreparedTriangle::kLowestWeight);
        const __m128d high = _mm_set1_pd(PreparedTriangle::kHighestWeight);
        // The scalar test's rejections, in its own terms: NaN passes the first
        // two and fails the last.
        const __m128d rejected = _mm_or_pd(
            _mm_cmplt_pd(absDen, _mm_set1_pd(PreparedTriangle::kParallel)),
            _mm_or_pd(_mm_cmplt_pd(t, _mm_set1_pd(tmin)), _mm_cmpgt_pd(t, _mm_set1_pd(tmax))));
        const __m128d accepted = _mm_and_pd(
            _mm_and_pd(_mm_cmpge_pd(beta, low), _mm_cmple_pd(beta, high)),
            _mm_and_pd(_mm_cmpge_pd(gamma, low), _mm_cmple_pd(_mm_add_pd(beta, gamma), high)));
        const int mask = _mm_movemask_pd(_mm_andnot_pd(rejected, accepted));
        if (mask) {
            alignas(16) double ts[2], bs[2], gs[2];
            _mm_store_pd(ts, t);
            _mm_store_pd(bs, beta);
            _mm_store_pd(gs, gamma);
            for (int k = 0; k < 2; ++k)
                hits[first + k] = {ts[k], bs[k], gs[k]};
        }
        return mask;
    }
};
