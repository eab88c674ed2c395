#pragma once

#include "accel/AlignedArray.h"
#include "geometry/AABBox.h"
#include "geometry/NumericConstants.h"
#include "geometry/Ray.h"
#include "scene/PreparedTriangle.h"

#include <cmath>
#include <cstdint>
#include <limits>
#include <vector>

class Surface;
class SurfaceList;
class Triangle;

/// The container's surfaces as every structure files them, prepared once per
/// build: each surface is classified once, and the ones a structure can cull by
/// a box become primitives with dense ids, triangles first.
///
/// - Primitives [0, triangleCount()) are plain triangles, in list order (a
///   mesh's own order, which keeps neighbours close in memory), each with its
///   prepared test (unless a structure keeps its own copy); primitives [triangleCount(),
///   primitiveCount()) are the other surfaces with a box, in list order too.
/// - Unbounded surfaces (the all-space box of planes and checkerboards, any
///   non-finite box or one reaching FLT_MAX) and triangles so ill-conditioned
///   that rounding in their weights could accept points far outside them (an
///   angle at corner 0 below about 3e-5 radians) are tested for every ray.
/// - Triangles whose normal is exactly zero are left out: their test rejects
///   every ray.
///
/// A box is only a filter: a surface culled by it must have no hit in it that
/// the plain loop would report, rounding included. So every box is padded for
/// what the surface's own rounding can do (a triangle accepts points up to
/// 0.001 barycentric outside its corners and places its hit point with rounding
/// that grows with its coordinates; other surfaces solve quadratics or worse,
/// and a sphere seen from a distance L can place a grazing hit about 4e-8 L off
/// its surface), and once more for the rounding that grows with the ray's
/// origin, for every origin up to kFarOrigin times the scene's largest
/// coordinate (|x| + |y| + |z| against max |coordinate|). Rays from farther
/// are walked with every box widened by a pad of their own (farPad), for the
/// triangles alone: the other bounded surfaces are then tested directly, as
/// their solvers' rounding is bounded only within the boxes' reach. Rays with
/// parts that are not finite, or from beyond kFarthestWalked, get the plain loop.
/// Built on SurfaceList::buildThreads threads (the same result for any number);
/// read-only after construction.
class PreparedScene {
public:
    static constexpr double kFarOrigin = 1024.0;
    /// A scene of at most this many surfaces, none a triangle, is answered by
    /// the in-order loop inside every structure: no walk beats it there.
    static constexpr size_t kSmallScene = 16;
    /// Ray-dependent rounding per unit of |origin.x| + |origin.y| + |origin.z|:
    /// a few units of 2^-53 for the triangle test, the solvers' slop for others.
    static constexpr double kTriangleRayPad = 64.0 * kUnitRoundoff;
    static constexpr double kObjectRayPad = 2e-7;

    /// Whether the prepared test of every triangle is kept (triangle()), or
    /// only used to file it, for a structure that keeps its own copy.
    enum class Tests { Kept, NotKept };

    explicit PreparedScene(const SurfaceList& list, Tests tests = Tests::Kept);

    const SurfaceList& list() const { return list_; }
    /// Few surfaces and no triangle: see kSmallScene.
    bool small() const { return small_; }

    uint32_t primitiveCount() const { return primitiveCount_; }
    uint32_t triangleCount() const { return triangleCount_; }
    /// The box of primitive `id`: finite, not inverted, padded for every walkable ray.
    /// Not after releaseBoxes().
    const AABBox& box(uint32_t id) const { return boxes_[id]; }
    /// Frees the primitives' boxes, for a structure that has taken what it
    /// needs of them (48 bytes a triangle, a quarter of a hierarchy's heap):
    /// the walks read the structure's own boxes and bounds() alone.
    void releaseBoxes() { boxes_ = {}; }
    /// The union of all primitive boxes (the empty box when there is none).
    const AABBox& bounds() const { return bounds_; }
    /// The union of every surface's own box, in list order, as
    /// SurfaceList::updateBoundingBox finds it.
    const AABBox& listBox() const { return listBox_; }
    /// The largest magnitude of a coordinate of the primitive boxes.
    double magnitude() const { return magnitude_; }
    /// Largest |x| + |y| + |z| of a walkable origin.
    double farOrigin() const { return farOrigin_; }
    /// The prepared test of triangle `id` (id < triangleCount()), if kept.
    const PreparedTriangle& triangle(uint32_t id) const { return triangles_[id]; }
    bool testsKept() const { return !triangles_.empty() || triangleCount_ == 0; }
    /// The prepared test of triangle `id`, kept or made anew (the same bits).
    PreparedTriangle prepared(uint32_t id) const {
        return testsKept() ? triangles_[id] : PreparedTriangle(triangleSurface(id));
    }
    const Triangle& triangleSurface(uint32_t id) const;
    /// Position in the container's list of primitive `id`.
    uint32_t position(uint32_t id) const { return position_[id]; }

