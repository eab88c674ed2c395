#pragma once

#include "geometry/Ray.h"
#include "scene/Surface.h"
#include "scene/TracingContext.h"

#include <cassert>
#include <cmath>
#include <cstdint>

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
    NearestHit(double tmin, double tmax, TracingContext& ctx)
        : tmin_(tmin), tmax_(tmax), ctx_(ctx) {}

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
        pending_ = nullptr;
        ctx_.t = probe.t;
        ctx_.hitPoint = probe.hitPoint;
        ctx_.normal = probe.normal;
        ctx_.shader = probe.shader;
    }

    /// A hit at `t` that the caller computed itself, bit for bit as
    /// `surface.intersect` would with the bound of bound() (inclusive surfaces)
    /// or just above it (strict ones). The context is filled only by finish(),
    /// and only for the winner, so a cheap test can stand in for the full one.
    /// Returns whether the hit leads now.
    bool offer(double t, uint32_t index, bool inclusive, const Surface& surface) {
        if (found_ && !beats(t, index, inclusive))
            return false;
        found_ = true;
        best_ = t;
        index_ = index;
        inclusive_ = inclusive;
        pending_ = &surface;
        return true;
    }

    /// Completes the search: fills the context from an offered winner (by the
    /// surface's own intersect, so every field is its own) and tells whether
    /// anything was hit. Needed only after offer().
    bool finish(const Ray& ray) {
        if (pending_) {
            const double bound = inclusive_ ? best_ : std::nextafter(best_, INFINITY);
            [[maybe_unused]] const bool hit = pending_->intersect(ray, tmin_, bound, ctx_);
            assert(hit && ctx_.t == best_);
            pending_ = nullptr;
        }
        return found_;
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
    const Surface* pending_ = nullptr;
};
