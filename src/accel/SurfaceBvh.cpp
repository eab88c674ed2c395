/*
 * Answers nearest-hit and occlusion queries over a surface list with two trees, one for prepared
 * triangles and one for other bounded surfaces, plus the surfaces tested for every ray. The
 * constructor lets PrimitiveSet sort the surfaces, then stores each group in its tree's leaf
 * order, so that a leaf is just a first index and a count. nearest feeds all groups into one
 * NearestHit, whose shrinking bound limits the later tests, while occluded keeps the interval
 * fixed and returns at the first hit. Both fall back to the list's own loop when the ray is not
 * usable for the trees.
 */
#include "accel/SurfaceBvh.h"

#include "accel/NearestHit.h"
#include "accel/PrimitiveSet.h"
#include "accel/TraversalRay.h"
#include "scene/SurfaceList.h"
#include "scene/Triangle.h"

// Keeps a reference to the list and raw pointers to its surfaces, so both must outlive this
// object. Triangle data is copied, so a later change to the mesh needs a rebuild.
SurfaceBvh::SurfaceBvh(const SurfaceList& list, BvhCosts triangleCosts, BvhCosts objectCosts)
    : list_(list) {
    PrimitiveSet set(list);
    surfaces_ = std::move(set.surfaces);
    unbounded_ = std::move(set.unbounded);
    // Asked per surface, because a triangle without a finite box lands in this group too and
    // accepts hits on its bounds.
    for (uint32_t i : unbounded_)
        unboundedInclusive_.push_back(PrimitiveSet::inclusive(*surfaces_[i]));
    unboundedTriangles_.resize(set.unboundedTriangles.size());
    for (size_t k = 0; k < set.unboundedTriangles.size(); ++k)
        unboundedTriangles_[k] = set.unboundedTriangles[k];
    unboundedTriangleIndices_ = std::move(set.unboundedTriangleIndices);

    {
        const Bvh tree(set.triangleBoxes, triangleCosts);
        set.triangleBoxes = {};
        // Prepared in leaf order, so that a leaf's triangles lie side by side.
        triangles_.resize(tree.order.size());
        triangleIndices_.resize(tree.order.size());
        for (size_t k = 0; k < tree.order.size(); ++k) {
            // Two lookups lead from leaf slot to list position: if order[0] is 5 and
            // set.triangles[5] is 12, slot 0 holds surface 12.
            const uint32_t i = set.triangles[tree.order[k]];
            // The cast holds because PrimitiveSet puts only plain Triangles with a mesh into
            // set.triangles.
            triangles_[k].prepare(static_cast<const Triangle&>(*surfaces_[i]));
            triangleIndices_[k] = i;
        }
        triangleTree_ = PackedBvh(tree);
    }
    {
        const Bvh tree(set.objectBoxes, objectCosts);
        // Index and flag are pushed together, so both arrays follow the leaf order and slot k
        // means the same surface in each.
        for (uint32_t k : tree.order) {
            objects_.push_back(set.objects[k]);
            objectInclusive_.push_back(set.objectInclusive[k]);
        }
        objectTree_ = PackedBvh(tree);
    }
}

