/*
 * Answers ray queries by offering surfaces to a search object, which keeps either the nearest hit
 * or the first one met. Both intersect overloads and occluded share one query template, which
 * picks its path by the reach the prepared scene reports for the ray. Small scenes go to the
 * container's own loops instead, except when costs are counted.
 */
#include "accel/AABBTree.h"

#include "accel/HitSearch.h"
#include "scene/SurfaceList.h"

// The hierarchy's triangle blocks are the only copy of the prepared tests it
// needs, and its nodes the only boxes.
AABBTree::AABBTree(const SurfaceList* list)
    : Accelerator(list, AABB_TREE), scene_(*list, PreparedScene::Tests::NotKept),
      bvh_(scene_, [this] { scene_.releaseBoxes(); }) {
    setListBox(scene_.listBox());
}

template <class Search> bool AABBTree::query(const Ray& ray, Search& search) const {
    const PreparedScene::Reach reach = scene_.small()
                                           ? PreparedScene::Reach::Plain
                                           : scene_.reach(ray, search.tmin(), search.bound());
    if (reach == PreparedScene::Reach::Plain) {
        scene_.testAll(ray, search);
        return search.finish(ray);
    }
    // The hierarchy does not hold the unbounded surfaces, so they are tested first; a search
    // already done here saves the walk.
    scene_.testUnbounded(ray, search);
    if (search.done())
        return search.finish(ray);
    if (reach == PreparedScene::Reach::Near) {
        bvh_.walk(ray, search);
    } else {
        scene_.testObjects(ray, search);
        bvh_.walk(ray, search, scene_.farPad(ray));
    }
    return search.finish(ray);
}

bool AABBTree::intersect(const Ray& ray, double tmin, double tmax, TracingContext& ctx) const {
    // The loop is given no tmax: it relies on the caller having preset ctx.t to it.
    if (scene_.small())
        return surfaceList->intersectAll(ray, tmin, ctx);
    NearestHit<false> search(scene_, tmin, tmax, ctx);
    return query(ray, search);
}

bool AABBTree::intersect(const Ray& ray, double tmin, double tmax, TracingContext& ctx,
                         RayCounters& counters) const {
    // No shortcut for small scenes here: query sends them to testAll, with the search that carries
    // the counters.
    NearestHit<true> search(scene_, tmin, tmax, ctx, &counters);
    return query(ray, search);
}

bool AABBTree::occluded(const Ray& ray, double tmin, double tmax) const {
    if (scene_.small())
        return surfaceList->occludedAll(ray, tmin, tmax);
    TracingContext ctx;
    AnyHit<false> search(scene_, tmin, tmax, ctx);
    return query(ray, search);
}

size_t AABBTree::memoryBytes() const {
    return sizeof(*this) + scene_.memoryBytes() + bvh_.memoryBytes();
}
