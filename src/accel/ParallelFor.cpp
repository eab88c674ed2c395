#include "accel/ParallelFor.h"

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <exception>
#include <mutex>
#include <thread>
#include <vector>

namespace {

/// Whether the current thread is one of the pool's.
thread_local bool tPoolThread = false;

/// Threads that wait for a job, run it once each, and wait again. One job at
/// a time; the pool grows to the most threads a job has asked for.
class Pool {
public:
    static Pool& instance() {
        static Pool pool;
        return pool;
    }

    ~Pool() {
        {
            std::lock_guard lock(mutex_);
            stop_ = true;
        }
        wake_.notify_all();
        for (std::thread& t : threads_)
            t.join();
    }

    /// Runs the job on `helpers` pool threads and the calling thread; false,
    /// with nothing run, when the pool is taken.
    bool run(unsigned helpers, const std::function<void()>& work) {
        // Taken by another thread's job, or by the job this thread is running.
        if (tPoolThread || busy_.exchange(true, std::memory_order_acquire))
            return false;
        struct Release {
            std::atomic<bool>& busy;
            ~Release() { busy.store(false, std::memory_order_release); }
        } release{busy_};
        {
            std::lock_guard lock(mutex_);
            while (threads_.size() < helpers)
                threads_.emplace_back([this, k = threads_.size()] { serve(k); });
            work_ = &work;
            wanted_ = helpers;
            pending_ = helpers;
            ++generation_;
        }
        wake_.notify_all();
        std::exception_ptr failure;
        try {
            work();
        } catch (...) {
            failure = std::current_exception();
        }
        {
            // The helpers read the job through the caller's frame: wait for all.
            std::unique_lock lock(mutex_);
            done_.wait(lock, [&] { return pending_ == 0; });
            work_ = nullptr;
        }
        if (failure)
            std::rethrow_exception(failure);
        return true;
    }

private:
    Pool() = default;

    /// The life of pool thread k: each job that asks for it, once.
    void serve(size_t k) {
        tPoolThread = true;
        std::uint64_t served = 0;
        std::unique_lock lock(mutex_);
        for (;;) {
            wake_.wait(lock, [&] { return stop_ || (generation_ != served && k < wanted_); });
            if (stop_)
                return;
            served = generation_;
            const std::function<void()>& work = *work_;
            lock.unlock();
            work(); // what it throws ends the program, as on a thread of its own
            lock.lock();
            if (--pending_ == 0)
                done_.notify_one();
        }
    }

    std::atomic<bool> busy_{false}; ///< a job runs
    std::mutex mutex_;
    std::condition_variable wake_, done_;
    std::vector<std::thread> threads_;
    const std::function<void()>* work_ = nullptr;
    size_t wanted_ = 0;  ///< pool threads the job runs on: threads 0 to wanted_ - 1
    size_t pending_ = 0; ///< of them, those not yet returned
    std::uint64_t generation_ = 0;
    bool stop_ = false;
};

} // namespace

void onThreads(unsigned threads, const std::function<void()>& work) {
    if (threads <= 1) {
        work();
        return;
    }
    if (Pool::instance().run(threads - 1, work))
        return;
    std::vector<std::thread> pool;
    for (unsigned t = 1; t < threads; ++t)
        pool.emplace_back(work);
    work();
    for (std::thread& t : pool)
        t.join();
}
