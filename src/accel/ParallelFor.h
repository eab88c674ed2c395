#pragma once

#include <algorithm>
#include <atomic>
#include <cstddef>
#include <functional>

/// Calls work() on `threads` threads at once, the calling thread among them,
/// and returns when every call has returned. The other threads come from a
/// pool kept for the life of the program: a build runs about ten parallel
/// passes, and starting and joining fresh threads for each costs about a third
/// of a millisecond per pass on eight threads, a tenth of the build. A call
/// made while the pool is busy (from inside a job, or from another thread at
/// the same time) starts threads of its own instead, as before the pool. An exception thrown by the
/// calling thread's work() is passed on once the others have returned.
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
