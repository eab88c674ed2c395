#pragma once

#include "geometry/Color3T.h"
#include "geometry/Ray.h"
#include "scene/TracingContext.h"

#include <cstddef>

/// What a traced ray is to the ray that spawned it.
enum class RayKind { Primary, Reflected, Refracted };

/// Told, by the tracer's own traceRay and shade, every step they take for the
/// rays of one pixel (Raytracer::tracePixel), in the order they take them:
///
///     ray   = beginRay (miss | hit ambient light* [reflect ray?] [refract ray?]) endRay
///     light = shadow [lit]
///
/// where `ray?` is either a nested ray or cutOff() when the depth limit stops
/// it (the tracer then adds black for it). A refraction that ends in total
/// internal reflection is told by refract() alone, with nothing nested.
///
/// Every function does nothing by default, so an observer that wants one
/// number (the rays of a pixel, say) overrides one function. The references
/// are valid only during the call. A render without an observer runs a copy
/// of the same code in which every call is empty and compiled away.
class TraceObserver {
public:
    virtual ~TraceObserver() = default;

    /// A ray is traced: `depth` levels are left (at least 1), and its nearest
    /// hit is searched for in the open interval (tmin, tmax).
    virtual void beginRay(RayKind /*kind*/, unsigned /*depth*/, const Ray& /*ray*/, double /*tmin*/,
                          double /*tmax*/) {}
    /// A ray of `kind` was due but the depth limit left no level for it.
    virtual void cutOff(RayKind /*kind*/) {}
    /// Nothing was hit: the ray takes the background colour.
    virtual void miss(const Color3& /*background*/) {}
    /// The nearest hit, as the surface and the container filled `ctx` (with
    /// listPosition naming the surface) and with viewDir set. `entering` is the
    /// tracer's test for refraction: the ray arrives on the side the normal
    /// points to; otherwise it is inside and refraction turns the normal.
    virtual void hit(const TracingContext& /*ctx*/, bool /*entering*/) {}
    /// The material's ambient colour, the first term of the hit's colour.
    virtual void ambient(const Color3& /*colour*/) {}
    /// The shadow ray towards light `light` (its index in the tracer's list)
    /// from the hit, searched in (tmin, maxT), and the light's colour at the
    /// point as the light gave it with the ray (after its falloff), whether
    /// or not it gets through. When `blocked`, `blocker` holds the t and list
    /// position of the blocker the query found: the nearest, or with the light
    /// buffer the first found.
    virtual void shadow(std::size_t /*light*/, const Ray& /*ray*/, double /*tmin*/, double /*maxT*/,
                        const Color3& /*lightColour*/, bool /*blocked*/,
                        const TracingContext& /*blocker*/) {}
    /// The unblocked light's term `term` was added; `ctx` holds its lightDir
    /// and lightColor as the material saw them.
    virtual void lit(std::size_t /*light*/, const TracingContext& /*ctx*/, const Color3& /*term*/) {
    }
    /// A mirror ray is spawned, its colour to be weighted by `weight`; `mirror`
    /// is what its direction was made of (Ray::mirror with the hit's normal).
    virtual void reflect(const Color3& /*weight*/, const Ray::Mirror& /*mirror*/) {}
    /// The material refracts: a refracted ray is spawned with `weight`, or
    /// none when `totalInternalReflection`. `refraction` holds the numbers of
    /// Snell's law that decided it (Ray::refraction with the normal turned
    /// towards the ray and the index the tracer passed).
    virtual void refract(const Color3& /*weight*/, bool /*totalInternalReflection*/,
                         const Ray::Refraction& /*refraction*/) {}
    /// The ray's colour, the sum of its terms before any clamping.
    virtual void endRay(const Color3& /*colour*/) {}
};
