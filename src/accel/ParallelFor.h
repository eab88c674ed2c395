#pragma once

#include <algorithm>
#include <atomic>
#include <cstddef>
#include <thread>
#include <vector>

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
    std::vector<std::thread> pool;
    for (unsigned t = 1; t < std::min<size_t>(threads, chunks); ++t)
        pool.emplace_back(work);
    work();
    for (std::thread& t : pool)
        t.join();
    return chunks;
}
