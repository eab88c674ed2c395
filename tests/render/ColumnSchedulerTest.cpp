#include "render/ColumnScheduler.h"

#include "parallel/ThreadPool.h"
#include "render/RenderProgress.h"

#include <atomic>
#include <chrono>
#include <gtest/gtest.h>
#include <mutex>
#include <set>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

namespace {

/// Logs the progress calls, and cancels when told the column `cancelAt`.
class LoggingProgress : public RenderProgress {
public:
    LoggingProgress(std::vector<std::string>& log, int cancelAt) : log_(log), cancelAt_(cancelAt) {}
    void setValue(int v) override {
        log_.push_back("value " + std::to_string(v));
        canceled_ = v == cancelAt_;
    }
    bool wasCanceled() const override { return canceled_; }
    void processEvents() override { log_.push_back("events"); }

private:
    std::vector<std::string>& log_;
    int cancelAt_;
    bool canceled_ = false;
};

std::string pixel(const char* what, int column, int row) {
    return std::string(what) + " " + std::to_string(column) + "," + std::to_string(row);
}

struct Case {
    unsigned int threads;
    ColumnScheduler::Walk walk;
    int cancelAt; ///< column whose progress call cancels; -1 none
};

} // namespace

// The contract a render relies on, for walks that end on a batch boundary or
// not, with more threads than batches, cancelled mid-batch or at once, and
// walks without pixels: the progress work per column in order, every pixel
// handed on once in walk order on the calling thread after its trace, its
// cell intact, each slot released after its batch's last pixel (or where a
// cancel stops inside it), workers never further ahead than the ring, nothing
// after a cancel.
TEST(ColumnScheduler, HandsOnEveryPixelInWalkOrderAfterItsTrace) {
    const Case cases[] = {
        {1, {0, 5, 3, 1, 1}, -1},     {1, {2, 6, 4, 7, 3}, 4},   {4, {0, 37, 23, 128, 3}, -1},
        {4, {0, 37, 23, 128, 3}, 20}, {8, {3, 11, 5, 5, 16}, 6}, {16, {0, 3, 10, 10, 2}, -1},
        {2, {0, 1, 1000, 7, 2}, -1},  {3, {0, 4, 0, 1, 1}, -1},  {5, {0, 6, 4, 1, 1}, 0},
        {4, {5, 5, 4, 1, 1}, -1},
    };
    for (const Case& c : cases) {
        const ColumnScheduler::Walk& w = c.walk;
        SCOPED_TRACE(std::to_string(c.threads) + " threads, columns " +
                     std::to_string(w.firstColumn) + ".." + std::to_string(w.endColumn) + " x " +
                     std::to_string(w.height) + ", batch " + std::to_string(w.batch) +
                     ", cancel at " + std::to_string(c.cancelAt));
        std::vector<std::string> log;
        LoggingProgress progress(log, c.cancelAt);
        ColumnScheduler scheduler(progress, c.threads);
        const std::size_t slots = scheduler.slotCount(w);
        const std::size_t places = std::size_t(w.batch);

        struct Held {
            int column = -1, row = -1;
        };
        std::vector<Held> cells(slots * places);
        const int columns = std::max(w.endColumn - w.firstColumn, 0);
        std::vector<std::atomic<int>> traces(std::size_t(columns) * std::size_t(w.height));
        std::atomic<long> traced{0};
        long handedOn = 0;
        std::mutex threadsMutex;
        std::set<std::thread::id> tracingThreads;
        const std::thread::id caller = std::this_thread::get_id();

        const int result = scheduler.run(
            w,
            [&](int i, int j, ColumnScheduler::Cell cell) {
                {
                    std::lock_guard lock(threadsMutex);
                    tracingThreads.insert(std::this_thread::get_id());
                }
                ASSERT_LT(cell.slot, slots);
                ASSERT_GE(cell.index, 0);
                ASSERT_LT(std::size_t(cell.index), places);
                // A slow pixel now and then, so workers overtake each other.
                if ((i * 7 + j) % 13 == 0)
                    std::this_thread::sleep_for(std::chrono::microseconds(50));
                cells[cell.slot * places + std::size_t(cell.index)] = {i, j};
                ++traces[std::size_t(i - w.firstColumn) * std::size_t(w.height) + std::size_t(j)];
                ++traced;
            },
            [&](int i, int j, ColumnScheduler::Cell cell) {
                EXPECT_EQ(std::this_thread::get_id(), caller);
                log.push_back(pixel("pixel", i, j));
                const Held& held = cells[cell.slot * places + std::size_t(cell.index)];
                EXPECT_EQ(held.column, i);
                EXPECT_EQ(held.row, j);
                EXPECT_EQ(
                    traces[std::size_t(i - w.firstColumn) * std::size_t(w.height) + std::size_t(j)]
                        .load(),
                    1);
                ++handedOn;
                EXPECT_LE(traced - handedOn, long(slots * places)) << "ahead of the ring";
            },
            [&](std::size_t slot) {
                EXPECT_EQ(std::this_thread::get_id(), caller);
                log.push_back("release " + std::to_string(slot));
            });

        const bool cancelled = c.cancelAt >= w.firstColumn && c.cancelAt < w.endColumn;
        const int expectedColumns = cancelled ? c.cancelAt - w.firstColumn : columns;
        EXPECT_EQ(result, expectedColumns);
        std::vector<std::string> expected;
        const long pixels = long(columns) * w.height;
        long p = 0;
        auto release = [&] {
            expected.push_back("release " + std::to_string((p - 1) / w.batch % long(slots)));
        };
        for (int i = w.firstColumn; i < w.firstColumn + expectedColumns; ++i) {
            expected.push_back("value " + std::to_string(i));
            expected.push_back("events");
            for (int j = 0; j < w.height; ++j) {
                expected.push_back(pixel("pixel", i, j));
                if (++p % w.batch == 0 || p == pixels)
                    release();
            }
        }
        if (cancelled) {
            expected.push_back("value " + std::to_string(c.cancelAt));
            if (p % w.batch != 0)
                release();
        }
        EXPECT_EQ(log, expected);
        for (const auto& n : traces)
            EXPECT_LE(n.load(), 1) << "a pixel traced twice";

        const unsigned int workers = scheduler.workerCount(w);
        if (workers == 0) {
            for (const std::thread::id& t : tracingThreads)
                EXPECT_EQ(t, caller) << "no worker, so the calling thread traces";
        } else {
            EXPECT_LE(tracingThreads.size(), workers);
            EXPECT_EQ(tracingThreads.count(caller), 0u) << "with workers the caller only hands on";
        }
    }
}

