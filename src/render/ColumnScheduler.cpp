#include "render/ColumnScheduler.h"

#include "parallel/ThreadPool.h"
#include "render/RenderProgress.h"
#include "simd/VectorState.h"

#include <algorithm>
#include <cassert>
#include <condition_variable>
#include <mutex>
#include <vector>

namespace {

// An empty or reversed range counts as 0, so no negative count reaches the callers; widening
// before the product keeps large images from overflowing an int.
std::int64_t pixelCount(const ColumnScheduler::Walk& walk) {
    if (walk.endColumn <= walk.firstColumn || walk.height <= 0)
        return 0;
    return std::int64_t(walk.endColumn - walk.firstColumn) * walk.height;
}

// Rounds up, so a short last batch counts: 10 pixels in batches of 4 give 13 / 4 = 3. The batch
// size must not be 0.
std::int64_t batchCount(const ColumnScheduler::Walk& walk) {
    return (pixelCount(walk) + walk.batch - 1) / walk.batch;
}

/// The slots between the workers and the hand-on. Batch b is traced into slot
/// b % size(). The calling thread releases a slot when it has handed on the
/// slot's last pixel, and only then grants the batch that reuses it, so a slot
/// never holds two batches at once.
class Ring {
public:
    Ring(std::size_t slots, std::int64_t batches)
        : done_(slots, 0), batches_(batches),
          granted_(std::min<std::int64_t>(std::int64_t(slots), batches)) {}

    std::size_t size() const { return done_.size(); }

    /// A worker's next batch; false once the walk is closed.
    bool take(std::int64_t& batch) {
        std::unique_lock lock(mutex_);
        workAvailable_.wait(lock, [&] { return taken_ < granted_ || closed_; });
        if (closed_)
            return false;
        batch = taken_++;
        return true;
    }
    /// A worker has traced the batch in `slot`.
    void traced(std::size_t slot) {
        {
            std::lock_guard lock(mutex_);
            done_[slot] = 1;
        }
        // Only the calling thread waits for batches.
        batchDone_.notify_one();
    }
    /// Waits until the batch in `slot` is traced.
    void waitFor(std::size_t slot) {
        std::unique_lock lock(mutex_);
        batchDone_.wait(lock, [&] { return done_[slot] != 0; });
    }
    /// As waitFor, giving up at `deadline`: false then.
    bool waitUntil(std::size_t slot, std::chrono::steady_clock::time_point deadline) {
        std::unique_lock lock(mutex_);
        return batchDone_.wait_until(lock, deadline, [&] { return done_[slot] != 0; });
    }
    /// The hand-on is done with `slot`, which held `batch`: it takes the batch
    /// a ring's length later.
    void reuse(std::size_t slot, std::int64_t batch) {
        {
            std::lock_guard lock(mutex_);
            done_[slot] = 0;
            granted_ = std::min(batches_, batch + 1 + std::int64_t(done_.size()));
        }
        // One slot was released: one worker is enough to take it.
        workAvailable_.notify_one();
    }
    /// No worker takes another batch.
    void close() {
        {
            std::lock_guard lock(mutex_);
            closed_ = true;
        }
        workAvailable_.notify_all();
    }

private:
    std::mutex mutex_;
    std::condition_variable workAvailable_, batchDone_;
    std::vector<char> done_;
    const std::int64_t batches_;
    std::int64_t granted_;
    std::int64_t taken_ = 0;
    bool closed_ = false;
};

} // namespace

ColumnScheduler::ColumnScheduler(RenderProgress& progress, unsigned int threads)
    : progress_(progress), threads_(threads), interval_(progress.pollInterval()) {}

unsigned int ColumnScheduler::workerCount(const Walk& walk) const {
    // More workers than batches would only be started to find nothing to do.
    const std::int64_t batches = batchCount(walk);
    const std::int64_t workers = std::min<std::int64_t>(threads_, batches);
    if (workers <= 1)
        return batches > 0 && interval_.count() > 0 ? 1u : 0u;
    return unsigned(workers);
}

std::size_t ColumnScheduler::slotCount(const Walk& walk) const {
    const unsigned int workers = workerCount(walk);
    // The caller may have run Qt's AVX2 code (a QImage filled) just before.
    VectorState::settle();
    if (workers == 0)
        return 1;
    return std::size_t(
        std::min<std::int64_t>(std::int64_t(workers) * walk.slotsPerWorker, batchCount(walk)));
}

bool ColumnScheduler::beginColumn(int column) {
    CancelToken& token = progress_.cancelToken();
    progress_.setValue(column);
    if (progress_.wasCanceled())
        token.cancel();
    if (token.cancelled())
        return false;
    progress_.processEvents();
    if (interval_.count() > 0)
        nextPoll_ = Clock::now() + interval_;
    return true;
}

void ColumnScheduler::poll() {
    progress_.processEvents();
    if (progress_.wasCanceled())
        progress_.cancelToken().cancel();
    nextPoll_ = Clock::now() + interval_;
}

