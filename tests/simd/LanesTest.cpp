// The lane types promise, in every form, what plain C++ does lane by lane:
// IEEE arithmetic, ordered comparisons, min and max that return their second
// operand where either is NaN, abs that clears the sign bit. Checked on every
// pair of awkward values (signed zeros, infinities, NaNs, subnormals, the
// extremes), the pairs in every lane.

#include "simd/LaneOps.h"
#include "simd/ScalarLanes.h"
#include "simd/SimdForm.h"

#if RT_X86_SIMD
#include "simd/Sse2Lanes.h"
#endif

#include <bit>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <gtest/gtest.h>
#include <limits>
#include <string>
#include <vector>

namespace {

using Limits = std::numeric_limits<double>;

const double kAwkward[] = {0.0,
                           -0.0,
                           1.0,
                           -1.0,
                           1.5,
                           3.0,
                           1e-300,
                           Limits::denorm_min(),
                           -Limits::denorm_min(),
                           Limits::max(),
                           Limits::lowest(),
                           Limits::infinity(),
                           -Limits::infinity(),
                           Limits::quiet_NaN(),
                           -Limits::quiet_NaN(),
                           double(std::numeric_limits<float>::max()) * 2.0,
                           double(std::numeric_limits<float>::denorm_min())};

/// Equal bits, or both NaN (which NaN an operation of two NaNs gives is not
/// part of the promise; NaN lanes are rejected wherever they arise).
bool same(double x, double y) {
    return (std::isnan(x) && std::isnan(y)) ||
           std::bit_cast<uint64_t>(x) == std::bit_cast<uint64_t>(y);
}
bool same(float x, float y) {
    return (std::isnan(x) && std::isnan(y)) ||
           std::bit_cast<uint32_t>(x) == std::bit_cast<uint32_t>(y);
}

std::string hex(double v) {
    char buf[40];
    std::snprintf(buf, sizeof buf, "%a", v);
    return buf;
}

/// What each operation promises for one lane, in plain C++.
const std::function<double(double, double)> kPromised[kLaneOps] = {
    [](double x, double y) { return x + y; },
    [](double x, double y) { return x - y; },
    [](double x, double y) { return x * y; },
    [](double x, double y) { return x / y; },
    [](double x, double y) { return x < y ? x : y; },
    [](double x, double y) { return x > y ? x : y; },
    [](double x, double) { return std::copysign(x, 1.0); }, // the sign bit cleared, of NaN too
    [](double x, double) { return double(float(x)); },
};
const std::function<float(float, float)> kPromisedFloat[kFloatOps] = {
    [](float x, float y) { return x + y; },
    [](float x, float y) { return x * y; },
    [](float x, float y) { return x < y ? x : y; },
    [](float x, float y) { return x > y ? x : y; },
    [](float x, float) { return x; },
};
const std::function<bool(double, double)> kPromisedMask[kAll] = {
    [](double x, double y) { return x < y; },
    [](double x, double y) { return x <= y; },
    [](double x, double y) { return x > y; },
    [](double x, double y) { return x >= y; },
    [](double x, double y) { return x < y && x >= 0.0; },
    [](double x, double y) { return x < y || y < 0.0; },
    [](double x, double y) { return x <= y && !(y < 0.0); },
};

struct Form {
    const char* name;
    LaneResults (*run)(const double*, const double*, const float*, const float*);
};

std::vector<Form> formsHere() {
    std::vector<Form> forms{{"scalar", laneOps<ScalarLanes<4>>}};
#if RT_X86_SIMD
    forms.push_back({"SSE2", laneOps<Sse2Lanes>});
    if (__builtin_cpu_supports("avx2"))
        forms.push_back({"AVX2", laneOpsAvx2});
#endif
    return forms;
}

} // namespace

TEST(Lanes, EveryFormDoesWhatPlainCppDoesLaneByLane) {
    // Every ordered pair of awkward values, four pairs to a call, so that each
    // value meets every other in every lane over the run.
    std::vector<std::pair<double, double>> pairs;
    for (double x : kAwkward)
        for (double y : kAwkward)
            pairs.push_back({x, y});
    const size_t n = pairs.size();
    int checked = 0;
    for (const Form& form : formsHere()) {
        for (size_t start = 0; start < n; ++start) {
            alignas(32) double a[4], b[4];
            alignas(16) float fa[4], fb[4];
            for (int k = 0; k < 4; ++k) {
                const auto& [x, y] = pairs[(start + size_t(k) * (n / 4 + 1)) % n];
                a[k] = x;
                b[k] = y;
                fa[k] = float(x);
                fb[k] = float(y);
            }
            const LaneResults got = form.run(a, b, fa, fb);
            const std::string where =
                std::string(form.name) + ", lanes from pair " + std::to_string(start);
            for (int op = 0; op < kLaneOps; ++op)
                for (int k = 0; k < 4; ++k) {
                    const double want = kPromised[op](op == kWiden ? double(fa[k]) : a[k], b[k]);
                    ASSERT_TRUE(same(got.d[op][k], want))
                        << where << ", operation " << op << ", lane " << k << " of " << hex(a[k])
                        << " and " << hex(b[k]) << ": " << hex(got.d[op][k]) << " vs " << hex(want);
                }
            for (int op = 0; op < kFloatOps; ++op)
                for (int k = 0; k < 4; ++k)
                    ASSERT_TRUE(same(got.f[op][k], kPromisedFloat[op](fa[k], fb[k])))
                        << where << ", float operation " << op << ", lane " << k << " of "
                        << hex(fa[k]) << " and " << hex(fb[k]);
            for (int op = 0; op < kAll; ++op) {
                int want = 0;
                for (int k = 0; k < 4; ++k)
                    want |= int(kPromisedMask[op](a[k], b[k])) << k;
                ASSERT_EQ(got.mask[op], want) << where << ", mask operation " << op;
            }
            ASSERT_EQ(got.mask[kAll], got.mask[kLessEqual] == 15 ? 1 : 0) << where;
            const double* rows[4] = {a, b, nullptr, nullptr};
            for (int c = 0; c < 4; ++c)
                for (int k = 0; k < 4; ++k) {
                    const double want = k < 2 ? rows[k][c] : (k == 2 ? b : a)[3 - c];
                    ASSERT_TRUE(same(got.columns[c][k], want))
                        << where << ", column " << c << ", lane " << k;
                }
            ++checked;
        }
    }
    EXPECT_GE(checked, int(n));
}
