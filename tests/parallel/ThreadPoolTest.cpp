#include "parallel/ThreadPool.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <gtest/gtest.h>
#include <mutex>
#include <set>
#include <thread>
#include <vector>

namespace {

/// Threads that must all arrive before any leaves: each arrive() waits (a few
/// seconds at most, so that calls run one after another fail rather than hang)
/// for `expected` arrivals in all.
class Rendezvous {
public:
    explicit Rendezvous(unsigned expected) : expected_(expected) {}

    void arrive() {
        std::unique_lock lock(mutex_);
        threads_.insert(std::this_thread::get_id());
        ++arrived_;
        changed_.notify_all();
        if (!changed_.wait_for(lock, std::chrono::seconds(5),
                               [&] { return arrived_ >= expected_; }))
            together_ = false;
    }

    bool together() const {
        std::lock_guard lock(mutex_);
        return together_ && arrived_ == expected_;
    }
    std::set<std::thread::id> threads() const {
        std::lock_guard lock(mutex_);
        return threads_;
    }

private:
    mutable std::mutex mutex_;
    std::condition_variable changed_;
    const unsigned expected_;
    unsigned arrived_ = 0;
    bool together_ = true;
    std::set<std::thread::id> threads_;
};

/// Runs a job of `helpers` helpers on `pool` whose calls must all meet.
/// Returns the helpers' threads, or none if they did not meet.
std::set<std::thread::id> runTogether(ThreadPool& pool, unsigned helpers) {
    Rendezvous all(helpers + 1);
    std::mutex mutex;
    std::set<std::thread::id> helperThreads;
    const std::thread::id caller = std::this_thread::get_id();
    bool callerOnCaller = false;
    pool.run(
        helpers,
        [&] {
            {
                std::lock_guard lock(mutex);
                helperThreads.insert(std::this_thread::get_id());
            }
            all.arrive();
        },
        [&] {
            callerOnCaller = std::this_thread::get_id() == caller;
            all.arrive();
        });
    EXPECT_TRUE(callerOnCaller);
    EXPECT_EQ(helperThreads.count(caller), 0u);
    EXPECT_EQ(helperThreads.size(), helpers) << "each helper call on a thread of its own";
    if (!all.together())
        return {};
    return helperThreads;
}

} // namespace

TEST(ThreadPool, KeepsItsThreadsFromRunToRun) {
    // Growing, shrinking and growing again: a run takes the threads earlier
    // runs left, and starts only those it lacks.
    ThreadPool pool;
    std::set<std::thread::id> seen;
    size_t most = 0;
    for (unsigned helpers : {0u, 3u, 1u, 3u, 2u, 6u, 6u, 1u, 4u}) {
        SCOPED_TRACE(helpers);
        const std::set<std::thread::id> threads = runTogether(pool, helpers);
        EXPECT_EQ(threads.size(), helpers) << "all at once";
        seen.insert(threads.begin(), threads.end());
        most = std::max<size_t>(most, helpers);
        EXPECT_EQ(pool.threadCount(), most);
        EXPECT_EQ(seen.size(), most);
    }
}

/// A job of four helpers each of whose five calls runs a job of two helpers,
/// all fifteen calls of those at once; true if they met, on fifteen threads.
bool nestedRound(ThreadPool& pool) {
    Rendezvous outer(5), inner(15);
    auto meet = [&] { inner.arrive(); };
    auto nested = [&] {
        outer.arrive();
        pool.run(2, meet, meet);
    };
    pool.run(4, nested, nested);
    return outer.together() && inner.together() && inner.threads().size() == 15;
}

TEST(ThreadPool, NestedAndConcurrentRunsTakeThreadsOfTheirOwn) {
    // Every call of a job asks for threads again, while another thread runs
    // jobs on the same pool: each run still has all its threads at once, and
    // the pool holds as many as were busy together.
    ThreadPool pool;
    std::thread other([&] {
        for (int k = 0; k < 20; ++k)
            EXPECT_EQ(runTogether(pool, 3).size(), 3u);
    });
    EXPECT_TRUE(nestedRound(pool));
    other.join();
    const size_t grown = pool.threadCount();
    EXPECT_GE(grown, 4u + 5u * 2u);
    EXPECT_LE(grown, 4u + 5u * 2u + 3u);
    // Enough are kept for the same again.
    EXPECT_TRUE(nestedRound(pool));
    EXPECT_EQ(pool.threadCount(), grown);
}

