/*
 * Runs one job on several threads through the shared pool.
 */
#include "parallel/ParallelFor.h"

#include "parallel/ThreadPool.h"

void onThreads(unsigned threads, const std::function<void()>& work) {
    // The caller counts as one, so 4 gives 3; the test keeps 0 from wrapping.
    ThreadPool::shared().run(threads > 1 ? threads - 1 : 0, work, work);
}
