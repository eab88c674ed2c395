#pragma once

#include "accel/Accelerator.h"
#include "accel/LightCube.h"
#include "accel/PreparedScene.h"
#include "accel/WideBvh.h"

#include <memory>
#include <vector>

/// Answers shadow rays, where only whether something blocks counts.
///
/// At construction it builds a LightCube around each point light the
/// container names (SurfaceList::lightPositions, set by the tracer before the
/// structure is built): a shadow ray towards such a light, whose end point
/// (origin + tmax * direction) lies at the light up to rounding, then costs
/// one cell of the cube and the few primitives in it. Every other ray (those
/// of directional lights, rays the cube cannot vouch for) walks the hierarchy
/// for any hit, stopping at the first blocker; a small scene is asked in list
/// order, stopping alike. Read-only after construction.
class LightBuffer : public Accelerator {
public:
    static constexpr int kMaxLights = 16;

    explicit LightBuffer(const SurfaceList* list);
    ~LightBuffer() override = default;

    bool intersect(const Ray& ray, double tmin, double tmax, TracingContext& ctx) const override;
    bool intersect(const Ray& ray, double tmin, double tmax, TracingContext& ctx,
                   RayCounters& counters) const override;
    size_t memoryBytes() const override;

    /// Lights whose cube has been built and is in use.
    int cubeCount() const;
    /// Calls visit(position, cube) for each light with a cube in use.
    template <class Visit> void forEachCube(Visit&& visit) const {
        for (const Light& l : lights_)
            if (l.cube)
                visit(l.position, *l.cube);
    }

private:
    struct Light {
        Vec3 position;
        double tolerance = 0;
        std::unique_ptr<const LightCube> cube;
    };

    /// The light the ray ends at, or null.
    const Light* lightAt(const Vec3& end) const;
    template <bool kCounted>
    bool query(const Ray& ray, double tmin, double tmax, TracingContext& ctx,
               RayCounters* counters) const;

    PreparedScene scene_;
    WideBvh bvh_;
    std::vector<Light> lights_;
};
