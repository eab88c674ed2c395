#pragma once

#include <algorithm>
#include <atomic>
#include <cstddef>
#include <functional>

/// Calls work() on `threads` threads at once, the calling thread among them,
/// and returns when every call has returned. The others are the program's
/// pool (ThreadPool::shared()), whatever the caller is doing: a call from
/// inside a job, or from another thread at the same time, runs on threads of
/// its own too. An exception thrown by the calling thread's work() is passed
/// on once the others have returned.
void onThreads(unsigned threads, const std::function<void()>& work);

/// Calls body(chunk, begin, end) for the chunks [begin, end) of [0, n), each
/// of at least `grain` items, on up to `threads` threads (the calling one
/// among them). Chunk k always covers the same items, so results kept per
/// chunk and joined in chunk order do not depend on the number of threads.
/// Returns the number of chunks.
template <class Body> size_t parallelChunks(size_t n, size_t grain, unsigned threads, Body&& body) {
    const size_t chunks = std::max<size_t>(1, std::min<size_t>(64, n / std::max<size_t>(grain, 1)));
    std::atomic<size_t> next{0};
    auto work = [&] {
        for (size_t k; (k = next.fetch_add(1)) < chunks;)
            body(k, n * k / chunks, n * (k + 1) / chunks);
    };
    const unsigned used = unsigned(std::min<size_t>(std::max(threads, 1u), chunks));
    if (used <= 1)
        work();
    else
        onThreads(used, work);
    return chunks;
}
