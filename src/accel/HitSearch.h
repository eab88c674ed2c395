#pragma once

#include "accel/FloatRounding.h"
#include "accel/PreparedScene.h"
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

    HitSearch(const PreparedScene& scene, double tmin, double tmax, TracingContext& ctx,
              RayCounters* counters = nullptr)
        : tally(counters), scene_(scene), tmin_(tmin), tmax_(tmax), ctx_(ctx) {}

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
            take(ctx_.t, inclusive);
            index_ = position;
            indexKnown_ = true;
            pending_ = false;
        }
    }

    /// A hit of the scene's prepared triangle `id` (with its unit normal),
    /// found with a bound of at most bound(). Returns whether it leads now.
    /// Where the triangle sits in the list is looked up only if a tie asks,
    /// and its surface only for the winner.
    bool offer(const TriangleHit& hit, uint32_t id, const Vec3& normal) {
        if constexpr (kAny) {
            // Only the answer counts, but the blocker is named for an observer.
            found_ = true;
            ctx_.t = hit.t;
            ctx_.listPosition = scene_.position(id);
            return true;
        } else {
            if (found_ && !beats(hit.t, id))
                return false;
            take(hit.t, true);
            indexKnown_ = false;
            pending_ = true;
            pendingId_ = id;
            pendingHit_ = hit;
            pendingNormal_ = normal;
            return true;
        }
    }

    /// Completes the search: fills the context for an offered winner and tells
    /// whether anything was hit.
    bool finish(const Ray& ray) {
        if (pending_) {
            scene_.triangleSurface(pendingId_).record(ray, pendingHit_, pendingNormal_, ctx_);
            pending_ = false;
        }
        if constexpr (!kAny)
            if (found_)
                ctx_.listPosition = index();
        return found_;
    }

    [[no_unique_address]] Tally<kCounted> tally;

private:
    /// List position of the surface that leads.
    uint32_t index() {
        if (!indexKnown_) {
            index_ = scene_.position(pendingId_);
            indexKnown_ = true;
        }
        return index_;
    }

    /// The bound under which any hit of the surface beats the best so far.
    double admitting(uint32_t position, bool inclusive) {
        if (!found_)
            return tmax_;
        if (inclusive) // t <= bound: a tie beats unless an inclusive later surface leads
            return inclusive_ && index() > position ? -nextUp(-best_) : best_;
        // t < bound: a tie beats only a strict later surface
        return !inclusive_ && index() > position ? nextUp(best_) : best_;
    }

    /// Whether a hit of prepared triangle `id` at t beats the best so far.
    bool beats(double t, uint32_t id) {
        if (t != best_)
            return t < best_;
        if (!inclusive_)
            return true;
        return scene_.position(id) > index();
    }

    void take(double t, bool inclusive) {
        found_ = true;
        best_ = t;
        inclusive_ = inclusive;
    }

    const PreparedScene& scene_;
    double tmin_;
    double tmax_;
    TracingContext& ctx_;
    bool found_ = false;
    bool inclusive_ = false;
    bool indexKnown_ = false;
    bool pending_ = false;
    uint32_t index_ = 0;
    uint32_t pendingId_ = 0;
    double best_ = 0.0;
    TriangleHit pendingHit_{};
    Vec3 pendingNormal_;
};

template <bool kCounted = false> using NearestHit = HitSearch<HitQuery::Nearest, kCounted>;
template <bool kCounted = false> using AnyHit = HitSearch<HitQuery::Any, kCounted>;
