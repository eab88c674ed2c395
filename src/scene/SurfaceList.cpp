#include "scene/SurfaceList.h"

#include "accel/Accelerator.h"
#include "accel/AcceleratorFactory.h"
#include "parallel/ParallelFor.h"
#include "scene/TriangleSoup.h"

#include <algorithm>
#include <cfloat>
#include <cmath>

namespace {
/// Half the thickness given to a zero extent of the scene box, as a share of
/// the box's largest extent or coordinate: far above the rounding of the slab
/// test for any origin within a million times the scene's size.
constexpr double kFlatPad = 1e-6;
} // namespace

SurfaceList::SurfaceList() : Surface(SurfaceKind::List) {}

SurfaceList::~SurfaceList() {
    clearAccelerator();
    removeAllSurfaces();
}

void SurfaceList::addSurface(Surface* s, std::string type) {
    // A mesh's triangles come through here too, but the mesh is one element.
    if (!addingMesh_)
        elements.push_back({std::uint32_t(surfaces.size()), std::move(type)});
    surfaces.emplace_back(s);
    boundingBox.extendBy(s->getAABB());
}

void SurfaceList::addSurface(TriangleSoup* m, std::string type) {
    elements.push_back(
        {std::uint32_t(surfaces.size()), std::move(type), std::int32_t(triangleSoups.size())});
    triangleSoups.emplace_back(m);
    addingMesh_ = true;
    m->addTrianglesToScene(this);
    addingMesh_ = false;
}

void SurfaceList::removeAllSurfaces() {
    // Triangles refer to their meshes, so they go first.
    surfaces.clear();
    triangleSoups.clear();
    elements.clear();
    boundingBox = AABBox();
}

std::size_t SurfaceList::elementAt(std::uint32_t p) const {
    if (p >= surfaces.size())
        return elements.size();
    // The last element starting at or before p: an empty mesh shares its
    // start with the element after it, which is then the one that holds p.
    const auto after =
        std::upper_bound(elements.begin(), elements.end(), p,
                         [](std::uint32_t q, const Element& e) { return q < e.first; });
    if (after == elements.begin())
        return elements.size();
    return std::size_t(after - elements.begin()) - 1;
}

void SurfaceList::updateBoundingBox() {
    boundingBox = AABBox();
    if (surfaces.empty())
        return;
    // Chunk by chunk (none empty) on the build threads, joined in list order:
    // of equal coordinates (+0 and -0) the first in the list stays, as in one pass.
    std::vector<AABBox> parts(64);
    parts.resize(parallelChunks(surfaces.size(), 8192, std::max(1u, buildThreads),
                                [&](size_t k, size_t begin, size_t end) {
                                    for (size_t i = begin; i < end; ++i)
                                        parts[k].extendBy(surfaces[i]->getAABB());
                                }));
    for (const AABBox& part : parts)
        boundingBox.extendBy(part);
}

void SurfaceList::initAccelerator(AcceleratorType type) {
    acceleratorType = type;
    // A structure's build asks every surface for its box anyway and notes
    // their union; without a structure the container asks them itself.
    // (Nothing reads the box while the structure is built.)
    accelerator = createAccelerator(type, this);
    if (const AABBox* box = accelerator ? accelerator->listBox() : nullptr)
        boundingBox = *box;
    else
        updateBoundingBox();
}

void SurfaceList::clearAccelerator() {
    accelerator.reset();
}

bool SurfaceList::intersectAll(const Ray& ray, double tmin, TracingContext& ctx) const {
    bool hit = false;
    const auto first = surfaces.begin();
    for (auto s = first; s != surfaces.end(); ++s)
        if ((*s)->intersect(ray, tmin, ctx.t, ctx)) {
            hit = true;
            ctx.listPosition = std::uint32_t(s - first);
        }
    return hit;
}

bool SurfaceList::boxAdmits(const Ray& ray) const {
    const AABBox& b = boundingBox;
    // A plane makes the box all space, [-FLT_MAX, FLT_MAX] on every axis. The
    // slab test then admits every ray whose origin lies within half that on
    // every axis and whose direction is finite: on an axis the ray moves
    // along, the entry is negative and the exit positive (numerators of at
    // least FLT_MAX / 2 in magnitude, quotients that neither vanish nor change
    // sign); on one it does not, the slab is all of the line. So its six
    // divisions are skipped for those rays, with the same answer.
    if (b.min[0] == -kFloatMax && b.min[1] == -kFloatMax && b.min[2] == -kFloatMax &&
        b.max[0] == kFloatMax && b.max[1] == kFloatMax && b.max[2] == kFloatMax) {
        constexpr double kHalf = 0.5 * kFloatMax;
        bool inside = true;
        for (int a = 0; a < 3; ++a)
            inside = inside && std::fabs(ray.origin[a]) < kHalf &&
                     std::fabs(ray.direction[a]) < kInfinity;
        if (inside)
            return true;
    }
    if (!(b.min[0] == b.max[0] || b.min[1] == b.max[1] || b.min[2] == b.max[2]))
        return b.intersect(ray);
    double scale = 0.0;
    for (int a = 0; a < 3; ++a)
        scale = std::max({scale, b.max[a] - b.min[a], std::fabs(b.min[a]), std::fabs(b.max[a])});
    const double pad = std::max(kFlatPad * scale, DBL_MIN);
    AABBox widened = b;
    for (int a = 0; a < 3; ++a)
        if (b.min[a] == b.max[a]) {
            widened.min[a] -= pad;
            widened.max[a] += pad;
        }
    return widened.intersect(ray);
}

