#pragma once

#include "accel/RayCounters.h"
#include "geometry/AABBox.h"
#include "geometry/Ray.h"
#include "scene/AcceleratorType.h"
#include "scene/TracingContext.h"

#include <cstddef>

class SurfaceList;

/// A spatial index over a SurfaceList, built for one render and read-only after
/// construction (several threads may call intersect at once).
///
/// intersect() must give exactly the plain loop's answer: true iff some surface
/// has a hit with tmin < t < tmax (triangles inclusive), with ctx filled by the
/// surface the in-order loop would report, ties included. ctx.t is preset to tmax.
/// The light buffer, asked only by shadow rays, answers whether anything is hit.
class Accelerator {
public:
    /// `type` is the structure's own, which the outline of a built structure goes by.
    Accelerator(const SurfaceList* list, AcceleratorType type) : surfaceList(list), type_(type) {}
    Accelerator(const Accelerator&) = delete;
    Accelerator& operator=(const Accelerator&) = delete;
    virtual ~Accelerator() = default;

    virtual bool intersect(const Ray& ray, double tmin, double tmax, TracingContext& ctx) const = 0;
    /// The same query, adding what it costs to `counters` (a separate
    /// instantiation of the walk: the one above counts nothing).
    virtual bool intersect(const Ray& ray, double tmin, double tmax, TracingContext& ctx,
                           RayCounters& counters) const = 0;
    /// Whether anything is hit in (tmin, tmax), intersect's answer, found by
    /// the first surface met that is hit rather than the nearest: for shadow
    /// rays that nobody watches, where only the answer counts. The default
    /// asks intersect.
    virtual bool occluded(const Ray& ray, double tmin, double tmax) const {
        TracingContext ctx;
        ctx.t = tmax;
        return intersect(ray, tmin, tmax, ctx);
    }
    /// Heap bytes the structure holds, its prepared scene included.
    virtual size_t memoryBytes() const = 0;

    /// The union of the boxes of the container's surfaces, as its own
    /// updateBoundingBox would find it, to the bit (the build asks every
    /// surface for its box anyway), or null if the structure did not note it.
    const AABBox* listBox() const { return hasListBox_ ? &listBox_ : nullptr; }

    /// Which structure this is, without a virtual call.
    AcceleratorType type() const { return type_; }

protected:
    void setListBox(const AABBox& box) {
        listBox_ = box;
        hasListBox_ = true;
    }

    const SurfaceList* surfaceList;

private:
    AcceleratorType type_;
    AABBox listBox_;
    bool hasListBox_ = false;
};