TEST(ThreadPool, PassesOnTheCallersExceptionOnceTheHelpersAreDone) {
    ThreadPool pool;
    std::atomic<int> finished{0};
    EXPECT_THROW(pool.run(
                     5,
                     [&] {
                         std::this_thread::sleep_for(std::chrono::milliseconds(20));
                         ++finished;
                     },
                     [] { throw std::runtime_error("caller"); }),
                 std::runtime_error);
    EXPECT_EQ(finished.load(), 5);
    // And the same threads serve the next run.
    EXPECT_EQ(runTogether(pool, 5).size(), 5u);
    EXPECT_EQ(pool.threadCount(), 5u);
}

// Posted work runs on a thread of the pool while the caller goes on: post()
// returns before the work is let go, a run() meanwhile has threads of its
// own, and each thread is the pool's again afterwards, its work's captures
// gone, so that posting again starts no thread.
TEST(ThreadPool, PostedWorkRunsWhileTheCallerGoesOn) {
    ThreadPool pool;
    std::mutex mutex;
    std::condition_variable changed;
    bool released = false;
    int finished = 0;
    std::set<std::thread::id> posters;
    const std::thread::id caller = std::this_thread::get_id();
    const auto post = [&] {
        auto held = std::make_shared<int>(0);
        std::weak_ptr<int> watch = held;
        pool.post([&, held] {
            std::unique_lock lock(mutex);
            posters.insert(std::this_thread::get_id());
            changed.wait_for(lock, std::chrono::seconds(5), [&] { return released; });
            ++finished;
            changed.notify_all();
        });
        return watch;
    };
    const std::weak_ptr<int> first = post(), second = post();
    {
        std::lock_guard lock(mutex);
        EXPECT_EQ(finished, 0) << "post() waited for its work";
    }
    // Both posted jobs hold a thread; a run takes others.
    Rendezvous together(3);
    pool.run(
        2, [&] { together.arrive(); }, [&] { together.arrive(); });
    EXPECT_TRUE(together.together());
    {
        std::unique_lock lock(mutex);
        released = true;
        changed.notify_all();
        changed.wait_for(lock, std::chrono::seconds(5), [&] { return finished == 2; });
        EXPECT_EQ(finished, 2);
        EXPECT_EQ(posters.size(), 2u);
        EXPECT_EQ(posters.count(caller), 0u);
    }
    // Back in the pool, their captures released.
    for (int k = 0; k < 500 && !(first.expired() && second.expired()); ++k)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    EXPECT_TRUE(first.expired() && second.expired());
    const std::size_t kept = pool.threadCount();
    EXPECT_EQ(kept, 4u);
    post();
    std::unique_lock lock(mutex);
    changed.wait_for(lock, std::chrono::seconds(5), [&] { return finished == 3; });
    EXPECT_EQ(finished, 3);
    EXPECT_EQ(pool.threadCount(), kept);
}

// A job started in the background runs on a thread of the pool while its
// caller goes on; wait() returns once it has, and the work may run jobs of
// its own on the pool meanwhile.
TEST(ThreadPoolBackground, RunsBehindTheCallerUntilWaitedFor) {
    ThreadPool pool;
    Rendezvous both(2);
    std::atomic<bool> done{false};
    std::thread::id ranOn;
    const unsigned before = unsigned(pool.threadCount());
    ThreadPool::Background job = pool.start([&] {
        ranOn = std::this_thread::get_id();
        both.arrive(); // the caller must be free to arrive too
        // A job of its own, on more threads of the pool.
        pool.run(
            2, [] {}, [] {});
        done = true;
    });
    both.arrive();
    EXPECT_TRUE(both.together());
    job.wait();
    EXPECT_TRUE(done);
    EXPECT_TRUE(job.finished());
    EXPECT_NE(ranOn, std::this_thread::get_id());
    EXPECT_GE(pool.threadCount(), before + 3);
    job.wait(); // waiting again returns at once
}

// The handle waits for the work when it goes, also when moved first; a
// handle made empty has nothing to wait for.
TEST(ThreadPoolBackground, HandleWaitsWhenItGoes) {
    ThreadPool pool;
    std::atomic<bool> release{false}, done{false};
    ThreadPool::Background empty;
    EXPECT_TRUE(empty.finished());
    empty.wait();
    std::thread opener;
    {
        ThreadPool::Background job = pool.start([&] {
            while (!release)
                std::this_thread::yield();
            done = true;
        });
        ThreadPool::Background moved = std::move(job);
        EXPECT_TRUE(job.finished());
        EXPECT_FALSE(moved.finished());
        opener = std::thread([&] {
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
            release = true;
        });
    }
    EXPECT_TRUE(done);
    opener.join();
}