    /// For a triangle, how far its box reaches beyond its corners on each axis:
    /// every hit it reports lies within that distance of the bare triangle.
    void padding(uint32_t id, double* pad) const;
    /// Beyond its accepted region (0.001 around the corners, barycentric), how
    /// far a triangle's hit points can lie through rounding for a walkable ray;
    /// `magnitude` bounds its coordinates.
    double triangleRoundingPad(const PreparedTriangle& p, double magnitude) const;

    /// How a structure walks a query: with the boxes as they are (Near: the
    /// origin within farOrigin()), with the triangles' boxes widened by
    /// farPad() and the other bounded surfaces tested directly (Far), or not
    /// at all (Plain: parts that are not finite, bounds that are not numbers,
    /// an origin beyond kFarthestWalked): then the plain loop answers.
    enum class Reach { Near, Far, Plain };
    Reach reach(const Ray& ray, double tmin, double tmax) const {
        const double r = originReach(ray);
        if (!(r <= kFarthestWalked) || !(tmin == tmin && tmax == tmax))
            return Reach::Plain; // NaN or infinite parts fail the comparison too
        return r <= farOrigin_ ? Reach::Near : Reach::Far;
    }
    /// Whether the query is Near: the boxes as they are hold every hit.
    bool walkable(const Ray& ray, double tmin, double tmax) const {
        return reach(ray, tmin, tmax) == Reach::Near;
    }
    /// |x| + |y| + |z| of the origin, or NaN when a part of the ray is not finite.
    static double originReach(const Ray& ray) {
        double r = 0.0;
        for (int a = 0; a < 3; ++a) {
            if (!std::isfinite(ray.origin[a]) || !std::isfinite(ray.direction[a]))
                return std::numeric_limits<double>::quiet_NaN();
            r += std::fabs(ray.origin[a]);
        }
        return r;
    }

    /// Farthest origin (|x| + |y| + |z|) a structure walks: nothing in a
    /// triangle test of a hit, nor in a slab test, comes near overflow
    /// below it.
    static constexpr double kFarthestWalked = kFloatMax;
    /// How much a Far ray's boxes are widened on every side, beyond their
    /// own padding: 2 kTriangleRayPad = 128 u per unit of the origin's reach
    /// R = |o|_1 (u = 2^-53, m = magnitude(), which bounds every coordinate
    /// of a padded box).
    ///
    /// Why that holds every triangle hit. The slab tests find the part of the
    /// ray's exact line o + t d inside a box, so the point that must lie in
    /// the box is y = o + t d at the t the test computed (exact arithmetic
    /// on the computed t), not the test's own rounded hit point x.
    /// - Off the plane: t = num / den (1 + e), num and den the computed dot
    ///   products n . (p0 - o) and n . d, |n_a| <= 1. Then n . (y - p0) =
    ///   -t (den - n . d) + (num - n . (p0 - o)) + num e; the first term is at
    ///   most 3u |t d|_1 <= 3u (|y|_1 + R), the second 4u (3m + R), the last
    ///   u |num|: in all about u (21 m + 8 R), however grazing the ray.
    /// - In the plane: x is accepted, so its weights lie within the
    ///   tolerance up to the rounding that the boxes' own padding holds;
    ///   and per coordinate x_a = (o_a + t d_a (1 + e1)) (1 + e2), so
    ///   |x_a - y_a| <= u |t d_a| + u |x_a| (1 + u) <= (1 + 3u) u (2m + |o_a|).
    /// - The walk's slab arithmetic, (plane - (o +- p)) / d_a, three
    ///   roundings, moves a box face along the ray by at most 3u (m + R + p).
    /// So y lies within about u (30 m + 14 R) of the triangle's padded box
    /// per coordinate. The boxes' own padding (kTriangleCoordPad m and 128 u
    /// farOrigin() >= 128 u 1024 m) holds the m terms many times over, and
    /// farPad adds 128 u R for the R terms: eight times what they need, for
    /// any R up to kFarthestWalked (no product above comes near overflow).
    double farPad(const Ray& ray) const { return 2.0 * kTriangleRayPad * originReach(ray); }

