#pragma once

#include <cmath>
#include <cstdint>

#include "geometry/Ray.h"
#include "scene/Surface.h"
#include "scene/TracingContext.h"

/// The nearest-hit search of one ray through a spatial index, giving exactly the
/// answer of the container's in-order loop although surfaces are visited in the
/// index's order.
///
/// The loop tests surface i against the best t found before it: strict surfaces
/// replace the best only when t < best, triangles (inclusive bounds) also when
/// t == best. Hence of several hits at exactly the same t the loop reports the
/// last triangle among them if there is one, else the first surface. Candidates
/// are asked with a bound one ulp above the best, so that hits tying with it are
/// seen, and only the winner's fields reach the caller's context.
class NearestHit {
public:
    NearestHit(double tmin, double tmax, TracingContext& ctx) : tmin_(tmin), tmax_(tmax), ctx_(ctx) {}

    /// Tests `surface`, which sits at position `index` of the container's list;
    /// `inclusive` tells whether it accepts hits on its bounds (triangles).
    void test(const Surface& surface, uint32_t index, bool inclusive, const Ray& ray) {
        TracingContext probe;
        const double bound = found_ ? std::nextafter(best_, INFINITY) : tmax_;
        if (!surface.intersect(ray, tmin_, bound, probe))
            return;
        if (found_ && !beats(probe.t, index, inclusive))
            return;
        found_ = true;
        best_ = probe.t;
        index_ = index;
        inclusive_ = inclusive;
        ctx_.t = probe.t;
        ctx_.hitPoint = probe.hitPoint;
        ctx_.normal = probe.normal;
        ctx_.shader = probe.shader;
    }

    bool found() const { return found_; }

    /// Upper end of the interval still worth searching. A cell or box whose
    /// entry equals it may still hold a tying winner, so callers cull only what
    /// starts strictly beyond it.
    double bound() const { return found_ ? best_ : tmax_; }

private:
    bool beats(double t, uint32_t index, bool inclusive) const {
        if (t != best_)
            return t < best_;
        if (inclusive != inclusive_)
            return inclusive;
        return inclusive ? index > index_ : index < index_;
    }

    double tmin_;
    double tmax_;
    TracingContext& ctx_;
    bool found_ = false;
    double best_ = 0.0;
    uint32_t index_ = 0;
    bool inclusive_ = false;
};
