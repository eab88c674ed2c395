#include "accel/LightBuffer.h"

#include "scene/SurfaceList.h"

#include <algorithm>
#include <cmath>
#include <new>

namespace {
constexpr BvhCosts kTriangleCosts{1.0, 8};
constexpr BvhCosts kObjectCosts{0.5, 4};
constexpr double kUnitRoundoff = 0x1p-53;
/// End points beyond this are no point light's (a directional light's shadow
/// rays run to FLT_MAX).
constexpr double kFarthestLight = 1e30;
} // namespace

LightBuffer::LightBuffer(const SurfaceList* list)
    : Accelerator(list), bvh_(*list, kTriangleCosts, kObjectCosts) {
    bvh_.forEachLeaf([&](bool, uint32_t, uint32_t, const double* box) {
        for (int k = 0; k < 6; ++k)
            if (std::isfinite(box[k]))
                sceneMagnitude_ = std::max(sceneMagnitude_, std::fabs(box[k]));
    });
    for (const Vec3& position : list->lightPositions) {
        if (lights_.size() == size_t(kMaxLights))
            break;
        const double size =
            std::max({std::fabs(position[0]), std::fabs(position[1]), std::fabs(position[2])});
        if (!(size < kFarthestLight))
            continue;
        // Shadow rays towards one light end within a few roundings of it,
        // whatever point of the scene they leave from.
        Light light;
        light.position = position;
        light.tolerance = 16.0 * kUnitRoundoff * (size + sceneMagnitude_);
        try {
            auto cube =
                std::make_unique<LightCube>(bvh_, light.position, light.tolerance, sceneMagnitude_);
            if (cube->usable())
                light.cube = std::move(cube);
        } catch (const std::bad_alloc&) {
            // No cube then: the hierarchy answers for this light.
        }
        lights_.push_back(std::move(light));
    }
}

const LightBuffer::Light* LightBuffer::lightAt(const Vec3& end) const {
    for (const Light& l : lights_) {
        bool matches = true;
        for (int a = 0; a < 3 && matches; ++a)
            matches = std::fabs(end[a] - l.position[a]) <= l.tolerance;
        if (matches)
            return &l;
    }
    return nullptr;
}

bool LightBuffer::intersect(const Ray& ray, double tmin, double tmax, TracingContext&) const {
    // The container sends shadow rays here without its box pre-test; the plain
    // loop it stands for has it, and rounding lets a surface be hit just
    // outside its box, so the answer keeps it.
    if (!surfaceList->getAABB().intersect(ray))
        return false;
    if (tmax > 0.0 && tmin <= tmax) {
        const Light* light = lightAt(ray.origin + tmax * ray.direction);
        if (light && light->cube) {
            const LightCube::Answer a = light->cube->occluded(ray, tmin, tmax);
            if (a != LightCube::Answer::Unknown)
                return a == LightCube::Answer::Blocked;
        }
    }
    return bvh_.occluded(ray, tmin, tmax);
}

int LightBuffer::cubeCount() const {
    int n = 0;
    for (const Light& l : lights_)
        n += l.cube != nullptr;
    return n;
}

size_t LightBuffer::memoryBytes() const {
    size_t bytes = sizeof(*this) + bvh_.memoryBytes();
    for (const Light& l : lights_)
        if (l.cube)
            bytes += l.cube->memoryBytes();
    return bytes;
}
