// What AlignedArray buys, in its two parts:
//
// RecordWalk: records of 128 bytes (a WideNode, a PreparedTriangle) read whole,
// one after another in a random chain as a walk visits nodes, from an array far
// larger than the caches, starting on a cache line (offset 0, what
// AlignedArray gives) or 16, 32 or 48 bytes into one (what operator new gives
// for 16-byte-aligned records three times in four): 2 or 3 cache lines per
// record.
//
// Rebuild: a structure's arrays of 512-byte blocks (alignas(64), as
// TriangleBlock) made and dropped again and again on several threads, with
// other allocations between, through AlignedArray and through the
// allocator's over-aligned operator new[]. Reports the time per build and the
// heap the process holds afterwards and how much of it the builds added
// (mallinfo2: bytes in use and free in every arena); run each case in a
// process of its own (--benchmark_filter) for the heap figures.
//   build/bench/AlignedArrayBench [--benchmark_repetitions=5]

#include "accel/AlignedArray.h"
#include "parallel/ParallelFor.h"

#include <benchmark/benchmark.h>
#include <cstdint>
#include <cstring>
#include <malloc.h>
#include <memory>
#include <numeric>
#include <random>
#include <vector>

namespace {

struct Record {
    float values[31];
    uint32_t next; ///< the record read after this one
};
static_assert(sizeof(Record) == 128);

constexpr size_t kRecords = size_t(1) << 20; // 128 MiB

/// kRecords records at `offset` bytes past a cache line, chained in one random
/// cycle through all of them.
struct Chain {
    std::unique_ptr<std::byte[]> storage;
    Record* records;

    explicit Chain(size_t offset)
        : storage(new std::byte[kRecords * sizeof(Record) + 2 * AlignedArray<Record>::kAlignment]) {
        const auto address = reinterpret_cast<std::uintptr_t>(storage.get());
        const std::uintptr_t line = (address + 63) & ~std::uintptr_t(63);
        records = reinterpret_cast<Record*>(line + offset);
        std::vector<uint32_t> order(kRecords);
        std::iota(order.begin(), order.end(), 0u);
        std::shuffle(order.begin(), order.end(), std::mt19937(2027));
        for (size_t k = 0; k < kRecords; ++k) {
            Record& r = records[order[k]];
            for (int i = 0; i < 31; ++i)
                r.values[i] = float(i);
            r.next = order[(k + 1) % kRecords];
        }
    }
};

void BM_RecordWalk(benchmark::State& state) {
    const Chain chain(size_t(state.range(0)));
    constexpr size_t kSteps = 1 << 16;
    uint32_t at = 0;
    float sum = 0.0f;
    for (auto _ : state) {
        for (size_t s = 0; s < kSteps; ++s) {
            const Record& r = chain.records[at];
            for (float v : r.values)
                sum += v;
            at = r.next;
        }
        benchmark::DoNotOptimize(sum);
    }
    state.counters["ns/record"] =
        benchmark::Counter(double(kSteps) * double(state.iterations()),
                           benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    state.counters["lines/record"] = double(state.range(0) == 0 ? 2 : 3);
}

struct alignas(64) Block {
    double values[64];
};
static_assert(sizeof(Block) == 512);

/// The same array through the allocator's over-aligned operator new[], not
/// zeroed either: the one difference is where the alignment is made.
class OverAligned {
public:
    void resizeForOverwrite(size_t n) { blocks_.reset(new Block[n]); }
    Block* data() { return blocks_.get(); }

private:
    std::unique_ptr<Block[]> blocks_;
};

size_t heapHeld() {
    const struct mallinfo2 m = mallinfo2();
    return m.uordblks + m.fordblks + m.hblkhd;
}

/// One build on each of 8 threads: blocks of a size that changes from build
/// to build, a few ordinary arrays made while they live, all dropped.
template <class Array> void BM_Rebuild(benchmark::State& state) {
    std::mt19937 sizes(7);
    const size_t before = heapHeld();
    for (auto _ : state) {
        const size_t n = 2000 + sizes() % 3000;
        onThreads(8, [n] {
            Array blocks;
            blocks.resizeForOverwrite(n);
            std::vector<std::vector<uint32_t>> others;
            for (int k = 0; k < 8; ++k)
                others.emplace_back(n / 4 + size_t(k) * 97);
            std::memset(static_cast<void*>(blocks.data()), 0, n * sizeof(Block));
            benchmark::DoNotOptimize(blocks.data());
        });
    }
    state.counters["heap MiB"] = double(heapHeld()) / (1024.0 * 1024.0);
    state.counters["grown MiB"] = (double(heapHeld()) - double(before)) / (1024.0 * 1024.0);
}

} // namespace

BENCHMARK(BM_RecordWalk)->Arg(0)->Arg(16)->Arg(32)->Arg(48)->Unit(benchmark::kMillisecond);
BENCHMARK_TEMPLATE(BM_Rebuild, AlignedArray<Block>)
    ->Iterations(400)
    ->UseRealTime()
    ->Unit(benchmark::kMicrosecond);
BENCHMARK_TEMPLATE(BM_Rebuild, OverAligned)
    ->Iterations(400)
    ->UseRealTime()
    ->Unit(benchmark::kMicrosecond);
