#include "render/LiveTrace.h"

#include <chrono>
#include <memory>

LiveTrace::LiveTrace(Receiver receiver) : receiver_(std::move(receiver)) {}

LiveTrace::~LiveTrace() {
    stop();
}

void LiveTrace::cancel() {
    cancelled_.store(true);
}

void LiveTrace::stop() {
    cancel();
    job_.wait();
}

bool LiveTrace::running() const {
    return !job_.finished();
}

std::uint64_t LiveTrace::start(const Raytracer& tracer, SurfaceList& scene,
                               const PixelSampler& sampler, const LivePasses::Request& request) {
    stop();
    cancelled_.store(false);
    const std::uint64_t run = ++run_;
    const auto started = std::chrono::steady_clock::now();
    job_ = ThreadPool::shared().start([this, &tracer, &scene, sampler, request, run, started] {
        LivePasses passes(tracer, scene, sampler, request);
        passes.prepare();
        for (int k = 0; k < LivePasses::kPasses; ++k) {
            if (!passes.trace(k, cancelled_))
                return;
            Pass pass;
            pass.run = run;
            pass.index = k;
            pass.final = k + 1 == LivePasses::kPasses;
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
