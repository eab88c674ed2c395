#pragma once

#include <cmath>

#ifdef __SSE2__
#include <emmintrin.h>
#endif

#include "accel/Bvh.h"
#include "geometry/Ray.h"

/// A ray set up for conservative slab tests against node boxes.
///
/// Every box is widened by `pad` = factor * (|origin.x| + |origin.y| +
/// |origin.z|), the part of the rounding slop that depends on the ray, by moving
/// the origin instead of the planes: the near plane is tested from an origin
/// shifted towards it, the far plane from one shifted away. That also absorbs
/// the rounding of the slab arithmetic itself, so a surface whose hit lies in
/// its padded box is never culled.
///
/// A direction component of zero (either sign) gives an infinite reciprocal: the
/// slab of that axis then keeps the ray for all t when the origin lies in it and
/// drops it otherwise; a 0 * inf in between yields NaN, which the comparisons
/// ignore. Rays the index cannot reason about (a coordinate that is not finite,
/// a component so small that its reciprocal overflows, a zero direction) are
/// not `usable` and go to the plain loop.
class TraversalRay {
public:
    TraversalRay(const Ray& ray, double padFactor) {
        const Vec3& o = ray.origin;
        const Vec3& d = ray.direction;
        usable = true;
        bool moving = false;
        for (int a = 0; a < 3; ++a)
            if (!std::isfinite(o[a]) || !std::isfinite(d[a]))
                usable = false;
        const double pad = padFactor * (std::fabs(o[0]) + std::fabs(o[1]) + std::fabs(o[2]));
        for (int a = 0; a < 3; ++a) {
            inv[a] = 1.0 / d[a];
            if (d[a] != 0.0) {
                moving = true;
                if (!std::isfinite(inv[a]))
                    usable = false;
            }
            if (std::signbit(inv[a])) {
                nearPlane[a] = 3 + a;
                farPlane[a] = a;
                nearOrigin[a] = o[a] - pad;
                farOrigin[a] = o[a] + pad;
            } else {
                nearPlane[a] = a;
                farPlane[a] = 3 + a;
                nearOrigin[a] = o[a] + pad;
                farOrigin[a] = o[a] - pad;
            }
        }
        if (!moving || !std::isfinite(pad))
            usable = false;
#ifdef __SSE2__
        for (int a = 0; a < 3; ++a) {
            inv2_[a] = _mm_set1_pd(inv[a]);
            nearOrigin2_[a] = _mm_set1_pd(nearOrigin[a]);
            farOrigin2_[a] = _mm_set1_pd(farOrigin[a]);
            nearRow_[a] = nearPlane[a] * int(2 * sizeof(float));
            farRow_[a] = farPlane[a] * int(2 * sizeof(float));
        }
#endif
    }

    /// Whether the ray meets the box (lo x, y, z, hi x, y, z) within [t0, t1];
    /// `entry` then holds the parameter where it enters (t0 if already inside).
    template <class Scalar>
    bool enters(const Scalar* bounds, double t0, double t1, double& entry) const {
        for (int a = 0; a < 3; ++a) {
            const double nearT = (double(bounds[nearPlane[a]]) - nearOrigin[a]) * inv[a];
            const double farT = (double(bounds[farPlane[a]]) - farOrigin[a]) * inv[a];
            t0 = nearT > t0 ? nearT : t0;
            t1 = farT < t1 ? farT : t1;
        }
        entry = t0;
        return t0 <= t1;
    }
    bool enters(const BvhNode& node, double t0, double t1, double& entry) const {
        return enters(node.bounds, t0, t1, entry);
    }

    /// enters() for two boxes at once, stored side by side as bounds[plane][box];
    /// bit k of the result tells whether box k is met, entry[k] where.
    int entersPair(const float (*bounds)[2], double t0, double t1, double* entry) const {
#ifdef __SSE2__
        // Both boxes in one pair of double lanes; the same operations as
        // enters(), and max/min return their second operand when the first is
        // NaN, so a NaN slab excludes nothing here either.
        const char* rows = reinterpret_cast<const char*>(bounds);
        __m128d lo = _mm_set1_pd(t0), hi = _mm_set1_pd(t1);
        lo = _mm_max_pd(slab(rows, nearRow_[0], nearOrigin2_[0], inv2_[0]), lo);
        hi = _mm_min_pd(slab(rows, farRow_[0], farOrigin2_[0], inv2_[0]), hi);
        lo = _mm_max_pd(slab(rows, nearRow_[1], nearOrigin2_[1], inv2_[1]), lo);
        hi = _mm_min_pd(slab(rows, farRow_[1], farOrigin2_[1], inv2_[1]), hi);
        lo = _mm_max_pd(slab(rows, nearRow_[2], nearOrigin2_[2], inv2_[2]), lo);
        hi = _mm_min_pd(slab(rows, farRow_[2], farOrigin2_[2], inv2_[2]), hi);
        _mm_storeu_pd(entry, lo);
        return _mm_movemask_pd(_mm_cmple_pd(lo, hi));
#else
        int mask = 0;
        for (int k = 0; k < 2; ++k) {
            const double box[6] = {bounds[0][k], bounds[1][k], bounds[2][k],
                                   bounds[3][k], bounds[4][k], bounds[5][k]};
            if (enters(box, t0, t1, entry[k]))
                mask |= 1 << k;
        }
        return mask;
#endif
    }

    bool usable;

private:
#ifdef __SSE2__
    /// (plane - origin) * inv for the row of two floats at byte `offset`.
    static __m128d slab(const char* rows, int offset, __m128d origin, __m128d inv) {
        const __m128d plane = _mm_cvtps_pd(
            _mm_castsi128_ps(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(rows + offset))));
        return _mm_mul_pd(_mm_sub_pd(plane, origin), inv);
    }

    __m128d inv2_[3];
    __m128d nearOrigin2_[3];
    __m128d farOrigin2_[3];
    int nearRow_[3]; ///< byte offsets of the plane rows in a packed node
    int farRow_[3];
#endif
    double inv[3];
    double nearOrigin[3];
    double farOrigin[3];
    int nearPlane[3];
    int farPlane[3];
};
