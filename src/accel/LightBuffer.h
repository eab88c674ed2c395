#pragma once

#include "accel/Accelerator.h"
#include "accel/LightCube.h"
#include "accel/SurfaceBvh.h"

#include <memory>
#include <vector>

/// Answers shadow rays, where only whether something blocks counts.
///
/// At construction it builds a LightCube around each point light the
/// container names (SurfaceList::lightPositions, set by the tracer before the
/// structure is built): a shadow ray towards such a light, whose end point
/// (origin + tmax * direction) lies at the light up to rounding, then costs
/// one cell of the cube and the few leaves in it. Every other ray (those of
/// directional lights, rays the cube cannot vouch for) walks a bounding volume
/// hierarchy for any hit, stopping at the first blocker. Read-only after
/// construction; the context is left as it was given.
class LightBuffer : public Accelerator {
public:
    static constexpr int kMaxLights = 16;

    explicit LightBuffer(const SurfaceList* list);
    ~LightBuffer() override = default;

    bool intersect(const Ray& ray, double tmin, double tmax, TracingContext& ctx) const override;

    const SurfaceBvh& hierarchy() const { return bvh_; }
    /// Lights whose cube has been built and is in use.
    int cubeCount() const;
    size_t memoryBytes() const;

private:
    struct Light {
        Vec3 position;
        double tolerance = 0;
        std::unique_ptr<const LightCube> cube;
    };

    /// The light the ray ends at, or null.
    const Light* lightAt(const Vec3& end) const;

    SurfaceBvh bvh_;
    double sceneMagnitude_ = 0;
    std::vector<Light> lights_;
};
