#pragma once

#include "parallel/ThreadPool.h"
#include "render/LivePasses.h"

#include <QImage>
#include <cstdint>
#include <functional>

class Raytracer;
class SurfaceList;

/// Runs the passes of a live trace behind the caller, on the program's pool:
/// start() returns at once, and each pass, once complete, is handed to the
/// receiver on the pool's thread, the last one marked final. A new start(),
/// stop() and the destructor cancel the running run (it stops before its next
/// pixel, or once a structure being built is complete) and wait until it has
/// stopped and dropped its structure: from then on the scene is the caller's
/// again. So there is never more than one run, and a cancelled run hands on
/// no pass that it did not complete.
class LiveTrace {
public:
    struct Pass {
        std::uint64_t run = 0; ///< which start() it came from, counting from 1
        int index = 0;         ///< 0 is the coarsest
        bool final = false;    ///< every pixel traced: the render's image
        QImage image;
        ViewSummary summary;
        double msSinceStart = 0.0; ///< from start() to the pass complete
    };
    /// Called on a thread of the pool, with nothing locked.
    using Receiver = std::function<void(Pass&& pass)>;

    explicit LiveTrace(Receiver receiver);
    ~LiveTrace();
    LiveTrace(const LiveTrace&) = delete;
    LiveTrace& operator=(const LiveTrace&) = delete;

    /// Stops the running run, then traces the request's passes; returns the
    /// new run's number. The tracer and the scene must stay as they are
    /// until the run has ended or been stopped (see LivePasses); the tracer's
    /// rays ask the run's cancel meanwhile (Raytracer::setCancelToken).
    std::uint64_t start(Raytracer& tracer, SurfaceList& scene, const PixelSampler& sampler,
                        const LivePasses::Request& request);
    /// Asks the running run to stop, without waiting (a receiver may ask).
    void cancel();
    /// cancel(), then waits until the run has stopped.
    void stop();
    /// Whether a run is under way (not yet stopped or done).
    bool running() const;
    std::uint64_t lastRun() const { return run_; }

private:
    Receiver receiver_;
    CancelToken cancel_;
    std::uint64_t run_ = 0;
    ThreadPool::Background job_;
};
