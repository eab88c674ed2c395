// What it costs to hand a pass of work to n threads and have them all back:
// on the program's kept pool (what every parallel pass of a build and every
// render pays now), and with n - 1 threads started and joined for the pass
// (what each pass paid before the pool, and what a render paid for its
// workers). The work is empty, so the figure is the hand-over alone. Run both
// in one session and compare them as a ratio.
//   build/bench/ThreadPoolBench [--benchmark_repetitions=5]

#include "parallel/ParallelFor.h"

#include <atomic>
#include <benchmark/benchmark.h>
#include <thread>
#include <vector>

namespace {

// One pass on the kept threads: the calling thread and n - 1 of the pool's.
void BM_PoolPass(benchmark::State& state) {
    const unsigned threads = unsigned(state.range(0));
    std::atomic<unsigned> calls{0};
    const auto work = [&] { calls.fetch_add(1, std::memory_order_relaxed); };
    onThreads(threads, work); // the threads are started once, before the timing
    for (auto _ : state)
        onThreads(threads, work);
    benchmark::DoNotOptimize(calls.load());
}

// One pass on threads of its own: n - 1 started, the caller's share, all joined.
void BM_FreshThreadsPass(benchmark::State& state) {
    const unsigned threads = unsigned(state.range(0));
    std::atomic<unsigned> calls{0};
    const auto work = [&] { calls.fetch_add(1, std::memory_order_relaxed); };
    std::vector<std::thread> started;
    for (auto _ : state) {
        for (unsigned t = 1; t < threads; ++t)
            started.emplace_back(work);
        work();
        for (std::thread& t : started)
            t.join();
        started.clear();
    }
    benchmark::DoNotOptimize(calls.load());
}

// A pass of the build's kind: 64 chunks of a little work each, taken by n
// threads, so the chunks' own hand-out is counted too.
void BM_PoolChunks(benchmark::State& state) {
    const unsigned threads = unsigned(state.range(0));
    std::vector<unsigned> sums(64);
    const auto body = [&](size_t k, size_t b, size_t e) {
        unsigned s = 0;
        for (size_t i = b; i < e; ++i)
            s += unsigned(i * i);
        sums[k] = s;
    };
    parallelChunks(64 * 1024, 1024, threads, body);
    for (auto _ : state)
        parallelChunks(64 * 1024, 1024, threads, body);
    benchmark::DoNotOptimize(sums.data());
}

void threadCounts(benchmark::internal::Benchmark* b) {
    for (int n : {2, 4, 8, 15})
        b->Arg(n);
    b->UseRealTime()->Unit(benchmark::kMicrosecond);
}

} // namespace

BENCHMARK(BM_PoolPass)->Apply(threadCounts);
BENCHMARK(BM_FreshThreadsPass)->Apply(threadCounts);
BENCHMARK(BM_PoolChunks)->Apply(threadCounts);
