#pragma once

#include <cmath>

/// The lane types in plain C++, N lanes to a value: every operation is a loop
/// over the lanes doing what the SIMD forms' instructions do, NaN and signed
/// zeros included, so that a kernel written over the lane types gives the
/// same bits in every form. ScalarLanes<1> is the form for one triangle,
/// which the compiler reduces to plain doubles.
template <int N> struct ScalarLanes {
    static constexpr int kWidth = N;

    /// f applied lane by lane to a and b.
    template <class R, class A, class F> static R lanewise(const A& a, const A& b, F f) {
        R r;
        for (int k = 0; k < N; ++k)
            r.lane[k] = f(a.lane[k], b.lane[k]);
        return r;
    }

    /// Per lane, whether a comparison of Double lanes held.
    struct Mask {
        bool lane[N];

        friend Mask operator&(const Mask& a, const Mask& b) {
            return lanewise<Mask>(a, b, [](bool x, bool y) { return x && y; });
        }
        friend Mask operator|(const Mask& a, const Mask& b) {
            return lanewise<Mask>(a, b, [](bool x, bool y) { return x || y; });
        }
        /// The lanes of a that are not in b.
        friend Mask andNot(const Mask& a, const Mask& b) {
            return lanewise<Mask>(a, b, [](bool x, bool y) { return x && !y; });
        }
        /// Bit k set for lane k.
        friend int bits(const Mask& m) {
            int b = 0;
            for (int k = 0; k < N; ++k)
                b |= int(m.lane[k]) << k;
            return b;
        }
        friend bool all(const Mask& m) { return bits(m) == (1 << N) - 1; }
    };

    struct Float {
        float lane[N];

        Float() = default;
        explicit Float(float v) {
            for (int k = 0; k < N; ++k)
                lane[k] = v;
        }
        static Float load(const float* p) {
            Float f;
            for (int k = 0; k < N; ++k)
                f.lane[k] = p[k];
            return f;
        }
        void store(float* p) const {
            for (int k = 0; k < N; ++k)
                p[k] = lane[k];
        }

        friend Float operator+(const Float& a, const Float& b) {
            return lanewise<Float>(a, b, [](float x, float y) { return x + y; });
        }
        friend Float operator*(const Float& a, const Float& b) {
            return lanewise<Float>(a, b, [](float x, float y) { return x * y; });
        }
        /// a < b ? a : b per lane (b where either is NaN), as minps.
        friend Float min(const Float& a, const Float& b) {
            return lanewise<Float>(a, b, [](float x, float y) { return x < y ? x : y; });
        }
        /// a > b ? a : b per lane (b where either is NaN), as maxps.
        friend Float max(const Float& a, const Float& b) {
            return lanewise<Float>(a, b, [](float x, float y) { return x > y ? x : y; });
        }
    };

    struct Double {
        static constexpr int kLanes = N;
        double lane[N];

        Double() = default;
        explicit Double(double v) {
            for (int k = 0; k < N; ++k)
                lane[k] = v;
        }
        /// Each float lane widened (exactly).
        explicit Double(const Float& f) {
            for (int k = 0; k < N; ++k)
                lane[k] = double(f.lane[k]);
        }
        static Double load(const double* p) {
            Double d;
            for (int k = 0; k < N; ++k)
                d.lane[k] = p[k];
            return d;
        }
        void store(double* p) const {
            for (int k = 0; k < N; ++k)
                p[k] = lane[k];
        }
        /// Four rows of four doubles (of any alignment) as four columns:
        /// out[c] holds rows[0][c], rows[1][c], ... lane by lane, so that
        /// records laid side by side in memory become one lane each.
        static void columns(const double* const* rows, Double* out) {
            static_assert(N == 4, "four rows make four columns");
            for (int c = 0; c < 4; ++c)
                for (int k = 0; k < 4; ++k)
                    out[c].lane[k] = rows[k][c];
        }

        friend Double operator+(const Double& a, const Double& b) {
            return lanewise<Double>(a, b, [](double x, double y) { return x + y; });
        }
        friend Double operator-(const Double& a, const Double& b) {
            return lanewise<Double>(a, b, [](double x, double y) { return x - y; });
        }
        friend Double operator*(const Double& a, const Double& b) {
            return lanewise<Double>(a, b, [](double x, double y) { return x * y; });
        }
        friend Double operator/(const Double& a, const Double& b) {
            return lanewise<Double>(a, b, [](double x, double y) { return x / y; });
        }
        // Ordered comparisons: false where either lane is NaN.
        friend Mask operator<(const Double& a, const Double& b) {
            return lanewise<Mask>(a, b, [](double x, double y) { return x < y; });
        }
        friend Mask operator<=(const Double& a, const Double& b) {
            return lanewise<Mask>(a, b, [](double x, double y) { return x <= y; });
        }
        friend Mask operator>(const Double& a, const Double& b) {
            return lanewise<Mask>(a, b, [](double x, double y) { return x > y; });
        }
        friend Mask operator>=(const Double& a, const Double& b) {
            return lanewise<Mask>(a, b, [](double x, double y) { return x >= y; });
        }
        /// a < b ? a : b per lane (b where either is NaN), as minpd.
        friend Double min(const Double& a, const Double& b) {
            return lanewise<Double>(a, b, [](double x, double y) { return x < y ? x : y; });
        }
        /// a > b ? a : b per lane (b where either is NaN), as maxpd.
        friend Double max(const Double& a, const Double& b) {
            return lanewise<Double>(a, b, [](double x, double y) { return x > y ? x : y; });
        }
        /// The sign bit cleared, of NaN too.
        friend Double abs(const Double& a) {
            Double r;
            for (int k = 0; k < N; ++k)
                r.lane[k] = std::fabs(a.lane[k]);
            return r;
        }
    };
};