// One thread is the plain loop: each column's progress work, then each pixel
// traced and at once handed on, in slot 0 at its place in its batch.
TEST(ColumnScheduler, OneThreadTracesAndHandsOnPixelByPixel) {
    std::vector<std::string> log;
    LoggingProgress progress(log, 3);
    ColumnScheduler scheduler(progress, 1);
    const ColumnScheduler::Walk walk{1, 5, 2, 3, 4};
    EXPECT_EQ(scheduler.workerCount(walk), 0u);
    EXPECT_EQ(scheduler.slotCount(walk), 1u);
    auto record = [&log](const char* what) {
        return [&log, what](int i, int j, ColumnScheduler::Cell cell) {
            EXPECT_EQ(cell.slot, 0u);
            log.push_back(pixel(what, i, j) + " at " + std::to_string(cell.index));
        };
    };
    EXPECT_EQ(scheduler.run(walk, record("trace"), record("hand on"),
                            [&log](std::size_t slot) {
                                EXPECT_EQ(slot, 0u);
                                log.push_back("release");
                            }),
              2);
    const std::vector<std::string> expected = {
        "value 1",          "events",           "trace 1,0 at 0", "hand on 1,0 at 0",
        "trace 1,1 at 1",   "hand on 1,1 at 1", "value 2",        "events",
        "trace 2,0 at 2",   "hand on 2,0 at 2", "release",        "trace 2,1 at 0",
        "hand on 2,1 at 0", "value 3",          "release"};
    EXPECT_EQ(log, expected);
}

