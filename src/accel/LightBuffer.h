#pragma once

#include <atomic>
#include <memory>
#include <mutex>

#include "accel/Accelerator.h"
#include "accel/LightCube.h"
#include "accel/SurfaceBvh.h"

/// Answers shadow rays, where only whether something blocks counts.
///
/// The container does not say where the lights are, but a point light's shadow
/// rays do: each ends (origin + tmax * direction) at the light, up to rounding.
/// The buffer learns such end points; once enough rays have ended at one, it
/// builds that light's LightCube, after which a shadow ray towards the light
/// costs one cell of the cube and the few leaves in it. Every other ray (those
/// of directional lights, rays before the cube exists, rays the cube cannot
/// vouch for) walks a bounding volume hierarchy for any hit, stopping at the
/// first blocker.
///
/// The learnt lights and their cubes are the only state that changes after
/// construction: a light's position is written before it is published, its cube
/// is built by exactly one thread and published once, both through atomics, so
/// queries from many threads need no lock. Every path gives the exact answer,
/// so what has been learnt changes the speed, never an answer. The context is
/// left as it was given.
class LightBuffer : public Accelerator {
public:
    static constexpr int kMaxLights = 16;

    /// `raysPerLight`: shadow rays that must end at a point before its cube is
    /// built; 0 chooses 512 plus one per bounded surface. A cube costs about as
    /// much to build as the hierarchy takes for three shadow rays per surface,
    /// so it is built only for a light that has already had that many rays'
    /// worth of the cheaper start: a render then never pays much more than the
    /// better of the two.
    explicit LightBuffer(const SurfaceList* list, unsigned raysPerLight = 0);
    ~LightBuffer() override;

    bool intersect(const Ray& ray, double tmin, double tmax, TracingContext& ctx) const override;

    const SurfaceBvh& hierarchy() const { return bvh_; }
    /// Lights whose cube has been built and is in use.
    int cubeCount() const;
    size_t memoryBytes() const;

private:
    struct Light {
        Vec3 position;
        double tolerance = 0;
        std::atomic<unsigned> rays{0};
        std::atomic<const LightCube*> cube{nullptr};
    };

    /// The learnt light the ray ends at, or null (learning it if there is room).
    Light* lightAt(const Vec3& end) const;
    void build(Light& light) const;

    SurfaceBvh bvh_;
    double sceneMagnitude_ = 0;
    unsigned raysPerLight_ = 0;
    mutable std::mutex learning_;
    mutable std::atomic<int> lightCount_{0};
    mutable Light lights_[kMaxLights];
};
