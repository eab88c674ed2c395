#include "parallel/ParallelFor.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <gtest/gtest.h>
#include <mutex>
#include <set>
#include <stdexcept>
#include <thread>
#include <vector>

namespace {

/// What one onThreads call did: the threads its work ran on, and whether all
/// of them were inside work() at the same time.
struct ThreadsRun {
    std::set<std::thread::id> threads;
    size_t calls = 0;
    bool together = true;
    bool onCaller = false;
};

/// Calls onThreads(threads, ...) with a work that waits (up to a few seconds,
/// so that a pool running the calls one after another fails rather than hangs)
/// until every call has started.
ThreadsRun runTogether(unsigned threads) {
    ThreadsRun run;
    std::mutex mutex;
    std::condition_variable arrived;
    unsigned inside = 0;
    const std::thread::id caller = std::this_thread::get_id();
    onThreads(threads, [&] {
        std::unique_lock lock(mutex);
        run.threads.insert(std::this_thread::get_id());
        ++run.calls;
        run.onCaller = run.onCaller || std::this_thread::get_id() == caller;
        ++inside;
        arrived.notify_all();
        if (!arrived.wait_for(lock, std::chrono::seconds(5), [&] { return inside >= threads; }))
            run.together = false;
    });
    return run;
}

TEST(OnThreads, RunsTheWorkOncePerThreadAllAtOnceTheCallerAmongThem) {
    // Growing, shrinking and growing again: the pool's threads are reused and
    // added, and a job asks for no more of them than it needs.
    for (unsigned threads : {1u, 2u, 8u, 3u, 8u, 12u, 1u, 5u}) {
        SCOPED_TRACE(threads);
        const ThreadsRun run = runTogether(threads);
        EXPECT_EQ(run.calls, threads);
        EXPECT_EQ(run.threads.size(), threads);
        EXPECT_TRUE(run.together);
        EXPECT_TRUE(run.onCaller);
    }
}

TEST(OnThreads, NestedAndConcurrentCallsStillRunOnTheirOwnThreads) {
    // A work that itself asks for threads, from every thread of the job at
    // once, while another thread asks too: each call gets threads of its own.
    std::atomic<size_t> inner{0};
    std::atomic<bool> innerTogether{true};
    std::thread other([&] {
        for (int k = 0; k < 20; ++k) {
            const ThreadsRun run = runTogether(4);
            EXPECT_EQ(run.calls, 4u);
            EXPECT_TRUE(run.together);
        }
    });
    onThreads(4, [&] {
        const ThreadsRun run = runTogether(3);
        inner += run.calls;
        if (!run.together || run.threads.size() != 3)
            innerTogether = false;
    });
    other.join();
    EXPECT_EQ(inner.load(), 12u);
    EXPECT_TRUE(innerTogether.load());
}

TEST(OnThreads, PassesOnTheCallersExceptionOnceTheOthersAreDone) {
    const std::thread::id caller = std::this_thread::get_id();
    std::atomic<int> finished{0};
    EXPECT_THROW(onThreads(6,
                           [&] {
                               if (std::this_thread::get_id() == caller)
                                   throw std::runtime_error("caller");
                               std::this_thread::sleep_for(std::chrono::milliseconds(20));
                               ++finished;
                           }),
                 std::runtime_error);
    EXPECT_EQ(finished.load(), 5);
    // And the pool serves the next job.
    EXPECT_EQ(runTogether(6).calls, 6u);
}

TEST(ParallelChunks, EveryItemOnceInFixedChunksWhateverTheThreads) {
    struct Case {
        size_t n, grain;
        size_t chunks;
    };
    for (const Case& c : {Case{0, 16, 1}, Case{10, 16, 1}, Case{100, 10, 10},
                          Case{100000, 1000, 64}, Case{4097, 4096, 1}, Case{8192, 4096, 2}}) {
        std::vector<std::pair<size_t, size_t>> first;
        for (unsigned threads : {1u, 2u, 7u, 16u}) {
            SCOPED_TRACE(testing::Message() << c.n << " items, " << threads << " threads");
            std::vector<std::atomic<int>> seen(c.n);
            std::vector<std::pair<size_t, size_t>> ranges(64);
            const size_t chunks =
                parallelChunks(c.n, c.grain, threads, [&](size_t k, size_t b, size_t e) {
                    ranges[k] = {b, e};
                    for (size_t i = b; i < e; ++i)
                        ++seen[i];
                });
            EXPECT_EQ(chunks, c.chunks);
            for (size_t i = 0; i < c.n; ++i)
                ASSERT_EQ(seen[i].load(), 1) << "item " << i;
            ranges.resize(chunks);
            if (first.empty())
                first = ranges;
            EXPECT_EQ(ranges, first);
        }
    }
}

} // namespace