// Workers are bounded by the batches there are, the ring by the batches too;
// one batch, or one thread, needs no worker.
TEST(ColumnScheduler, NeverMoreWorkersOrSlotsThanBatches) {
    struct Sizes {
        unsigned int threads;
        ColumnScheduler::Walk walk;
        unsigned int workers;
        std::size_t slots;
    } cases[] = {
        {8, {0, 512, 512, 512, 16}, 8, 128}, // a timed render: a column a batch
        {8, {0, 5, 512, 512, 16}, 5, 5},     // five columns, five workers
        {15, {0, 37, 23, 128, 3}, 7, 7},     // 851 pixels in 7 runs
        {4, {0, 1, 100, 128, 3}, 0, 1},      // one run
        {1, {0, 512, 512, 128, 3}, 0, 1},    // one thread
        {0, {0, 512, 512, 128, 3}, 0, 1},    // no thread asked for
        {4, {0, 512, 0, 1, 16}, 0, 1},       // no pixels
        {3, {7, 4, 10, 1, 2}, 0, 1},         // no columns
    };
    for (const Sizes& c : cases) {
        RenderProgress silent;
        ColumnScheduler scheduler(silent, c.threads);
        EXPECT_EQ(scheduler.workerCount(c.walk), c.workers) << c.threads << " threads";
        EXPECT_EQ(scheduler.slotCount(c.walk), c.slots) << c.threads << " threads";
    }
}

// Walk after walk runs on the program's kept threads: the pool starts no
// thread for a walk that needs no more workers than one before it.
TEST(ColumnScheduler, WorkersAreThePoolsKeptThreads) {
    RenderProgress silent;
    ColumnScheduler scheduler(silent, 6);
    const ColumnScheduler::Walk walk{0, 40, 30, 30, 2};
    ASSERT_EQ(scheduler.workerCount(walk), 6u);
    std::mutex mutex;
    std::set<std::thread::id> tracing;
    size_t kept = 0;
    for (int k = 0; k < 6; ++k) {
        EXPECT_EQ(scheduler.run(
                      walk,
                      [&](int, int, ColumnScheduler::Cell) {
                          std::lock_guard lock(mutex);
                          tracing.insert(std::this_thread::get_id());
                      },
                      [](int, int, ColumnScheduler::Cell) {}, [](std::size_t) {}),
                  40);
        if (k == 0)
            kept = ThreadPool::shared().threadCount();
        EXPECT_GE(kept, 6u);
        EXPECT_EQ(ThreadPool::shared().threadCount(), kept) << "walk " << k;
    }
    EXPECT_LE(tracing.size(), kept);
}

// An exception on the calling thread (a hand-on that cannot allocate, say)
// ends the walk: the workers stop, the exception reaches run()'s caller, and
// the next walk runs as usual.
TEST(ColumnScheduler, AnExceptionInTheHandOnEndsTheWalk) {
    for (unsigned threads : {1u, 4u}) {
        SCOPED_TRACE(threads);
        RenderProgress silent;
        ColumnScheduler scheduler(silent, threads);
        const ColumnScheduler::Walk walk{0, 20, 10, 10, 2};
        std::atomic<int> traced{0};
        int handedOn = 0;
        EXPECT_THROW(scheduler.run(
                         walk, [&](int, int, ColumnScheduler::Cell) { ++traced; },
                         [&](int i, int, ColumnScheduler::Cell) {
                             if (i == 7)
                                 throw std::runtime_error("hand-on");
                             ++handedOn;
                         },
                         [](std::size_t) {}),
                     std::runtime_error);
        EXPECT_EQ(handedOn, 70);
        // Workers may have traced ahead, but no further than the ring.
        EXPECT_LE(traced.load(), 70 + int(scheduler.slotCount(walk)) * walk.batch);
        traced = 0;
        EXPECT_EQ(scheduler.run(
                      walk, [&](int, int, ColumnScheduler::Cell) { ++traced; },
                      [](int, int, ColumnScheduler::Cell) {}, [](std::size_t) {}),
                  20);
        EXPECT_EQ(traced.load(), 200);
    }
}

