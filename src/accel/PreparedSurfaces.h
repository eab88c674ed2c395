#pragma once

#include <cstdint>
#include <vector>

#include "accel/NearestHit.h"
#include "geometry/AABBox.h"
#include "geometry/Ray.h"

class Surface;
class SurfaceList;

/// What a spatial index needs to know about the container's surfaces, worked
/// out once per render: each surface's box made safe to cull with, the
/// surfaces that no box can hold, and for every triangle the per-ray work of
/// its intersection test done ahead.
///
/// Surfaces are named by item ids, dense and in container order; an index
/// stores ids and asks test() for each. Read-only after construction.
inline thread_local uint64_t gTests = 0, gLeaves = 0, gNodes = 0, gPass = 0;
class PreparedSurfaces {
public:
    static constexpr uint32_t kNoTriangle = UINT32_MAX;

    struct Item {
        const Surface* surface;
        uint32_t index;    ///< position in the container's list (the tie rule's key)
        uint32_t triangle; ///< slot in triangles_, or kNoTriangle
    };

    explicit PreparedSurfaces(const SurfaceList& list);

    /// Surfaces that go into the index, by item id.
    uint32_t itemCount() const { return static_cast<uint32_t>(items_.size()); }
    /// The box of item `id`: finite, not inverted, and padded so that no hit
    /// the surface reports lies on or outside it.
    const AABBox& box(uint32_t id) const { return boxes_[id]; }
    /// The union of all item boxes (the empty box when there is none).
    const AABBox& bounds() const { return bounds_; }

    /// Offers item `id` to the search. Triangles whose prepared test says no
    /// hit at or below the current bound are skipped without a virtual call;
    /// the others are asked through Surface::intersect, so the reported fields
    /// are exactly the surface's own.
    void test(uint32_t id, const Ray& ray, double tmin, NearestHit& hit) const {
        testItem(items_[id], ray, tmin, hit);
    }
    /// Offers every surface that is tested for every ray (planes, checkerboards,
    /// anything without a finite box, badly shaped triangles).
    void testUnbounded(const Ray& ray, double tmin, NearestHit& hit) const {
        for (const Item& item : unbounded_)
            testItem(item, ray, tmin, hit);
    }
    /// Offers every surface, for rays no index can walk (non-finite parts).
    void testAll(const Ray& ray, double tmin, NearestHit& hit) const;

    /// Whether an index can walk the query: finite origin and direction and
    /// bounds that are numbers. Anything else goes to testAll.
    static bool walkable(const Ray& ray, double tmin, double tmax);

private:
    /// Triangle::intersect up to its acceptance decision, with the terms that
    /// depend only on the corners computed once. Every expression is the
    /// original's, in its order, so the decision is bit for bit the same.
    struct TriangleTerms {
        Vec3 p0, e1, e2, n;
        double uu, vv, uv, d;

        bool mayHit(const Ray& ray, double tmin, double tmax) const {
            const double den = dot(n, ray.direction);
            if (std::fabs(den) < 1e-10)
                return false;
            const double t = dot(n, p0 - ray.origin) / den;
            if (t < tmin || t > tmax)
                return false;
            const Vec3 x = ray.origin + t * ray.direction;
            const Vec3 w = x - p0;
            const double wu = dot(w, e1), wv = dot(w, e2);
            const double beta = (uv * wv - vv * wu) / d;
            const double gamma = (uv * wu - uu * wv) / d;
            return beta >= -0.001 && beta <= 1.001 && gamma >= -0.001 && beta + gamma <= 1.001;
        }
    };

    void testItem(const Item& item, const Ray& ray, double tmin, NearestHit& hit) const {
        ++gTests;
        if (item.triangle != kNoTriangle) {
            // A triangle accepts t equal to its upper bound, and a tie at the
            // current best may still win, so the bound is inclusive here.
            if (!triangles_[item.triangle].mayHit(ray, tmin, hit.bound()))
                return;
            ++gPass;
            hit.test(*item.surface, item.index, true, ray);
        } else {
            hit.test(*item.surface, item.index, false, ray);
        }
    }

    std::vector<Item> items_;
    std::vector<AABBox> boxes_;
    std::vector<Item> unbounded_;
    std::vector<Item> all_;
    std::vector<TriangleTerms> triangles_;
    AABBox bounds_;
};