bool SurfaceBvh::nearest(const Ray& ray, double tmin, double tmax, TracingContext& ctx) const {
    const TraversalRay tight(ray, PrimitiveSet::kTriangleRayPad);
    if (!tight.usable) {
        // intersectAll has no tmax parameter; the upper limit goes in through ctx.t.
        ctx.t = tmax;
        return list_.intersectAll(ray, tmin, ctx);
    }
    NearestHit hit(tmin, tmax, ctx);
    // Surfaces outside the trees come first, so a hit among them already lowers the bound with
    // which the trees are walked.
    for (size_t k = 0; k < unbounded_.size(); ++k)
        hit.test(*surfaces_[unbounded_[k]], unbounded_[k], unboundedInclusive_[k], ray);
    for (size_t k = 0; k < unboundedTriangles_.size(); ++k) {
        double t;
        if (unboundedTriangles_[k].hit(ray, tmin, hit.bound(), t)) {
            const uint32_t i = unboundedTriangleIndices_[k];
            hit.offer(t, i, true, *surfaces_[i]);
        }
    }

    if (!objects_.empty()) {
        // Objects need a wider ray pad than triangles: for an origin with |x| + |y| + |z| of 1000
        // it is 2e-4, against about 7e-12.
        const TraversalRay loose(ray, PrimitiveSet::kObjectRayPad);
        objectTree_.walkNearest(loose, tmin, hit, [&](uint32_t first, uint32_t count) {
            for (uint32_t k = first; k < first + count; ++k)
                hit.test(*surfaces_[objects_[k]], objects_[k], objectInclusive_[k], ray);
        });
    }

    const PreparedTriangle* triangles = triangles_.data();
    triangleTree_.walkNearest(tight, tmin, hit, [&](uint32_t first, uint32_t count) {
        for (uint32_t k = first; k < first + count; ++k) {
            double t;
            // The bound is read again for each triangle, since an offer earlier in the same leaf
            // may have lowered it. It is inclusive, so an equal t still reaches offer, with the
            // list position to settle the tie.
            if (triangles[k].hit(ray, tmin, hit.bound(), t)) {
                const uint32_t i = triangleIndices_[k];
                hit.offer(t, i, true, *surfaces_[i]);
            }
        }
    });
    return hit.finish(ray);
}

bool SurfaceBvh::occluded(const Ray& ray, double tmin, double tmax) const {
    const TraversalRay tight(ray, PrimitiveSet::kTriangleRayPad);
    if (!tight.usable) {
        // The loop needs a context to write to; only its yes or no is used here.
        TracingContext ctx;
        ctx.t = tmax;
        return list_.intersectAll(ray, tmin, ctx);
    }
    if (unboundedHit(ray, tmin, tmax))
        return true;
    if (!objects_.empty()) {
        const TraversalRay loose(ray, PrimitiveSet::kObjectRayPad);
        if (objectTree_.walkAny(loose, tmin, tmax, [&](uint32_t first, uint32_t count) {
                return leafHit(true, first, count, ray, tmin, tmax);
            }))
            return true;
    }
    return triangleTree_.walkAny(tight, tmin, tmax, [&](uint32_t first, uint32_t count) {
        return leafHit(false, first, count, ray, tmin, tmax);
    });
}

bool SurfaceBvh::unboundedHit(const Ray& ray, double tmin, double tmax) const {
    // Scratch space for intersect; what it holds is dropped, because only the return value counts.
    TracingContext probe;
    for (uint32_t i : unbounded_)
        if (surfaces_[i]->intersect(ray, tmin, tmax, probe))
            return true;
    for (const PreparedTriangle& p : unboundedTriangles_) {
        double t;
        if (p.hit(ray, tmin, tmax, t))
            return true;
    }
    return false;
}

// first and count are slots in objects_ or triangles_, so objectLeaf must name the tree the leaf
// came from.
bool SurfaceBvh::leafHit(bool objectLeaf, uint32_t first, uint32_t count, const Ray& ray,
                         double tmin, double tmax) const {
    if (objectLeaf) {
        TracingContext probe;
        for (uint32_t k = first; k < first + count; ++k)
            if (surfaces_[objects_[k]]->intersect(ray, tmin, tmax, probe))
                return true;
        return false;
    }
    const PreparedTriangle* triangles = triangles_.data();
    for (uint32_t k = first; k < first + count; ++k) {
        double t;
        if (triangles[k].hit(ray, tmin, tmax, t))
            return true;
    }
    return false;
}

// Counts capacity rather than size, so spare room is included. The flag arrays hold one byte per
// entry and need no factor; the surfaces themselves are not counted, only the pointers to them.
size_t SurfaceBvh::memoryBytes() const {
    return sizeof(*this) + surfaces_.capacity() * sizeof(const Surface*) +
           unbounded_.capacity() * sizeof(uint32_t) + unboundedInclusive_.capacity() +
           unboundedTriangles_.memoryBytes() +
           unboundedTriangleIndices_.capacity() * sizeof(uint32_t) + triangles_.memoryBytes() +
           triangleIndices_.capacity() * sizeof(uint32_t) + triangleTree_.memoryBytes() +
           objects_.capacity() * sizeof(uint32_t) + objectInclusive_.capacity() +
           objectTree_.memoryBytes();
}
