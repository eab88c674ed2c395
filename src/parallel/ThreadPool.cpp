#include "parallel/ThreadPool.h"

#include <algorithm>
#include <condition_variable>
#include <exception>
#include <thread>

/// One run's helpers: how many have not yet returned, and where the caller
/// waits for the last of them. Lives in run()'s frame.
struct ThreadPool::Job {
    const std::function<void()>* work;
    unsigned pending;
    std::condition_variable done;
    /// A posted job's work, which the job owns: it lives on the heap and its
    /// thread deletes it once run.
    std::function<void()> posted;
};

/// A kept thread and the job it was handed, if any. Each waits on its own
/// condition, so a run wakes exactly the threads it took.
struct ThreadPool::Worker {
    std::condition_variable wake;
    Job* job = nullptr;
    std::thread thread;
};

/// A job of start(): the work and its count, kept on the heap until the
/// handle has waited for it.
struct ThreadPool::Detached {
    std::function<void()> work;
    Job job{&work, 1, {}, {}};
};

namespace {
/// A helper's work, where an exception would otherwise be lost: like an
/// exception on a thread of its own, it ends the program.
void runHelper(const std::function<void()>& work) noexcept {
    work();
}
} // namespace

ThreadPool::ThreadPool() = default;

ThreadPool::~ThreadPool() {
    {
        std::lock_guard lock(mutex_);
        stop_ = true;
    }
    for (const std::unique_ptr<Worker>& w : workers_)
        w->wake.notify_one();
    for (const std::unique_ptr<Worker>& w : workers_)
        w->thread.join();
}

ThreadPool& ThreadPool::shared() {
    static ThreadPool pool;
    return pool;
}

unsigned ThreadPool::hardwareThreads() {
    return std::max(1u, std::thread::hardware_concurrency());
}

std::size_t ThreadPool::threadCount() const {
    std::lock_guard lock(mutex_);
    return workers_.size();
}

void ThreadPool::run(unsigned helpers, const std::function<void()>& helperWork,
                     const std::function<void()>& callerWork) {
    if (helpers == 0) {
        callerWork();
        return;
    }
    Job job{&helperWork, helpers, {}, {}};
    // Woken once the lock is given up, so that they do not wake into it.
    std::vector<Worker*> taken;
    taken.reserve(helpers);
    {
        std::lock_guard lock(mutex_);
        // Started before any is handed the job: a failure leaves nothing running.
        while (idle_.size() < helpers)
            startWorker();
        for (unsigned k = 0; k < helpers; ++k) {
            Worker* w = idle_.back();
            idle_.pop_back();
            w->job = &job;
            taken.push_back(w);
        }
    }
    for (Worker* w : taken)
        w->wake.notify_one();

    std::exception_ptr failure;
    try {
        callerWork();
    } catch (...) {
        failure = std::current_exception();
    }
    {
        // The helpers read the job in this frame: wait for all of them.
        std::unique_lock lock(mutex_);
        job.done.wait(lock, [&] { return job.pending == 0; });
    }
    if (failure)
        std::rethrow_exception(failure);
}

void ThreadPool::startWorker() {
    auto worker = std::make_unique<Worker>();
    Worker& w = *worker;
    workers_.push_back(std::move(worker));
    try {
        w.thread = std::thread([this, &w] { serve(w); });
    } catch (...) {
        workers_.pop_back();
        throw;
    }
    idle_.push_back(&w);
}

void ThreadPool::post(std::function<void()> work) {
    auto job = std::make_unique<Job>();
    job->posted = std::move(work);
    job->work = &job->posted;
    job->pending = 1;
    Worker* w = nullptr;
    {
        std::lock_guard lock(mutex_);
        w = &takeIdle();
        w->job = job.release();
    }
    w->wake.notify_one();
}

void ThreadPool::serve(Worker& w) {
    std::unique_lock lock(mutex_);
    for (;;) {
        w.wake.wait(lock, [&] { return w.job != nullptr || stop_; });
        if (!w.job)
            return;
        Job& job = *w.job;
        const bool posted = job.work == &job.posted;
        lock.unlock();
        runHelper(*job.work);
        lock.lock();
        // Idle again before the run can return, so that the next run finds it.
        w.job = nullptr;
        idle_.push_back(&w);
        if (posted) {
            // Without the lock: what a posted job captured may take a while
            // to go. A job handed to this thread meanwhile waits for it.
            lock.unlock();
            delete &job;
            lock.lock();
        } else if (--job.pending == 0) {
            job.done.notify_one();
        }
    }
}

ThreadPool::Worker& ThreadPool::takeIdle() {
    if (idle_.empty())
        startWorker();
    Worker* w = idle_.back();
    idle_.pop_back();
    return *w;
}

ThreadPool::Background ThreadPool::start(std::function<void()> work) {
    auto job = std::make_unique<Detached>();
    job->work = std::move(work);
    Worker* taken = nullptr;
    {
        std::lock_guard lock(mutex_);
        taken = &takeIdle();
        taken->job = &job->job;
    }
    taken->wake.notify_one();
    return Background(this, std::move(job));
}

ThreadPool::Background::Background() = default;

ThreadPool::Background::Background(ThreadPool* pool, std::unique_ptr<Detached> job)
    : pool_(pool), job_(std::move(job)) {}

ThreadPool::Background::Background(Background&& other) noexcept
    : pool_(other.pool_), job_(std::move(other.job_)) {}

ThreadPool::Background& ThreadPool::Background::operator=(Background&& other) noexcept {
    if (this != &other) {
        wait();
        pool_ = other.pool_;
        job_ = std::move(other.job_);
    }
    return *this;
}

ThreadPool::Background::~Background() {
    wait();
}

void ThreadPool::Background::wait() {
    if (!job_)
        return;
    {
        std::unique_lock lock(pool_->mutex_);
        job_->job.done.wait(lock, [&] { return job_->job.pending == 0; });
    }
    job_.reset();
}

bool ThreadPool::Background::finished() const {
    if (!job_)
        return true;
    std::lock_guard lock(pool_->mutex_);
    return job_->job.pending == 0;
}
