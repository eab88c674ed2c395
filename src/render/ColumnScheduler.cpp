/*
 * Walks the pixels either in a plain loop or with workers that trace batches ahead into a ring of
 * slots. In the threaded walk one mutex guards the slots' done flags and the batch counters. A
 * worker takes the next granted batch, traces it unlocked and sets its slot's flag; the calling
 * thread waits for that flag, hands the batch on, releases the slot and grants one more batch
 * while any remain. Storage sized by slotCount() fits run() only for the same walk.
 */
#include "render/ColumnScheduler.h"

#include "render/RenderProgress.h"

#include <algorithm>
#include <cassert>
#include <condition_variable>
#include <mutex>
#include <thread>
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

} // namespace

ColumnScheduler::ColumnScheduler(RenderProgress& progress, unsigned int threads)
    : progress_(progress), threads_(threads) {}

unsigned int ColumnScheduler::workerCount(const Walk& walk) const {
    // More workers than batches would only be started to find nothing to do.
    const std::int64_t workers = std::min<std::int64_t>(threads_, batchCount(walk));
    // A single worker is turned into 0, which sends run() to the plain loop.
    return workers <= 1 ? 0u : unsigned(workers);
}

std::size_t ColumnScheduler::slotCount(const Walk& walk) const {
    const unsigned int workers = workerCount(walk);
    if (workers == 0)
        return 1;
    return std::size_t(
        std::min<std::int64_t>(std::int64_t(workers) * walk.slotsPerWorker, batchCount(walk)));
}

bool ColumnScheduler::beginColumn(int column) {
    progress_.setValue(column);
    if (progress_.wasCanceled())
        return false;
    progress_.processEvents();
    return true;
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
            // With height 3 and batch 4, a cancel before the second column finds index 3: a
            // part-filled batch still to release.
            if (index != 0)
                release(0);
            return column - walk.firstColumn;
        }
        for (int row = 0; row < walk.height; ++row) {
            trace(column, row, Cell{0, index});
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
    const std::int64_t batches = batchCount(walk);
    const std::size_t ringSize = slotCount(walk);
    const int height = walk.height;

    // Batch b is traced into slot b % ringSize. The calling thread releases a
    // slot when it has handed on the slot's last pixel, and only then grants
    // the batch that reuses it, so a slot never holds two batches at once.
    std::mutex mutex;
    std::condition_variable workAvailable, batchDone;
    std::vector<char> done(ringSize, 0);
    std::int64_t granted = std::min<std::int64_t>(std::int64_t(ringSize), batches);
    std::int64_t taken = 0;
    bool closed = false;

    auto worker = [&, walk, pixels, ringSize, height, trace] {
        for (;;) {
            std::int64_t batch;
            {
                std::unique_lock lock(mutex);
                workAvailable.wait(lock, [&] { return taken < granted || closed; });
                // Checked before taking, so after a cancel batches granted but not yet taken are
                // not traced.
                if (closed)
                    break;
                batch = taken++;
            }
            const std::size_t slot = std::size_t(batch % std::int64_t(ringSize));
            const std::int64_t first = batch * walk.batch;
            const int count = int(std::min<std::int64_t>(walk.batch, pixels - first));
            // Batch 1 of size 4 at height 3 starts at pixel 4: second column, row 1.
            int column = walk.firstColumn + int(first / height);
            int row = int(first % height);
            for (int index = 0; index < count; ++index) {
                trace(column, row, Cell{slot, index});
                if (++row == height) {
                    row = 0;
                    ++column;
                }
            }
            {
                // The lock makes the batch's results visible to the calling thread by the time it
                // sees the flag.
                std::lock_guard lock(mutex);
                done[slot] = 1;
            }
            // Only the calling thread waits for batches.
            batchDone.notify_one();
        }
    };

    std::vector<std::thread> pool;
    pool.reserve(workers);
    for (unsigned int t = 0; t < workers; ++t)
        pool.emplace_back(worker);

    int column = walk.firstColumn;
    std::int64_t p = 0;     // the pixel being handed on
    std::int64_t batch = 0; // its batch, in slot `slot` at place `index`
    std::size_t slot = 0;
    int index = 0;
    for (; column < walk.endColumn; ++column) {
        if (!beginColumn(column))
            break;
        for (int row = 0; row < height; ++row) {
            // One wait covers the whole batch, since its flag is set only after its last pixel.
            if (index == 0) {
                std::unique_lock lock(mutex);
                batchDone.wait(lock, [&] { return done[slot] != 0; });
            }
            handOn(column, row, Cell{slot, index});
            ++p;
            if (++index == walk.batch || p == pixels) {
                release(slot);
                {
                    std::lock_guard lock(mutex);
                    // Cleared together with the grant; a stale flag would let the hand-on read the
                    // slot before its next batch is traced.
                    done[slot] = 0;
                    // After batch 0 with 3 slots and enough batches, granted becomes 4, so batch 3
                    // may enter slot 0.
                    granted = std::min(batches, batch + 1 + std::int64_t(ringSize));
                }
                // One slot was released: one worker is enough to take it.
                workAvailable.notify_one();
                ++batch;
                slot = slot + 1 == ringSize ? 0 : slot + 1;
                index = 0;
            }
        }
    }
    if (index != 0)
        release(slot);
    {
        std::lock_guard lock(mutex);
        // Set under the lock so that no worker misses it between testing its condition and going
        // to sleep.
        closed = true;
    }
    workAvailable.notify_all();
    // Workers finish the batch they are in before they exit, and use this function's locals until
    // then.
    for (std::thread& t : pool)
        t.join();
    return column - walk.firstColumn;
}
