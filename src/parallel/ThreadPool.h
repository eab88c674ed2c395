#pragma once

#include <cstddef>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

/// Threads kept for the life of the pool, each running one job at a time and
/// then waiting for the next: the only place the program starts threads.
///
/// A job runs on threads of its own, all at once: run() takes idle threads
/// and starts new ones when there are not enough, and a thread comes back to
/// the idle ones before the run it served returns. So jobs may wait on each
/// other's threads (a build's work queue, a render's workers waiting for the
/// hand-on), a job may itself ask for threads, and two threads may run jobs at
/// the same time: none of them waits for a thread that another job holds. The
/// pool holds as many threads as were ever busy at once; a program that runs
/// one job of n helpers after another keeps n of them.
///
/// Handing a pass to eight kept threads and having them back takes about a
/// tenth of a millisecond on a shared machine, the time they take to wake;
/// starting and joining eight threads takes two to forty times as long, the
/// more the busier the machine (bench/ThreadPoolBench).
class ThreadPool {
public:
    ThreadPool();
    ThreadPool(const ThreadPool&) = delete;
    ThreadPool& operator=(const ThreadPool&) = delete;
    /// Joins every thread once its posted work, if any, has ended; no run()
    /// may be going on.
    ~ThreadPool();

    /// The program's pool, which the builds and the renders share.
    static ThreadPool& shared();
    /// Threads the hardware runs at once, at least 1.
    static unsigned hardwareThreads();

    /// Calls helperWork() on `helpers` threads of the pool and callerWork() on
    /// the calling thread, all at the same time, and returns when every call
    /// has returned. An exception thrown by callerWork() is passed on once the
    /// helpers have returned; one thrown by helperWork() ends the program, as
    /// on a thread of its own. Throws std::system_error, with nothing run,
    /// when a thread cannot be started.
    void run(unsigned helpers, const std::function<void()>& helperWork,
             const std::function<void()>& callerWork);

    /// Calls work() on a thread of the pool, an idle one or one started for
    /// it, and returns at once: work nobody waits for (a structure the window
    /// shows when it is ready). Its thread is the pool's again once work()
    /// has returned, before what it captured is gone. An exception from work()
    /// ends the program. The pool's destructor waits for it; what it refers
    /// to must outlive it. Throws std::system_error, with nothing run, when a
    /// thread cannot be started.
    void post(std::function<void()> work);

    /// Threads started so far.
    std::size_t threadCount() const;

private:
    struct Job;
    struct Worker;
    struct Detached;

public:
    /// A job that start() set going: it runs until its work has returned,
    /// which wait() waits for, and so does the destructor, so the work never
    /// outlives what it was handed. Empty (nothing to wait for) when made by
    /// default or moved from.
    class Background {
    public:
        Background();
        Background(Background&& other) noexcept;
        Background& operator=(Background&& other) noexcept;
        ~Background();

        /// Returns once the work has returned; at once when it has, or for an
        /// empty handle.
        void wait();
        /// Whether the work has returned (true for an empty handle).
        bool finished() const;

    private:
        friend class ThreadPool;
        Background(ThreadPool* pool, std::unique_ptr<Detached> job);
        ThreadPool* pool_ = nullptr;
        std::unique_ptr<Detached> job_;
    };

    /// Calls work() on one thread of the pool and returns at once, for work
    /// that must not hold up its caller (a live trace behind the window); the
    /// work may itself run jobs on the pool. Throws std::system_error, with
    /// nothing run, when a thread cannot be started. An exception thrown by
    /// work() ends the program, as on a thread of its own.
    Background start(std::function<void()> work);

private:
    /// An idle thread, started when there is none; the lock must be held.
    Worker& takeIdle();

    /// A new idle thread; the mutex is held.
    void startWorker();
    void serve(Worker& worker);

    mutable std::mutex mutex_;
    std::vector<std::unique_ptr<Worker>> workers_;
    std::vector<Worker*> idle_;
    bool stop_ = false;
};
