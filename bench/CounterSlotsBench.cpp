// What the render's per-slot counters gain from a cache line each
// (alignas(64) in Raytracer.cpp): eight threads on the program's pool count
// into neighbouring slots at once, as the workers of a counted render do (a
// node visited, a box and a primitive tested, and a little work between),
// with the slots packed (the counters' 112 bytes apart, so neighbours share a
// line) or padded to 128. The work alone, without counting, is the floor.
// Times are the processor time of the calling thread, one of the eight: what
// the counting costs a thread, whatever else the machine runs.
//   build/bench/CounterSlotsBench [--benchmark_repetitions=5]
// The same in whole renders: rtrender --stats (its second, counted pass
// writes into the slots) with and without the alignment, docs/choosing-an-
// accelerator.md.

#include "accel/RayCounters.h"
#include "parallel/ParallelFor.h"

#include <atomic>
#include <benchmark/benchmark.h>
#include <cstdint>
#include <vector>

namespace {

/// The tracer's counters of one slot, field for field.
struct Counters {
    std::uint64_t secondary = 0;
    std::uint64_t shadow = 0;
    RayCounters primaryCost, secondaryCost, shadowCost;
};
static_assert(sizeof(Counters) == 112);

struct PackedSlot {
    Counters counters;
};
struct alignas(64) PaddedSlot {
    Counters counters;
};

constexpr unsigned kThreads = 8;
constexpr int kVisits = 1 << 16;

/// About the arithmetic of a box test between two counts.
inline double work(double x) {
    for (int k = 0; k < 8; ++k)
        x = x * 0.999 + 0.5;
    return x;
}

template <class Slot, bool kCounted> void BM_CountedVisits(benchmark::State& state) {
    std::vector<Slot> slots(kThreads);
    for (auto _ : state) {
        std::atomic<unsigned> next{0};
        onThreads(kThreads, [&] {
            Counters& mine = slots[next.fetch_add(1)].counters;
            double x = 1.0;
            for (int v = 0; v < kVisits; ++v) {
                x = work(x);
                if (kCounted) {
                    ++mine.primaryCost.nodesVisited;
                    ++mine.primaryCost.boxesTested;
                    // Stored now, as a count made through a pointer in another
                    // function is.
                    benchmark::ClobberMemory();
                }
                if (kCounted && v % 4 == 0) {
                    ++mine.shadowCost.primitivesTested;
                    ++mine.shadow;
                    benchmark::ClobberMemory();
                }
            }
            benchmark::DoNotOptimize(x);
        });
    }
    state.counters["ns/visit"] =
        benchmark::Counter(double(kVisits) * double(state.iterations()),
                           benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

} // namespace

BENCHMARK_TEMPLATE(BM_CountedVisits, PackedSlot, true)->Unit(benchmark::kMicrosecond);
BENCHMARK_TEMPLATE(BM_CountedVisits, PaddedSlot, true)->Unit(benchmark::kMicrosecond);
BENCHMARK_TEMPLATE(BM_CountedVisits, PaddedSlot, false)->Unit(benchmark::kMicrosecond);