namespace {

/// Where the token is set in the cancel tests: in the trace of a pixel (on
/// whichever thread traces it), or in its hand-on (as a receiver of the
/// per-pixel signal would), so that the walk is cancelled within a column.
struct TokenCase {
    unsigned int threads;
    ColumnScheduler::Walk walk;
    int column, row; ///< the pixel whose trace or hand-on sets the token
    bool inHandOn;
};

} // namespace

// However the token is set, the walk stops before the next pixel is handed
// on: what is handed on is the walk's first pixels in order, each traced
// whole (none whose trace saw the token), and run() counts whole columns only.
TEST(ColumnScheduler, ATokenSetWithinAColumnStopsBeforeTheNextPixel) {
    const TokenCase cases[] = {
        {1, {0, 6, 9, 4, 2}, 2, 5, false},      {1, {0, 6, 9, 4, 2}, 2, 5, true},
        {4, {0, 6, 9, 4, 2}, 3, 0, false},      {4, {0, 6, 9, 4, 2}, 3, 7, true},
        {8, {1, 40, 30, 30, 3}, 20, 11, false}, {8, {1, 40, 30, 30, 3}, 20, 11, true},
    };
    for (const TokenCase& c : cases) {
        const ColumnScheduler::Walk& w = c.walk;
        SCOPED_TRACE(std::to_string(c.threads) + " threads, token at " + std::to_string(c.column) +
                     "," + std::to_string(c.row) +
                     (c.inHandOn ? " in the hand-on" : " in the trace"));
        RenderProgress progress;
        CancelToken& token = progress.cancelToken();
        ColumnScheduler scheduler(progress, c.threads);
        const std::size_t places = std::size_t(w.batch);
        // Per cell: the pixel traced there, and whether its trace ended with the token set.
        struct Held {
            int column = -1, row = -1;
            bool sawToken = false;
        };
        std::vector<Held> cells(scheduler.slotCount(w) * places);
        std::vector<std::pair<int, int>> handedOn;
        const int columns = scheduler.run(
            w,
            [&](int i, int j, ColumnScheduler::Cell cell) {
                if (!c.inHandOn && i == c.column && j == c.row)
                    token.cancel();
                cells[cell.slot * places + std::size_t(cell.index)] = {i, j, token.cancelled()};
            },
            [&](int i, int j, ColumnScheduler::Cell cell) {
                const Held& held = cells[cell.slot * places + std::size_t(cell.index)];
                EXPECT_EQ(held.column, i);
                EXPECT_EQ(held.row, j);
                EXPECT_FALSE(held.sawToken) << "a trace the token may have cut is handed on";
                handedOn.emplace_back(i, j);
                if (c.inHandOn && i == c.column && j == c.row)
                    token.cancel();
            },
            [](std::size_t) {});
        // The walk's first pixels, in order, and never the one whose trace set it.
        for (std::size_t k = 0; k < handedOn.size(); ++k) {
            EXPECT_EQ(handedOn[k].first, w.firstColumn + int(k) / w.height);
            EXPECT_EQ(handedOn[k].second, int(k) % w.height);
        }
        const std::size_t upTo =
            std::size_t(c.column - w.firstColumn) * std::size_t(w.height) + std::size_t(c.row);
        if (c.inHandOn) {
            // The hand-on is in walk order on every thread count: exactly up to it.
            EXPECT_EQ(handedOn.size(), upTo + 1);
        } else if (c.threads == 1) {
            EXPECT_EQ(handedOn.size(), upTo);
        } else {
            EXPECT_LE(handedOn.size(), upTo);
        }
        EXPECT_EQ(columns, int(handedOn.size()) / w.height);
        EXPECT_TRUE(token.cancelled());
    }
}

