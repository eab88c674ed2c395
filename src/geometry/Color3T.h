/*
 * Three scalars with the arithmetic that sums and scales light. The binary sum and the two
 * scalings take their colour by value and run the compound operator on that copy, so both forms
 * compute the same.
 */
#pragma once

/// An RGB triple. Not clamped: shading may exceed [0, 1]; clamping happens when a pixel is written.
template <typename Scalar> class Color3T {
public:
    Scalar r = 0, g = 0, b = 0;

    constexpr Color3T() = default;
    constexpr Color3T(Scalar red, Scalar green, Scalar blue) : r(red), g(green), b(blue) {}

    // Index 0 gives r, 1 gives g and any other value b; there is no range check.
    Scalar& operator[](int i) { return i == 0 ? r : (i == 1 ? g : b); }
    const Scalar& operator[](int i) const { return i == 0 ? r : (i == 1 ? g : b); }

    Color3T& operator+=(const Color3T& o) {
        r += o.r;
        g += o.g;
        b += o.b;
        return *this;
    }
    Color3T& operator*=(Scalar s) {
        r *= s;
        g *= s;
        b *= s;
        return *this;
    }
    friend Color3T operator+(Color3T a, const Color3T& o) { return a += o; }
    /// Componentwise product (written ⊙ in the formulas).
    friend Color3T operator*(const Color3T& a, const Color3T& o) {
        return Color3T(a.r * o.r, a.g * o.g, a.b * o.b);
    }
    friend Color3T operator*(Color3T a, Scalar s) { return a *= s; }
    friend Color3T operator*(Scalar s, Color3T a) { return a *= s; }
    // Exact comparison without a tolerance; a NaN component makes a colour unequal even to itself.
    friend bool operator==(const Color3T& a, const Color3T& o) {
        return a.r == o.r && a.g == o.g && a.b == o.b;
    }
};

using Color3 = Color3T<double>;
