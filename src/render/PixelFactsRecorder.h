#pragma once

#include "render/PixelFacts.h"
#include "render/TraceObserver.h"

/// A trace observer that keeps the PixelFacts of one pixel: the primary ray's
/// hit and the number of rays traced. The cost is not a step of the trace;
/// the caller adds it from the pixel's counters.
class PixelFactsRecorder : public TraceObserver {
public:
    void beginRay(RayKind kind, unsigned depth, const Ray& ray, double tmin, double tmax) override;
    void miss(const Color3& background) override;
    void hit(const TracingContext& ctx, bool entering) override;

    const PixelFacts& facts() const { return facts_; }

private:
    PixelFacts facts_;
    /// The primary ray's direction length: its t counts in these.
    double primaryScale_ = 0.0;
    /// The primary ray's answer has come: later hits belong to deeper rays.
    bool answered_ = false;
};
