#pragma once

#include <atomic>

/// A request to stop a render, made from any thread and seen by every thread
/// of the render: the tracer asks it before each pixel and, within a pixel,
/// at each hit whose material both reflects and refracts, where the rays
/// double at every level (any other ray tree has at most one ray per level),
/// so that even a glass pixel at depth 1000 stops at once. Asking costs one
/// relaxed load of a cache line that nobody writes while the token is not set
/// (the token has the line to itself wherever it lives: a worker asking it
/// must not share a line with the stack it sits on).
///
/// The pixels a render was tracing when the token was set are dropped, never
/// written: a tree the token stopped has a colour of no meaning. Once set the
/// token stays set until reset(), which nobody may call while a render that
/// asks it runs.
class alignas(64) CancelToken {
public:
    void cancel() { cancelled_.store(true, std::memory_order_relaxed); }
    void reset() { cancelled_.store(false, std::memory_order_relaxed); }
    bool cancelled() const { return cancelled_.load(std::memory_order_relaxed); }

private:
    std::atomic<bool> cancelled_{false};
};
