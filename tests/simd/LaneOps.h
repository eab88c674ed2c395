#pragma once

// Every operation of a set of lane types applied to given inputs, so that the
// forms can be compared with each other and with the plain C++ they promise.
// LaneOpsAvx2.cpp includes this inside the AVX2 target region: it holds a
// struct and templates only, and includes nothing.

/// Operations on doubles and floats, by number, results lane by lane.
enum LaneOp { kAdd, kSub, kMul, kDiv, kMin, kMax, kAbs, kWiden, kLaneOps };
enum FloatOp { kFloatAdd, kFloatMul, kFloatMin, kFloatMax, kFloatRoundTrip, kFloatOps };
/// Comparisons and what the masks make of them, as bits.
enum MaskOp { kLess, kLessEqual, kGreater, kGreaterEqual, kAnd, kOr, kAndNot, kAll, kMaskOps };

struct LaneResults {
    double d[kLaneOps][4];
    float f[kFloatOps][4];
    int mask[kMaskOps];
    /// Double::columns of the rows a, b, b reversed, a reversed, laid out
    /// one after the other from an odd address.
    double columns[4][4];
};

template <class L>
LaneResults laneOps(const double* a, const double* b, const float* fa, const float* fb) {
    using D = typename L::Double;
    using F = typename L::Float;
    LaneResults r;
    const D x = D::load(a), y = D::load(b);
    (x + y).store(r.d[kAdd]);
    (x - y).store(r.d[kSub]);
    (x * y).store(r.d[kMul]);
    (x / y).store(r.d[kDiv]);
    min(x, y).store(r.d[kMin]);
    max(x, y).store(r.d[kMax]);
    abs(x).store(r.d[kAbs]);
    const F u = F::load(fa), v = F::load(fb);
    D(u).store(r.d[kWiden]);
    alignas(16) float out[4];
    auto keep = [&](const F& value, FloatOp op) {
        value.store(out);
        for (int k = 0; k < 4; ++k)
            r.f[op][k] = out[k];
    };
    keep(u + v, kFloatAdd);
    keep(u * v, kFloatMul);
    keep(min(u, v), kFloatMin);
    keep(max(u, v), kFloatMax);
    keep(u, kFloatRoundTrip);
    r.mask[kLess] = bits(x < y);
    r.mask[kLessEqual] = bits(x <= y);
    r.mask[kGreater] = bits(x > y);
    r.mask[kGreaterEqual] = bits(x >= y);
    r.mask[kAnd] = bits((x < y) & (x >= D(0.0)));
    r.mask[kOr] = bits((x < y) | (y < D(0.0)));
    r.mask[kAndNot] = bits(andNot(x <= y, y < D(0.0)));
    r.mask[kAll] = all(x <= y) ? 1 : 0;
    double laid[17];
    for (int k = 0; k < 4; ++k) {
        laid[1 + k] = a[k];
        laid[5 + k] = b[k];
        laid[9 + k] = b[3 - k];
        laid[13 + k] = a[3 - k];
    }
    const double* rows[4] = {laid + 1, laid + 5, laid + 9, laid + 13};
    D columns[4];
    D::columns(rows, columns);
    for (int c = 0; c < 4; ++c)
        columns[c].store(r.columns[c]);
    return r;
}

/// laneOps<Avx2Lanes>, compiled for AVX2 (LaneOpsAvx2.cpp); call it only
/// where the processor has it.
LaneResults laneOpsAvx2(const double* a, const double* b, const float* fa, const float* fb);
