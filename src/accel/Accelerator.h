#pragma once

#include "geometry/Ray.h"
#include "scene/TracingContext.h"

class SurfaceList;

/// A spatial index over a SurfaceList, built for one render and read-only after
/// construction (several threads may call intersect at once).
///
/// intersect() must give exactly the plain loop's answer: true iff some surface
/// has a hit with tmin < t < tmax (triangles inclusive), with ctx filled by the
/// surface the in-order loop would report, ties included. ctx.t is preset to tmax.
class Accelerator {
public:
    explicit Accelerator(const SurfaceList* list) : surfaceList(list) {}
    Accelerator(const Accelerator&) = delete;
    Accelerator& operator=(const Accelerator&) = delete;
    virtual ~Accelerator() = default;

    virtual bool intersect(const Ray& ray, double tmin, double tmax, TracingContext& ctx) const = 0;

protected:
    const SurfaceList* surfaceList;
};
