#pragma once

#include <cassert>
#include <cmath>

/// Fixed-size vector of DIM scalars stored contiguously; index 0, 1, 2 are x, y, z.
/// A small value type: every operation is inline so it vanishes into the tracing loops.
template <typename Scalar, int kDim> class VectorT {
public:
    static constexpr int DIM = kDim;

    constexpr VectorT() : values_{} {}

    template <typename... Args>
    requires(sizeof...(Args) == kDim && kDim > 1) constexpr VectorT(Args... args)
        : values_{static_cast<Scalar>(args)...} {}

    // The index checks are part of the contract: an out-of-range index is a
    // programming error and must stop the program with exactly these conditions.
    Scalar& operator[](int uiIndex) {
        assert(uiIndex >= 0 && uiIndex < DIM);
        return values_[uiIndex];
    }
    const Scalar& operator[](int uiIndex) const {
        assert(uiIndex >= 0 && uiIndex < DIM);
        return values_[uiIndex];
    }
    Scalar& operator[](unsigned int uiIndex) {
        constexpr unsigned int DIM = kDim;
        assert(uiIndex < DIM);
        return values_[uiIndex];
    }
    const Scalar& operator[](unsigned int uiIndex) const {
        constexpr unsigned int DIM = kDim;
        assert(uiIndex < DIM);
        return values_[uiIndex];
    }

    Scalar* data() { return values_; }
    const Scalar* data() const { return values_; }

    VectorT& operator+=(const VectorT& o) {
        for (int i = 0; i < kDim; ++i)
            values_[i] += o.values_[i];
        return *this;
    }
    VectorT& operator-=(const VectorT& o) {
        for (int i = 0; i < kDim; ++i)
            values_[i] -= o.values_[i];
        return *this;
    }
    VectorT& operator*=(Scalar s) {
        for (int i = 0; i < kDim; ++i)
            values_[i] *= s;
        return *this;
    }

    friend VectorT operator+(VectorT a, const VectorT& b) { return a += b; }
    friend VectorT operator-(VectorT a, const VectorT& b) { return a -= b; }
    friend VectorT operator*(VectorT a, Scalar s) { return a *= s; }
    friend VectorT operator*(Scalar s, VectorT a) { return a *= s; }
    friend VectorT operator-(VectorT a) {
        for (int i = 0; i < kDim; ++i)
            a.values_[i] = -a.values_[i];
        return a;
    }
    friend bool operator==(const VectorT& a, const VectorT& b) {
        for (int i = 0; i < kDim; ++i)
            if (!(a.values_[i] == b.values_[i]))
                return false;
        return true;
    }

private:
    Scalar values_[kDim];
};

using Vec3 = VectorT<double, 3>;
using Vec2 = VectorT<double, 2>;

/// Sum of componentwise products, accumulated in index order from 0.
template <typename Scalar, int kDim>
inline Scalar dot(const VectorT<Scalar, kDim>& a, const VectorT<Scalar, kDim>& b) {
    Scalar s = 0;
    for (int i = 0; i < kDim; ++i)
        s += a[i] * b[i];
    return s;
}

template <typename Scalar>
inline VectorT<Scalar, 3> cross(const VectorT<Scalar, 3>& a, const VectorT<Scalar, 3>& b) {
    return VectorT<Scalar, 3>(a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2],
                              a[0] * b[1] - a[1] * b[0]);
}

template <typename Scalar, int kDim> inline Scalar length(const VectorT<Scalar, kDim>& v) {
    return std::sqrt(dot(v, v));
}

/// Scales to unit length by multiplying with 1/length; a zero vector stays zero.
template <typename Scalar, int kDim>
inline VectorT<Scalar, kDim> normalize(const VectorT<Scalar, kDim>& v) {
    const Scalar len = length(v);
    if (len != 0)
        return v * (Scalar(1) / len);
    return v;
}
