#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>

class RenderProgress;

/// Runs the per-pixel work of a render over a range of image columns, apart
/// from what that work is. Pixels are walked column by column, top to bottom
/// within a column, and split into batches of consecutive pixels. Worker
/// threads (of the program's pool, ThreadPool::shared()) trace whole batches ahead, taken in walk
/// order; the calling thread hands every pixel on in walk order and, before the first pixel of each
/// column, does the column's progress work: setValue(column), then
/// wasCanceled() and, unless cancelled, processEvents(). A cancel stops the
/// hand-on before that column: the columns already handed on are complete, no
/// later pixel is handed on, and traced pixels that were not handed on are
/// dropped.
///
/// Between its trace and its hand-on a pixel's result waits in a cell: place
/// `index` of one slot of a ring of slots, each holding one batch, index 0
/// the batch's first pixel. The storage is the caller's, for slotCount() slots
/// of `batch` places. A pixel is handed on after it was traced; a slot is
/// released, on the calling thread, once the hand-on is done with its batch
/// (after the batch's last pixel, or where a cancel stopped the walk inside
/// it), and only then takes another batch. So data a trace keeps per batch can
/// be reset at index 0 and collected when the slot is released.
///
/// Each worker calls its own copy of `trace` and, per pixel, reads nothing on
/// the calling thread's stack: every call the calling thread makes writes to
/// that stack, and a worker reading a cache line of it would lose the line
/// again and again. So what `trace` reads per pixel belongs in its captures, by
/// value.
///
/// With one thread (or a walk of one batch) no worker is used: the calling
/// thread does the column's progress work and then, pixel by pixel, traces it
/// and at once hands it on, all in slot 0; the walk of a plain loop. A
/// progress with a poll interval (RenderProgress) has one worker even then,
/// so that the calling thread is free to ask it while a pixel takes long.
///
/// The progress's cancel token stops the walk between two pixels: the workers
/// trace no pixel once it is set, and the hand-on stops before the next pixel
/// (its trace may have been cut short). A worker that sees the token set
/// within a pixel has published the batch after seeing it, so the hand-on,
/// which asks the token after taking the batch, sees it too: a pixel cut short
/// is never handed on.
class ColumnScheduler {
public:
    /// The pixels of a render and how they are split between threads.
    struct Walk {
        int firstColumn = 0;
        int endColumn = 0; ///< one past the last column
        int height = 0;    ///< rows per column, from 0
        /// Consecutive pixels of the walk that a worker traces at a time.
        int batch = 1;
        /// Batches per worker that may be traced ahead of the hand-on: the
        /// memory a render holds, and its slack for an expensive batch.
        int slotsPerWorker = 1;
    };

    /// Where one pixel's result waits for the calling thread.
    struct Cell {
        std::size_t slot;
        int index; ///< place in the slot's batch; 0 starts a batch
    };

    /// Work on pixel (column, row) whose result belongs in `cell`.
    using PixelWork = std::function<void(int column, int row, Cell cell)>;
    /// Work on a slot whose batch the hand-on is done with.
    using SlotWork = std::function<void(std::size_t slot)>;

    /// `threads` is the most worker threads a walk may use.
    ColumnScheduler(RenderProgress& progress, unsigned int threads);

    /// Worker threads run() uses for `walk`: never more than it has batches,
    /// and 0 when the calling thread does everything.
    unsigned int workerCount(const Walk& walk) const;
    /// Slots of the ring for `walk`: the caller keeps storage for that many batches.
    std::size_t slotCount(const Walk& walk) const;

    /// Calls `trace` for every pixel of `walk` (on worker threads, possibly
    /// ahead of the hand-on), `handOn` for each in walk order on the calling
    /// thread, and `release` for each slot the hand-on is done with; stops at a
    /// cancel. Returns the columns handed on whole: a cancel within a column
    /// may have handed on some of its first pixels. An exception thrown on the
    /// calling thread ends the walk and is passed on once the workers are done.
    int run(const Walk& walk, const PixelWork& trace, const PixelWork& handOn,
            const SlotWork& release);

private:
    using Clock = std::chrono::steady_clock;

    /// The column's progress work; false when the render was cancelled.
    bool beginColumn(int column);
    /// Before a pixel within a column: asks a polled progress when it is due,
    /// and is false once the render is cancelled.
    bool carryOn();
    /// Processes events and asks wasCanceled(), within a column.
    void poll();
    int runOnCallingThread(const Walk& walk, const PixelWork& trace, const PixelWork& handOn,
                           const SlotWork& release);
    int runWithWorkers(const Walk& walk, unsigned int workers, const PixelWork& trace,
                       const PixelWork& handOn, const SlotWork& release);

    RenderProgress& progress_;
    unsigned int threads_;
    std::chrono::milliseconds interval_;
    Clock::time_point nextPoll_; ///< when a polled progress is next asked
};