inline bool ColumnScheduler::carryOn() {
    // The clock only for a polled progress: a headless walk asks the token alone.
    if (interval_.count() > 0 && Clock::now() >= nextPoll_)
        poll();
    return !progress_.cancelToken().cancelled();
}

int ColumnScheduler::run(const Walk& walk, const PixelWork& trace, const PixelWork& handOn,
                         const SlotWork& release) {
    assert(walk.batch >= 1 && walk.slotsPerWorker >= 1);
    const unsigned int workers = workerCount(walk);
    if (workers == 0)
        return runOnCallingThread(walk, trace, handOn, release);
    return runWithWorkers(walk, workers, trace, handOn, release);
}

int ColumnScheduler::runOnCallingThread(const Walk& walk, const PixelWork& trace,
                                        const PixelWork& handOn, const SlotWork& release) {
    const std::int64_t pixels = pixelCount(walk);
    std::int64_t p = 0;
    int index = 0; // of pixel p in its batch
    for (int column = walk.firstColumn; column < walk.endColumn; ++column) {
        if (!beginColumn(column)) {
            if (index != 0)
                release(0);
            return column - walk.firstColumn;
        }
        for (int row = 0; row < walk.height; ++row) {
            // No poll interval here (a polled progress has a worker), so the
            // token is all there is to ask: after the trace, which it may have
            // cut short, and then the pixel is not handed on.
            trace(column, row, Cell{0, index});
            if (progress_.cancelToken().cancelled()) {
                release(0);
                return column - walk.firstColumn;
            }
            handOn(column, row, Cell{0, index});
            ++p;
            if (++index == walk.batch || p == pixels) {
                release(0);
                index = 0;
            }
        }
    }
    return std::max(walk.endColumn - walk.firstColumn, 0);
}

int ColumnScheduler::runWithWorkers(const Walk& walk, unsigned int workers, const PixelWork& trace,
                                    const PixelWork& handOn, const SlotWork& release) {
    const std::int64_t pixels = pixelCount(walk);
    Ring ring(slotCount(walk), batchCount(walk));
    const std::size_t ringSize = ring.size();
    const int height = walk.height;

    // Each worker runs its own copy of this, so of `trace` and of the walk;
    // the token has a cache line of its own.
    const CancelToken* const token = &progress_.cancelToken();
    auto worker = [&ring, walk, pixels, ringSize, height, trace, token] {
        VectorState::settle();
        for (std::int64_t batch; ring.take(batch);) {
            const std::size_t slot = std::size_t(batch % std::int64_t(ringSize));
            const std::int64_t first = batch * walk.batch;
            const int count = int(std::min<std::int64_t>(walk.batch, pixels - first));
            int column = walk.firstColumn + int(first / height);
            int row = int(first % height);
            // A cancelled walk's batches are published untraced, so that the
            // hand-on waiting for one finds it and stops.
            for (int index = 0; index < count && !token->cancelled(); ++index) {
                trace(column, row, Cell{slot, index});
                if (++row == height) {
                    row = 0;
                    ++column;
                }
            }
            ring.traced(slot);
        }
    };

    int column = walk.firstColumn;
    auto handOnAll = [&] {
        // However the walk ends (a cancel, an exception), the workers go.
        struct Close {
            Ring& ring;
            ~Close() { ring.close(); }
        } close{ring};
        std::int64_t p = 0;     // the pixel being handed on
        std::int64_t batch = 0; // its batch, in slot `slot` at place `index`
        std::size_t slot = 0;
        int index = 0;
        // Waits for the batch in `slot`; a polled progress is asked while it
        // takes long. False when the walk was cancelled meanwhile.
        const auto batchReady = [&] {
            if (interval_.count() == 0) {
                ring.waitFor(slot);
                return true;
            }
            while (!ring.waitUntil(slot, nextPoll_)) {
                poll();
                if (progress_.cancelToken().cancelled())
                    return false;
            }
            return true;
        };
        bool stopped = false;
        for (; column < walk.endColumn; ++column) {
            if (!beginColumn(column))
                break;
            for (int row = 0; row < height; ++row) {
                // The token is asked after the batch is taken: see the class comment.
                stopped = (index == 0 && !batchReady()) || !carryOn();
                if (stopped)
                    break;
                handOn(column, row, Cell{slot, index});
                ++p;
                if (++index == walk.batch || p == pixels) {
                    release(slot);
                    ring.reuse(slot, batch);
                    ++batch;
                    slot = slot + 1 == ringSize ? 0 : slot + 1;
                    index = 0;
                }
            }
            if (stopped)
                break;
        }
        if (index != 0)
            release(slot);
    };
    ThreadPool::shared().run(
        workers,
        [&worker] {
            auto mine = worker;
            mine();
        },
        handOnAll);
    return column - walk.firstColumn;
}
