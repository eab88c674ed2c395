#include "accel/LightBuffer.h"

#include <algorithm>
#include <cmath>
#include <new>

#include "scene/SurfaceList.h"

namespace {
constexpr BvhCosts kTriangleCosts{1.0, 8};
constexpr BvhCosts kObjectCosts{0.5, 4};
constexpr double kUnitRoundoff = 0x1p-53;
/// End points beyond this are no point light's (a directional light's shadow
/// rays run to FLT_MAX).
constexpr double kFarthestLight = 1e30;
} // namespace

LightBuffer::LightBuffer(const SurfaceList* list, unsigned raysPerLight)
    : Accelerator(list), bvh_(*list, kTriangleCosts, kObjectCosts) {
    size_t bounded = 0;
    bvh_.forEachLeaf([&](bool, uint32_t, uint32_t count, const double* box) {
        bounded += count;
        for (int k = 0; k < 6; ++k)
            if (std::isfinite(box[k]))
                sceneMagnitude_ = std::max(sceneMagnitude_, std::fabs(box[k]));
    });
    raysPerLight_ = raysPerLight ? raysPerLight : unsigned(std::min<size_t>(512 + bounded, 1u << 30));
}

LightBuffer::~LightBuffer() {
    for (Light& light : lights_)
        delete light.cube.load();
}

LightBuffer::Light* LightBuffer::lightAt(const Vec3& end) const {
    auto matches = [&end](const Light& l) {
        for (int a = 0; a < 3; ++a)
            if (!(std::fabs(end[a] - l.position[a]) <= l.tolerance))
                return false;
        return true;
    };
    int count = lightCount_.load(std::memory_order_acquire);
    for (int i = 0; i < count; ++i)
        if (matches(lights_[i]))
            return &lights_[i];
    if (count == kMaxLights)
        return nullptr;
    const double size = std::max({std::fabs(end[0]), std::fabs(end[1]), std::fabs(end[2])});
    if (!(size < kFarthestLight))
        return nullptr;
    const std::lock_guard<std::mutex> lock(learning_);
    count = lightCount_.load(std::memory_order_relaxed);
    for (int i = 0; i < count; ++i)
        if (matches(lights_[i]))
            return &lights_[i];
    if (count == kMaxLights)
        return nullptr;
    // Shadow rays towards one light end within a few roundings of it, whatever
    // point of the scene they leave from.
    Light& light = lights_[count];
    light.position = end;
    light.tolerance = 16.0 * kUnitRoundoff * (size + sceneMagnitude_);
    lightCount_.store(count + 1, std::memory_order_release);
    return &light;
}

void LightBuffer::build(Light& light) const {
    try {
        auto cube = std::make_unique<LightCube>(bvh_, light.position, light.tolerance, sceneMagnitude_);
        if (cube->usable())
            light.cube.store(cube.release(), std::memory_order_release);
    } catch (const std::bad_alloc&) {
        // No cube then: the hierarchy keeps answering for this light.
    }
}

bool LightBuffer::intersect(const Ray& ray, double tmin, double tmax, TracingContext&) const {
    // The container sends shadow rays here without its box pre-test; the plain
    // loop it stands for has it, and rounding lets a surface be hit just
    // outside its box, so the answer keeps it.
    if (!surfaceList->getAABB().intersect(ray))
        return false;
    if (tmax > 0.0 && tmin <= tmax) {
        const Vec3 end = ray.origin + tmax * ray.direction;
        if (Light* light = lightAt(end)) {
            if (const LightCube* cube = light->cube.load(std::memory_order_acquire)) {
                const LightCube::Answer a = cube->occluded(ray, tmin, tmax);
                if (a != LightCube::Answer::Unknown)
                    return a == LightCube::Answer::Blocked;
            } else if (light->rays.fetch_add(1, std::memory_order_relaxed) + 1 == raysPerLight_) {
                build(*light);
            }
        }
    }
    return bvh_.occluded(ray, tmin, tmax);
}

int LightBuffer::cubeCount() const {
    int n = 0;
    for (int i = 0; i < lightCount_.load(std::memory_order_acquire); ++i)
        n += lights_[i].cube.load(std::memory_order_acquire) != nullptr;
    return n;
}

size_t LightBuffer::memoryBytes() const {
    size_t bytes = sizeof(*this) + bvh_.memoryBytes();
    for (int i = 0; i < lightCount_.load(std::memory_order_acquire); ++i)
        if (const LightCube* cube = lights_[i].cube.load(std::memory_order_acquire))
            bytes += cube->memoryBytes();
    return bytes;
}
