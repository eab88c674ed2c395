#pragma once

#include "simd/SimdForm.h"

#if !RT_X86_SIMD
#error "the AVX2 lane types are for x86-64 builds with SIMD"
#endif

#include <immintrin.h>

// Code between these two is compiled for AVX2, whatever the build's target, and
// must run only where the processor has it (WideKernels::runs). Nothing that
// other files also define may lie between them (an inline function or a
// template instantiated elsewhere too): the linker would keep either copy.
// Clang spells the region its own way (the fuzzing build uses it). No fused
// multiply-adds: the build contracts nothing (-ffp-contract=off).
#if defined(__clang__)
#define RT_BEGIN_AVX2                                                                              \
    _Pragma("clang attribute push(__attribute__((target(\"avx2\"))), apply_to = function)")
#define RT_END_AVX2 _Pragma("clang attribute pop")
#else
#define RT_BEGIN_AVX2 _Pragma("GCC push_options") _Pragma("GCC target(\"avx2\")")
#define RT_END_AVX2 _Pragma("GCC pop_options")
#endif

// GCC leaves friends defined in a class out of the region: they name the
// target themselves.
#define RT_AVX2_TARGET [[gnu::target("avx2")]]

RT_BEGIN_AVX2

/// The lane types in AVX2: four floats in a half register, four doubles in a
/// whole one. Operations as ScalarLanes<4> documents them, instruction for
/// instruction. Types of their own, so that nothing compiled here is shared
/// with code for other processors.
struct Avx2Lanes {
    static constexpr int kWidth = 4;

    /// Per lane, whether a comparison of Double lanes held: all ones or all zeros.
    struct Mask {
        __m256d v;

        RT_AVX2_TARGET friend Mask operator&(const Mask& a, const Mask& b) {
            return {_mm256_and_pd(a.v, b.v)};
        }
        RT_AVX2_TARGET friend Mask operator|(const Mask& a, const Mask& b) {
            return {_mm256_or_pd(a.v, b.v)};
        }
        RT_AVX2_TARGET friend Mask andNot(const Mask& a, const Mask& b) {
            return {_mm256_andnot_pd(b.v, a.v)};
        }
        RT_AVX2_TARGET friend int bits(const Mask& m) { return _mm256_movemask_pd(m.v); }
        RT_AVX2_TARGET friend bool all(const Mask& m) { return bits(m) == 15; }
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

        RT_AVX2_TARGET friend Float operator+(const Float& a, const Float& b) {
            return Float(_mm_add_ps(a.v, b.v));
        }
        RT_AVX2_TARGET friend Float operator*(const Float& a, const Float& b) {
            return Float(_mm_mul_ps(a.v, b.v));
        }
        RT_AVX2_TARGET friend Float min(const Float& a, const Float& b) {
            return Float(_mm_min_ps(a.v, b.v));
        }
        RT_AVX2_TARGET friend Float max(const Float& a, const Float& b) {
            return Float(_mm_max_ps(a.v, b.v));
        }
    };

    struct Double {
        static constexpr int kLanes = 4;
        __m256d v;

        Double() = default;
        explicit Double(__m256d x) : v(x) {}
        explicit Double(double x) : v(_mm256_set1_pd(x)) {}
        explicit Double(const Float& f) : v(_mm256_cvtps_pd(f.v)) {}
        /// From 32-byte aligned memory.
        static Double load(const double* p) { return Double(_mm256_load_pd(p)); }
        /// To memory of any alignment.
        void store(double* p) const { _mm256_storeu_pd(p, v); }
        /// Four rows of four doubles (of any alignment) as four columns.
        static void columns(const double* const* rows, Double* out) {
            const __m256d r0 = _mm256_loadu_pd(rows[0]), r1 = _mm256_loadu_pd(rows[1]);
            const __m256d r2 = _mm256_loadu_pd(rows[2]), r3 = _mm256_loadu_pd(rows[3]);
            // Pairs of rows interleaved within each half, then the halves joined.
            const __m256d lo01 = _mm256_unpacklo_pd(r0, r1), hi01 = _mm256_unpackhi_pd(r0, r1);
            const __m256d lo23 = _mm256_unpacklo_pd(r2, r3), hi23 = _mm256_unpackhi_pd(r2, r3);
            out[0] = Double(_mm256_permute2f128_pd(lo01, lo23, 0x20));
            out[1] = Double(_mm256_permute2f128_pd(hi01, hi23, 0x20));
            out[2] = Double(_mm256_permute2f128_pd(lo01, lo23, 0x31));
            out[3] = Double(_mm256_permute2f128_pd(hi01, hi23, 0x31));
        }

        RT_AVX2_TARGET friend Double operator+(const Double& a, const Double& b) {
            return Double(_mm256_add_pd(a.v, b.v));
        }
        RT_AVX2_TARGET friend Double operator-(const Double& a, const Double& b) {
            return Double(_mm256_sub_pd(a.v, b.v));
        }
        RT_AVX2_TARGET friend Double operator*(const Double& a, const Double& b) {
            return Double(_mm256_mul_pd(a.v, b.v));
        }
        RT_AVX2_TARGET friend Double operator/(const Double& a, const Double& b) {
            return Double(_mm256_div_pd(a.v, b.v));
        }
        RT_AVX2_TARGET friend Mask operator<(const Double& a, const Double& b) {
            return {_mm256_cmp_pd(a.v, b.v, _CMP_LT_OQ)};
        }
        RT_AVX2_TARGET friend Mask operator<=(const Double& a, const Double& b) {
            return {_mm256_cmp_pd(a.v, b.v, _CMP_LE_OQ)};
        }
        RT_AVX2_TARGET friend Mask operator>(const Double& a, const Double& b) {
            return {_mm256_cmp_pd(a.v, b.v, _CMP_GT_OQ)};
        }
        RT_AVX2_TARGET friend Mask operator>=(const Double& a, const Double& b) {
            return {_mm256_cmp_pd(a.v, b.v, _CMP_GE_OQ)};
        }
        RT_AVX2_TARGET friend Double min(const Double& a, const Double& b) {
            return Double(_mm256_min_pd(a.v, b.v));
        }
        RT_AVX2_TARGET friend Double max(const Double& a, const Double& b) {
            return Double(_mm256_max_pd(a.v, b.v));
        }
        RT_AVX2_TARGET friend Double abs(const Double& a) {
            return Double(_mm256_andnot_pd(_mm256_set1_pd(-0.0), a.v));
        }
    };
};

RT_END_AVX2
