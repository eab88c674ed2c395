#pragma once

#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>

/// Holds work on other threads until the test lets it go, one pass at a time:
/// each call of pass() waits for its own release(). Bounded, so that a window
/// that waits for the work fails instead of hanging. Shared by the work and
/// the test (std::shared_ptr), so that it outlives whichever ends first.
class WorkGate {
public:
    /// In the work: counts itself and waits for its release.
    void pass() {
        std::unique_lock lock(mutex_);
        const int mine = ++entered_;
        changed_.notify_all();
        if (!changed_.wait_for(lock, std::chrono::seconds(10), [&] { return released_ >= mine; }))
            timedOut_ = true;
    }
    /// Lets the next waiting (or coming) pass go.
    void release() {
        std::lock_guard lock(mutex_);
        ++released_;
        changed_.notify_all();
    }
    /// Passes begun so far.
    int entered() const {
        std::lock_guard lock(mutex_);
        return entered_;
    }
    /// Whether a pass gave up waiting.
    bool timedOut() const {
        std::lock_guard lock(mutex_);
        return timedOut_;
    }

private:
    mutable std::mutex mutex_;
    std::condition_variable changed_;
    int entered_ = 0, released_ = 0;
    bool timedOut_ = false;
};
