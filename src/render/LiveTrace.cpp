/*
 * Runs a trace as a background job and hands the receiver each finished pass. The job uses this
 * object's token and receiver, so start(), stop() and the destructor cancel it and wait for its
 * end before those are reused or destroyed.
 */
#include "render/LiveTrace.h"

#include "render/Raytracer.h"

#include <chrono>
#include <memory>

LiveTrace::LiveTrace(Receiver receiver) : receiver_(std::move(receiver)) {}

LiveTrace::~LiveTrace() {
    stop();
}

void LiveTrace::cancel() {
    cancel_.cancel();
}

void LiveTrace::stop() {
    cancel();
    job_.wait();
}

bool LiveTrace::running() const {
    return !job_.finished();
}

std::uint64_t LiveTrace::start(Raytracer& tracer, SurfaceList& scene, const PixelSampler& sampler,
                               const LivePasses::Request& request) {
    stop();
    // Only after stop(): cleared earlier, the token would let the old job trace on.
    cancel_.reset();
    const std::uint64_t run = ++run_;
    const auto started = std::chrono::steady_clock::now();
    // The sampler and the request are copied, so the caller's may go once start() returns; the
    // tracer and the scene are held by reference.
    job_ = ThreadPool::shared().start([this, &tracer, &scene, sampler, request, run, started] {
        // The rays ask the run's cancel while it traces; the tracer's own
        // again before the last pass is handed on, after which the window
        // may trace through it.
        struct Asking {
            Raytracer& tracer;
            // Runs on an early return too, and after the destructor of passes, which is declared
            // later.
            ~Asking() { tracer.setCancelToken(nullptr); }
        } asking{tracer};
        tracer.setCancelToken(&cancel_);
        LivePasses passes(tracer, scene, sampler, request);
        passes.prepare();
        for (int k = 0; k < LivePasses::kPasses; ++k) {
            if (!passes.trace(k, cancel_))
                return;
            if (k + 1 == LivePasses::kPasses)
                tracer.setCancelToken(nullptr);
            Pass pass;
            pass.run = run;
            pass.index = k;
            pass.final = k + 1 == LivePasses::kPasses;
            // A deep copy, so the receiver's image shares no pixels with the one the next pass
            // draws over.
            pass.image = passes.image().copy();
            pass.summary = passes.summary();
            pass.msSinceStart = std::chrono::duration<double, std::milli>(
                                    std::chrono::steady_clock::now() - started)
                                    .count();
            receiver_(std::move(pass));
        }
    });
    return run;
}
