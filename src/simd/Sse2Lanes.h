/*
 * Carries four lanes through each operation as one register of floats or as two registers of
 * doubles, the same instruction applied to each half. Values come in through load, the widening of
 * a Float, or columns, which turns records in memory into lanes. Comparisons of Double give a
 * Mask, masks are combined bitwise, and bits or all turns the result into a number or a branch.
 * Float's load and store and Double's load need aligned memory, while Double's store and columns
 * do not.
 */
#pragma once

#include "simd/SimdForm.h"

#if !RT_X86_SIMD
#error "the SSE2 lane types are for x86-64 builds with SIMD"
#endif

#include <emmintrin.h>

/// The lane types in SSE2, which every x86-64 processor runs: four floats in
/// one register, four doubles in two. Operations as ScalarLanes<4> documents
/// them, instruction for instruction.
struct Sse2Lanes {
    static constexpr int kWidth = 4;

    /// Per lane, whether a comparison of Double lanes held: lanes 0 and 1 in
    /// `lo`, 2 and 3 in `hi`, all ones or all zeros each.
    struct Mask {
        __m128d lo, hi;

        friend Mask operator&(const Mask& a, const Mask& b) {
            return {_mm_and_pd(a.lo, b.lo), _mm_and_pd(a.hi, b.hi)};
        }
        friend Mask operator|(const Mask& a, const Mask& b) {
            return {_mm_or_pd(a.lo, b.lo), _mm_or_pd(a.hi, b.hi)};
        }
        // The instruction inverts its first operand, so b goes first: a & ~b. With bits(a) = 15
        // and bits(b) = 5 the result has bits 10.
        friend Mask andNot(const Mask& a, const Mask& b) {
            return {_mm_andnot_pd(b.lo, a.lo), _mm_andnot_pd(b.hi, a.hi)};
        }
        // Each movemask gives the two sign bits of its half as 0 to 3, and the upper half moves up
        // by two. With lanes 0 and 3 held, lo gives 1 and hi gives 2, so the result is 1 | 2 << 2
        // = 9.
        friend int bits(const Mask& m) {
            return _mm_movemask_pd(m.lo) | (_mm_movemask_pd(m.hi) << 2);
        }
        friend bool all(const Mask& m) { return bits(m) == 15; }
    };

    struct Float {
        __m128 v;

        Float() = default;
        explicit Float(__m128 x) : v(x) {}
        explicit Float(float x) : v(_mm_set1_ps(x)) {}
        /// From 16-byte aligned memory.
        static Float load(const float* p) { return Float(_mm_load_ps(p)); }
        /// To 16-byte aligned memory.
        void store(float* p) const { _mm_store_ps(p, v); }

        friend Float operator+(const Float& a, const Float& b) {
            return Float(_mm_add_ps(a.v, b.v));
        }
        friend Float operator*(const Float& a, const Float& b) {
            return Float(_mm_mul_ps(a.v, b.v));
        }
        // The operand order matters: on NaN, or on zeros of opposite sign, the instruction returns
        // b. Swapping the arguments changes those results.
        friend Float min(const Float& a, const Float& b) { return Float(_mm_min_ps(a.v, b.v)); }
        friend Float max(const Float& a, const Float& b) { return Float(_mm_max_ps(a.v, b.v)); }
    };

    struct Double {
        static constexpr int kLanes = 4;
        // Split as in Mask, lanes 0 and 1 in lo, so a comparison's lanes line up with its
        // operands'. The order of declaration counts too: the broadcast constructor copies hi from
        // lo, which must be set first.
        __m128d lo, hi;

        Double() = default;
        Double(__m128d l, __m128d h) : lo(l), hi(h) {}
        explicit Double(double x) : lo(_mm_set1_pd(x)), hi(lo) {}
        // The conversion widens just the two low floats, so movehl first brings lanes 2 and 3 down
        // for hi.
        explicit Double(const Float& f)
            : lo(_mm_cvtps_pd(f.v)), hi(_mm_cvtps_pd(_mm_movehl_ps(f.v, f.v))) {}
        /// From 16-byte aligned memory.
        static Double load(const double* p) { return {_mm_load_pd(p), _mm_load_pd(p + 2)}; }
        /// To memory of any alignment.
        void store(double* p) const {
            _mm_storeu_pd(p, lo);
            _mm_storeu_pd(p + 2, hi);
        }
        /// Four rows of four doubles (of any alignment) as four columns.
        static void columns(const double* const* rows, Double* out) {
            // Each pass reads two columns of all the rows: h = 0 fills out[0] and out[1], h = 2
            // the other two. The second pass reads rows after the first has written, so out must
            // not overlap them.
            for (int h = 0; h < 4; h += 2) {
                const __m128d r0 = _mm_loadu_pd(rows[0] + h), r1 = _mm_loadu_pd(rows[1] + h);
                const __m128d r2 = _mm_loadu_pd(rows[2] + h), r3 = _mm_loadu_pd(rows[3] + h);
                out[h] = {_mm_unpacklo_pd(r0, r1), _mm_unpacklo_pd(r2, r3)};
                out[h + 1] = {_mm_unpackhi_pd(r0, r1), _mm_unpackhi_pd(r2, r3)};
            }
        }

        friend Double operator+(const Double& a, const Double& b) {
            return {_mm_add_pd(a.lo, b.lo), _mm_add_pd(a.hi, b.hi)};
        }
        friend Double operator-(const Double& a, const Double& b) {
            return {_mm_sub_pd(a.lo, b.lo), _mm_sub_pd(a.hi, b.hi)};
        }
        friend Double operator*(const Double& a, const Double& b) {
            return {_mm_mul_pd(a.lo, b.lo), _mm_mul_pd(a.hi, b.hi)};
        }
        friend Double operator/(const Double& a, const Double& b) {
            return {_mm_div_pd(a.lo, b.lo), _mm_div_pd(a.hi, b.hi)};
        }
        // A NaN lane gives all zeros here and in the three comparisons below, so the complement of
        // a < b is not a >= b: it holds the NaN lanes as well.
        friend Mask operator<(const Double& a, const Double& b) {
            return {_mm_cmplt_pd(a.lo, b.lo), _mm_cmplt_pd(a.hi, b.hi)};
        }
        friend Mask operator<=(const Double& a, const Double& b) {
            return {_mm_cmple_pd(a.lo, b.lo), _mm_cmple_pd(a.hi, b.hi)};
        }
        friend Mask operator>(const Double& a, const Double& b) {
            return {_mm_cmpgt_pd(a.lo, b.lo), _mm_cmpgt_pd(a.hi, b.hi)};
        }
        friend Mask operator>=(const Double& a, const Double& b) {
            return {_mm_cmpge_pd(a.lo, b.lo), _mm_cmpge_pd(a.hi, b.hi)};
        }
        friend Double min(const Double& a, const Double& b) {
            return {_mm_min_pd(a.lo, b.lo), _mm_min_pd(a.hi, b.hi)};
        }
        friend Double max(const Double& a, const Double& b) {
            return {_mm_max_pd(a.lo, b.lo), _mm_max_pd(a.hi, b.hi)};
        }
        friend Double abs(const Double& a) {
            // -0.0 has the sign bit alone set, so andnot clears that bit and keeps the rest: -2.5
            // becomes 2.5, and -0.0 becomes 0.0.
            const __m128d sign = _mm_set1_pd(-0.0);
            return {_mm_andnot_pd(sign, a.lo), _mm_andnot_pd(sign, a.hi)};
        }
    };
};
