#include "accel/LightBuffer.h"

#include "accel/HitSearch.h"
#include "geometry/NumericConstants.h"
#include "scene/SurfaceList.h"

#include <algorithm>
#include <cmath>
#include <new>

namespace {
/// End points beyond this are no point light's (a directional light's shadow
/// rays run to FLT_MAX).
constexpr double kFarthestLight = 1e30;
} // namespace

LightBuffer::LightBuffer(const SurfaceList* list)
    : Accelerator(list, LIGHT_BUFFER), scene_(*list), bvh_(scene_) {
    setListBox(scene_.listBox());
    if (scene_.small())
        return;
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
        light.tolerance = 16.0 * kUnitRoundoff * (size + scene_.magnitude());
        try {
            auto cube = std::make_unique<LightCube>(scene_, light.position, light.tolerance);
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

template <bool kCounted>
bool LightBuffer::query(const Ray& ray, double tmin, double tmax, TracingContext& ctx,
                        RayCounters* counters) const {
    // The container sends shadow rays here without its box pre-test; the plain
    // loop it stands for has it, and rounding lets a surface be hit just
    // outside its box, so the answer keeps it.
    AnyHit<kCounted> search(scene_, tmin, tmax, ctx, counters);
    if (!surfaceList->boxAdmits(ray))
        return false;
    const PreparedScene::Reach reach =
        scene_.small() ? PreparedScene::Reach::Plain : scene_.reach(ray, tmin, tmax);
    if (reach == PreparedScene::Reach::Plain) {
        scene_.testAll(ray, search);
        return search.finish(ray);
    }
    if (reach == PreparedScene::Reach::Far) {
        // The cubes are exact for origins within the boxes' reach alone.
        scene_.testUnbounded(ray, search);
        scene_.testObjects(ray, search);
        if (!search.done())
            bvh_.walk(ray, search, scene_.farPad(ray));
        return search.finish(ray);
    }
    if (tmax > 0.0 && tmin <= tmax) {
        const Light* light = lightAt(ray.origin + tmax * ray.direction);
        if (light && light->cube) {
            const LightCube::Answer a = light->cube->occluded(ray, search);
            if (a != LightCube::Answer::Unknown)
                return a == LightCube::Answer::Blocked;
        }
    }
    scene_.testUnbounded(ray, search);
    if (!search.done())
        bvh_.walk(ray, search);
    return search.finish(ray);
}

bool LightBuffer::intersect(const Ray& ray, double tmin, double tmax, TracingContext& ctx) const {
    return query<false>(ray, tmin, tmax, ctx, nullptr);
}

bool LightBuffer::intersect(const Ray& ray, double tmin, double tmax, TracingContext& ctx,
                            RayCounters& counters) const {
    return query<true>(ray, tmin, tmax, ctx, &counters);
}

int LightBuffer::cubeCount() const {
    int n = 0;
    for (const Light& l : lights_)
        n += l.cube != nullptr;
    return n;
}

size_t LightBuffer::memoryBytes() const {
    size_t bytes = sizeof(*this) + scene_.memoryBytes() + bvh_.memoryBytes() +
                   lights_.capacity() * sizeof(Light);
    for (const Light& l : lights_)
        if (l.cube)
            bytes += l.cube->memoryBytes();
    return bytes;
}
