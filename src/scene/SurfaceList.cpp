#include "scene/SurfaceList.h"

#include "accel/Accelerator.h"
#include "accel/AcceleratorFactory.h"
#include "scene/TriangleSoup.h"

SurfaceList::SurfaceList() = default;

SurfaceList::~SurfaceList() {
    clearAccelerator();
    removeAllSurfaces();
}

void SurfaceList::addSurface(Surface* s) {
    surfaces.emplace_back(s);
    boundingBox.extendBy(s->getAABB());
}

void SurfaceList::addSurface(TriangleSoup* m) {
    triangleSoups.emplace_back(m);
    m->addTrianglesToScene(this);
}

void SurfaceList::removeAllSurfaces() {
    // Triangles refer to their meshes, so they go first.
    surfaces.clear();
    triangleSoups.clear();
    boundingBox = AABBox();
}

void SurfaceList::updateBoundingBox() {
    AABBox box;
    for (const auto& s : surfaces)
        box.extendBy(s->getAABB());
    boundingBox = box;
}

void SurfaceList::initAccelerator(AcceleratorType type) {
    acceleratorType = type;
    updateBoundingBox();
    accelerator = createAccelerator(type, this);
}

void SurfaceList::clearAccelerator() {
    accelerator.reset();
}

bool SurfaceList::intersectAll(const Ray& ray, double tmin, TracingContext& ctx) const {
    bool hit = false;
    for (const auto& s : surfaces)
        if (s->intersect(ray, tmin, ctx.t, ctx))
            hit = true;
    return hit;
}

bool SurfaceList::intersect(const Ray& ray, double tmin, double tmax, TracingContext& ctx) const {
    if (!boundingBox.intersect(ray))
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
        if (!boundingBox.intersect(ray))
            return false;
        return intersectAll(ray, tmin, ctx);
    }
    return intersect(ray, tmin, tmax, ctx);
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