namespace {

/// A progress asked within columns every millisecond. It logs its calls and
/// cancels when asked within column `cancelIn` for the `asks`-th time there.
class PolledProgress : public RenderProgress {
public:
    PolledProgress(int cancelIn, int asks) : cancelIn_(cancelIn), asks_(asks) {}
    std::chrono::milliseconds pollInterval() const override { return std::chrono::milliseconds(1); }
    void setValue(int v) override {
        column_ = v;
        values.push_back(v);
        eventsInColumn = 0;
    }
    bool wasCanceled() const override { return column_ == cancelIn_ && eventsInColumn > asks_; }
    // The first call in a column is its start's; the others come from within it.
    void processEvents() override { ++eventsInColumn; }

    std::vector<int> values;
    int eventsInColumn = 0;

private:
    int cancelIn_, asks_;
    int column_ = -1;
};

} // namespace

// A pixel that does not end by itself (a glass pixel deep down, which stops
// only at the token) leaves the calling thread free: it processes events and
// asks the progress while it waits, and the cancel it finds stops the pixel
// through the token. One thread asked for traces on a worker then.
TEST(ColumnScheduler, APolledProgressIsAskedWhileAPixelTakesLong) {
    for (unsigned int threads : {1u, 4u}) {
        SCOPED_TRACE(std::to_string(threads) + " threads");
        PolledProgress progress(1, 3);
        const CancelToken& token = progress.cancelToken();
        ColumnScheduler scheduler(progress, threads);
        const ColumnScheduler::Walk walk{0, 4, 5, 5, 2};
        EXPECT_GE(scheduler.workerCount(walk), 1u);
        const std::thread::id caller = std::this_thread::get_id();
        std::atomic<bool> endless{false}, callerTraced{false};
        std::vector<std::pair<int, int>> handedOn;
        const int columns = scheduler.run(
            walk,
            [&](int i, int j, ColumnScheduler::Cell) {
                if (std::this_thread::get_id() == caller)
                    callerTraced = true;
                if (i != 1 || j != 2)
                    return;
                endless = true;
                // Bounded only so that a failure ends: the token must come first.
                const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(60);
                while (!token.cancelled() && std::chrono::steady_clock::now() < giveUp)
                    std::this_thread::yield();
            },
            [&](int i, int j, ColumnScheduler::Cell) { handedOn.emplace_back(i, j); },
            [](std::size_t) {});
        EXPECT_TRUE(endless.load());
        EXPECT_TRUE(token.cancelled());
        EXPECT_FALSE(callerTraced.load());
        EXPECT_EQ(columns, 1);
        EXPECT_EQ(progress.values, (std::vector<int>{0, 1}));
        EXPECT_GT(progress.eventsInColumn, 3) << "events were processed within the column";
        // Column 1 stopped before its endless pixel.
        ASSERT_GE(handedOn.size(), 5u);
        EXPECT_LE(handedOn.size(), 7u);
        EXPECT_EQ(handedOn.back().first, handedOn.size() > 5 ? 1 : 0);
    }
}

// A cancel found at a column start sets the token, so that workers tracing
// ahead stop too; a walk with the token already set traces nothing at all.
TEST(ColumnScheduler, ACancelAtAColumnStartSetsTheTokenAndASetTokenWalksNothing) {
    for (unsigned int threads : {1u, 4u}) {
        SCOPED_TRACE(std::to_string(threads) + " threads");
        std::vector<std::string> log;
        LoggingProgress progress(log, 2);
        ColumnScheduler scheduler(progress, threads);
        const ColumnScheduler::Walk walk{0, 8, 6, 6, 2};
        const auto none = [](int, int, ColumnScheduler::Cell) {};
        EXPECT_EQ(scheduler.run(walk, none, none, [](std::size_t) {}), 2);
        EXPECT_TRUE(progress.cancelToken().cancelled());

        std::atomic<int> traced{0};
        int handed = 0;
        RenderProgress silent;
        silent.cancelToken().cancel();
        ColumnScheduler stopped(silent, threads);
        EXPECT_EQ(stopped.run(
                      walk, [&](int, int, ColumnScheduler::Cell) { ++traced; },
                      [&](int, int, ColumnScheduler::Cell) { ++handed; }, [](std::size_t) {}),
                  0);
        EXPECT_EQ(traced.load(), 0);
        EXPECT_EQ(handed, 0);
    }
}
