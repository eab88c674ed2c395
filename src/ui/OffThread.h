#pragma once

#include "parallel/ThreadPool.h"

#include <QMetaObject>
#include <QObject>
#include <functional>
#include <memory>
#include <mutex>
#include <system_error>

/// Work for the program's pool whose answer comes back to the thread of a
/// receiver (the window's): run() posts `work`, and `done` is called with its
/// result on the receiver's thread, as an event, once the work has returned.
/// The way back ends with this object, which the receiver owns: a result that
/// comes later is dropped on the pool, and one already on its way goes with
/// the receiver's events. Work never waits for the receiver.
class OffThread {
public:
    explicit OffThread(QObject* receiver) : box_(std::make_shared<Box>()) {
        box_->receiver = receiver;
    }
    ~OffThread() {
        std::lock_guard lock(box_->mutex);
        box_->receiver = nullptr;
    }
    OffThread(const OffThread&) = delete;
    OffThread& operator=(const OffThread&) = delete;

    /// False, with nothing run, when the pool could not start a thread for it.
    template <class Result>
    bool run(std::function<Result()> work, std::function<void(Result&)> done) {
        try {
            ThreadPool::shared().post([box = box_, work = std::move(work), done = std::move(done)] {
                auto result = std::make_shared<Result>(work());
                // Held while the event is posted: the receiver cannot go meanwhile.
                std::lock_guard lock(box->mutex);
                if (box->receiver)
                    QMetaObject::invokeMethod(
                        box->receiver, [result, done] { done(*result); }, Qt::QueuedConnection);
            });
        } catch (const std::system_error&) {
            return false;
        }
        return true;
    }

private:
    struct Box {
        std::mutex mutex;
        QObject* receiver = nullptr;
    };
    std::shared_ptr<Box> box_;
};