bool SurfaceList::intersect(const Ray& ray, double tmin, double tmax, TracingContext& ctx) const {
    if (!boxAdmits(ray))
        return false;
    ctx.t = tmax;
    switch (acceleratorType) {
    case NO_ACCELERATION:
    case LIGHT_BUFFER:
        return intersectAll(ray, tmin, ctx);
    case AABB_TREE:
    case KD_TREE:
    case UNIFORM_GRID:
        if (accelerator)
            return accelerator->intersect(ray, tmin, tmax, ctx);
        // No structure: memory ran out while it was built. The loop gives the
        // answer every structure must give, so stay with it.
        return intersectAll(ray, tmin, ctx);
    }
    return false;
}

bool SurfaceList::intersectShadow(const Ray& ray, double tmin, double tmax,
                                  TracingContext& ctx) const {
    ctx.t = tmax;
    if (acceleratorType == LIGHT_BUFFER) {
        if (accelerator)
            return accelerator->intersect(ray, tmin, tmax, ctx);
        if (!boxAdmits(ray))
            return false;
        return intersectAll(ray, tmin, ctx);
    }
    return intersect(ray, tmin, tmax, ctx);
}

bool SurfaceList::occluded(const Ray& ray, double tmin, double tmax) const {
    // The loop's answer is whether any surface has a hit in the interval:
    // each surface only filters its hits by the bound it is asked with, and
    // a hit once found stays found, however the bound shrinks after it.
    if (acceleratorType == LIGHT_BUFFER && accelerator) {
        TracingContext ctx;
        ctx.t = tmax;
        return accelerator->intersect(ray, tmin, tmax, ctx);
    }
    if (!boxAdmits(ray))
        return false;
    const bool structure =
        accelerator && (acceleratorType == AABB_TREE || acceleratorType == KD_TREE ||
                        acceleratorType == UNIFORM_GRID);
    if (structure)
        return accelerator->occluded(ray, tmin, tmax);
    if (acceleratorType < NO_ACCELERATION || acceleratorType > LIGHT_BUFFER)
        return false;
    return occludedAll(ray, tmin, tmax);
}

bool SurfaceList::occludedAll(const Ray& ray, double tmin, double tmax) const {
    // Every surface is tested even after a hit: over the few surfaces of a
    // scene without a structure, stopping at the first blocker measured 7 %
    // slower on the demo (with 1.4 % fewer instructions, but a loop whose
    // end the processor cannot foresee), so the loop stays the nearest-hit
    // loop, whose answer is the same.
    TracingContext ctx;
    ctx.t = tmax;
    return intersectAll(ray, tmin, ctx);
}

bool SurfaceList::intersect(const Ray& ray, double tmin, double tmax, TracingContext& ctx,
                            RayCounters& counters) const {
    if (!boxAdmits(ray)) {
        ++counters.queries; // a query all the same, one that cost nothing
        return false;
    }
    ctx.t = tmax;
    if (accelerator && acceleratorType != LIGHT_BUFFER)
        return accelerator->intersect(ray, tmin, tmax, ctx, counters);
    if (acceleratorType < NO_ACCELERATION || acceleratorType > LIGHT_BUFFER)
        return false;
    ++counters.queries;
    counters.primitivesTested += surfaces.size();
    return intersectAll(ray, tmin, ctx);
}

bool SurfaceList::intersectShadow(const Ray& ray, double tmin, double tmax, TracingContext& ctx,
                                  RayCounters& counters) const {
    ctx.t = tmax;
    if (acceleratorType == LIGHT_BUFFER && accelerator)
        return accelerator->intersect(ray, tmin, tmax, ctx, counters);
    return intersect(ray, tmin, tmax, ctx, counters);
}

Surface* SurfaceList::selectNext() {
    if (surfaces.empty())
        return nullptr;
    size_t i = 0;
    while (i < surfaces.size() && !surfaces[i]->getSelected())
        ++i;
    if (i == surfaces.size()) {
        surfaces.front()->setSelected(true);
        return surfaces.front().get();
    }
    Surface* current = surfaces[i].get();
    size_t n = i + 1;
    while (n < surfaces.size() && surfaces[n]->getSelected())
        ++n;
    current->setSelected(false);
    if (n < surfaces.size()) {
        surfaces[n]->setSelected(true);
        return surfaces[n].get();
    }
    surfaces.front()->setSelected(true);
    return surfaces.front().get();
}

void SurfaceList::renderGL() const {
    for (const auto& s : surfaces)
        s->renderGL();
    for (const auto& m : triangleSoups)
        m->drawn = false;
}

void SurfaceList::translate(float x, float y, float z) {
    for (const auto& s : surfaces)
        s->translate(x, y, z);
}

void SurfaceList::rotate(float x, float y, float z) {
    for (const auto& s : surfaces)
        s->rotate(x, y, z);
}

void SurfaceList::getTranslation(float* x, float* y, float* z) const {
    *x = *y = *z = 0.0f;
}

void SurfaceList::getRotation(int* x, int* y, int* z) const {
    *x = *y = *z = 0;
}
