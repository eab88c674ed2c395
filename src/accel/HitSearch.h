#pragma once

#include "accel/FloatRounding.h"
#include "accel/RayCounters.h"
#include "geometry/Ray.h"
#include "scene/PreparedTriangle.h"
#include "scene/Surface.h"
#include "scene/TracingContext.h"
#include "scene/Triangle.h"

#include <cstdint>

/// The two questions a structure is asked: the nearest hit (every query of the
/// tracer except the light buffer's) and whether anything is hit at all.
enum class HitQuery { Nearest, Any };

/// Counters of one query, or nothing at all: the ordinary instantiation of a
/// walk calls empty functions that the compiler removes.
template <bool kCounted> struct Tally {
    explicit Tally(RayCounters*) {}
    void node() {}
    void boxes(unsigned) {}
    void primitives(unsigned) {}
};
template <> struct Tally<true> {
    explicit Tally(RayCounters* c) : counters(c) { ++counters->queries; }
    void node() { ++counters->nodesVisited; }
    void boxes(unsigned n) { counters->boxesTested += n; }
    void primitives(unsigned n) { counters->primitivesTested += n; }
    RayCounters* counters;
};

/// The search of one ray through a structure, giving exactly the answer of the
/// container's in-order loop although surfaces are visited in the structure's
/// order.
///
/// The loop tests surface i against the best t found before it: strict
/// surfaces replace the best only when t < best, triangles (inclusive bounds)
/// also when t == best. Hence of several hits at exactly the same t the loop
/// reports the last triangle among them if there is one, else the first
/// surface. Each surface is asked with the bound under which any hit it reports
/// beats the best so far (surfaces filter by the bound only, so the bound does
/// not change the hit itself); it then writes straight into the caller's
/// context. A prepared triangle is only offered, and the winner among them
/// fills the context once, in finish().
///
/// The any-hit search stops at the first hit; only its answer counts, but it
/// leaves that hit's t and list position in the context, so that an observer
/// of the tracer can name the blocker (the first found, not the nearest).
/// Either search writes the winner's list position (TracingContext::listPosition).
template <HitQuery kQuery, bool kCounted = false> class HitSearch {
public:
    static constexpr bool kAny = kQuery == HitQuery::Any;

    HitSearch(double tmin, double tmax, TracingContext& ctx, RayCounters* counters = nullptr)
        : tally(counters), tmin_(tmin), tmax_(tmax), ctx_(ctx) {}

    double tmin() const { return tmin_; }
    /// Upper end of the interval still worth searching. A cell or box whose
    /// entry equals it may still hold a tying winner, so callers cull only what
    /// starts strictly beyond it.
    double bound() const { return kAny || !found_ ? tmax_ : best_; }
    /// Whether the answer is settled (an any-hit search that found something).
    bool done() const { return kAny && found_; }
    bool found() const { return found_; }

    /// Tests `surface`, at position `position` of the container's list;
    /// `inclusive` tells whether it accepts hits on its bounds (triangles).
    void testSurface(const Surface& surface, uint32_t position, bool inclusive, const Ray& ray) {
        tally.primitives(1);
        if constexpr (kAny) {
            if (!found_ && surface.intersect(ray, tmin_, tmax_, ctx_)) {
                found_ = true;
                ctx_.listPosition = position;
            }
        } else {
            if (!surface.intersect(ray, tmin_, admitting(position, inclusive), ctx_))
                return;
            take(ctx_.t, position, inclusive);
            pending_ = nullptr;
        }
    }

    /// A hit of a prepared triangle found with a bound of at most bound().
    /// Returns whether it leads now.
    bool offer(const TriangleHit& hit, uint32_t position, const Triangle& triangle,
               const Vec3& normal) {
        if constexpr (kAny) {
            // Only the answer counts, but the blocker is named for an observer.
            found_ = true;
            ctx_.t = hit.t;
            ctx_.listPosition = position;
            return true;
        } else {
            if (found_ && !beats(hit.t, position, true))
                return false;
            take(hit.t, position, true);
            pending_ = &triangle;
            pendingHit_ = hit;
            pendingNormal_ = normal;
            return true;
        }
    }

    /// Completes the search: fills the context for an offered winner and tells
    /// whether anything was hit.
    bool finish(const Ray& ray) {
        if (pending_) {
            pending_->record(ray, pendingHit_, pendingNormal_, ctx_);
            pending_ = nullptr;
        }
        if constexpr (!kAny)
            if (found_)
                ctx_.listPosition = index_;
        return found_;
    }

    [[no_unique_address]] Tally<kCounted> tally;

private:
    /// The bound under which any hit of the surface beats the best so far.
    double admitting(uint32_t position, bool inclusive) const {
        if (!found_)
            return tmax_;
        if (inclusive) // t <= bound: a tie beats unless an inclusive later surface leads
            return inclusive_ && index_ > position ? -nextUp(-best_) : best_;
        // t < bound: a tie beats only a strict later surface
        return !inclusive_ && index_ > position ? nextUp(best_) : best_;
    }

    bool beats(double t, uint32_t position, bool inclusive) const {
        if (t != best_)
            return t < best_;
        if (inclusive != inclusive_)
            return inclusive;
        return inclusive ? position > index_ : position < index_;
    }

    void take(double t, uint32_t position, bool inclusive) {
        found_ = true;
        best_ = t;
        index_ = position;
        inclusive_ = inclusive;
    }

    double tmin_;
    double tmax_;
    TracingContext& ctx_;
    bool found_ = false;
    bool inclusive_ = false;
    uint32_t index_ = 0;
    double best_ = 0.0;
    const Triangle* pending_ = nullptr;
    TriangleHit pendingHit_{};
    Vec3 pendingNormal_;
};

template <bool kCounted = false> using NearestHit = HitSearch<HitQuery::Nearest, kCounted>;
template <bool kCounted = false> using AnyHit = HitSearch<HitQuery::Any, kCounted>;