    /// The part [tnear, tfar] of [tmin, tmax] in which the ray is inside
    /// bounds(); false if none. A direction component whose reciprocal is not
    /// finite moves the ray by no measurable amount along that axis: the ray
    /// counts as parallel to it. `inv` receives the reciprocals.
    /// With `pad`, the bounds widened by it on every side (for Far rays).
    bool clip(const Ray& ray, double tmin, double tmax, double* inv, double& tnear, double& tfar,
              double pad = 0.0) const;

    /// Offers primitive `id` to the search: a triangle through its prepared
    /// test, any other surface through its own intersect.
    template <class Search> void test(uint32_t id, const Ray& ray, Search& search) const {
        if (id < triangleCount()) {
            if (triangles_.empty()) { // not kept: the triangle runs the same test itself
                const uint32_t p = position_[id];
                search.testSurface(*surfaces_[p], p, true, ray);
                return;
            }
            search.tally.primitives(1);
            TriangleHit hit;
            // The bound is inclusive, as the triangle's: a tie may still win.
            if (triangles_[id].hit(ray, search.tmin(), search.bound(), hit))
                search.offer(hit, id, triangles_[id].n);
            return;
        }
        const uint32_t p = position_[id];
        search.testSurface(*surfaces_[p], p, inclusive_[p] != 0, ray);
    }
    /// Offers every surface that is tested for every ray.
    template <class Search> void testUnbounded(const Ray& ray, Search& search) const {
        for (uint32_t p : unbounded_) {
            if (search.done())
                return;
            search.testSurface(*surfaces_[p], p, inclusive_[p] != 0, ray);
        }
    }
    /// Offers every bounded surface but the triangles, in id order: for Far
    /// rays, which walk the triangles alone.
    template <class Search> void testObjects(const Ray& ray, Search& search) const {
        for (uint32_t id = triangleCount_; id < primitiveCount_ && !search.done(); ++id)
            test(id, ray, search);
    }
    /// Offers every surface in list order: the plain loop, for queries no
    /// structure can walk and for small scenes.
    template <class Search> void testAll(const Ray& ray, Search& search) const {
        for (uint32_t p = 0; p < surfaces_.size() && !search.done(); ++p)
            search.testSurface(*surfaces_[p], p, inclusive_[p] != 0, ray);
    }

    /// Heap bytes held.
    size_t memoryBytes() const;

private:
    /// Surfaces filed per thread at a time, at least (the result does not
    /// depend on it).
    static constexpr size_t kGrain = 4096;
    struct Chunk;
    /// Files the surfaces at list positions [begin, end).
    void file(uint32_t begin, uint32_t end, Chunk& chunk);

    const SurfaceList& list_;
    AlignedArray<const Surface*> surfaces_; ///< by list position
    AlignedArray<uint8_t> inclusive_;       ///< by list position: accepts hits on its bounds
    std::vector<uint32_t> unbounded_;       ///< list positions, increasing
    AlignedArray<PreparedTriangle> triangles_;
    AlignedArray<uint32_t> position_; ///< by primitive id
    AlignedArray<AABBox> boxes_;      ///< by primitive id
    uint32_t triangleCount_ = 0;
    uint32_t primitiveCount_ = 0;
    AABBox bounds_;
    AABBox listBox_;
    double magnitude_ = 0.0;
    double farOrigin_ = 0.0;
    bool small_ = false;
};
