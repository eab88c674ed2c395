#include "accel/PreparedScene.h"

#include "geometry/NumericConstants.h"
#include "parallel/ParallelFor.h"
#include "scene/SurfaceList.h"
#include "scene/Triangle.h"
#include "scene/TriangleSoup.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <utility>

namespace {

/// The triangle accepts weights down to -0.001 and sums up to 1.001, so its
/// hits reach at most 0.002 of each edge beyond the corners; twice that is a margin.
constexpr double kTriangleEdgePad = 0.004;

/// How much rounding can move the triangle's barycentric weights: with k =
/// |D| / (uu vv), the squared sine of the angle at corner 0, the computed
/// weights differ from the exact ones of the hit point by at most about
/// kWeightSlop / k times (|beta| + |gamma| |e2| / |e1|) for beta (and the same
/// with the roles swapped for gamma). In space that is an offset of at most
/// 2.1 kWeightSlop / k (|e1| + |e2|) beyond the tolerance, however unequal the
/// edges. Below kMinSine2 the bound is useless and the triangle has no box.
constexpr double kWeightSlop = 32.0 * kUnitRoundoff;
constexpr double kMinSine2 = 1e-9;

/// Rounding slop of hit points and slab tests near a box whose coordinates
/// reach `m`: a few units of 2^-53 for triangles, the solvers' slop for others.
constexpr double kTriangleCoordPad = 3.0 * 64.0 * kUnitRoundoff;
constexpr double kObjectCoordPad = 3.0 * PreparedScene::kObjectRayPad;
/// Root finders may stop a little outside the true surface (the torus clips at
/// 1e-9 of its size outside its box); any bounded surface gets this share of
/// its largest extent.
constexpr double kObjectExtentPad = 1e-6;

double largestMagnitude(const AABBox& box) {
    double m = 0.0;
    for (int a = 0; a < 3; ++a)
        m = std::max({m, std::fabs(box.min[a]), std::fabs(box.max[a])});
    return m;
}

bool allFinite(const Vec3& v) {
    return std::isfinite(v[0]) && std::isfinite(v[1]) && std::isfinite(v[2]);
}

/// `box` with each axis put in order (an inverted finite box, e.g. of a sphere
/// of negative radius, becomes the box of its corners); false if it has no
/// finite extent below FLT_MAX.
bool finiteBox(const AABBox& box, AABBox& out) {
    for (int a = 0; a < 3; ++a) {
        const double lo = std::min(box.min[a], box.max[a]);
        const double hi = std::max(box.min[a], box.max[a]);
        // Comparisons written so that NaN fails them.
        if (!(lo > -kFloatMax && hi < kFloatMax))
            return false;
        out.min[a] = lo;
        out.max[a] = hi;
    }
    return true;
}

enum class TriangleKind { NeverHit, IllConditioned, Bounded };

TriangleKind classifyTriangle(const PreparedTriangle& p) {
    if (p.n[0] == 0.0 && p.n[1] == 0.0 && p.n[2] == 0.0)
        return TriangleKind::NeverHit;
    const double scale = p.uu * p.vv;
    if (!allFinite(p.p0) || !allFinite(p.e1) || !allFinite(p.e2) || !allFinite(p.n) ||
        !std::isfinite(scale) || !std::isfinite(p.uv) || !std::isfinite(p.d) || !(scale >= 1e-280))
        return TriangleKind::IllConditioned;
    if (!(std::fabs(p.d) / scale >= kMinSine2))
        return TriangleKind::IllConditioned;
    return TriangleKind::Bounded;
}

double weightPad(const PreparedTriangle& p) {
    const double sine2 = std::fabs(p.d) / (p.uu * p.vv);
    return 2.1 * kWeightSlop / sine2 * (std::sqrt(p.uu) + std::sqrt(p.vv));
}

void widen(AABBox& b, double pad) {
    for (int a = 0; a < 3; ++a) {
        b.min[a] -= pad;
        b.max[a] += pad;
    }
}

/// What Triangle::getAABB gives, without the virtual call.
AABBox cornerBox(const Triangle& t) {
    AABBox box;
    for (int k = 0; k < 3; ++k)
        box.extendBy(t.mesh->vertices[t.vertexIndices[k]]);
    return box;
}

} // namespace

/// What one chunk of the list files, in list order: its triangles straight
/// into the scene's arrays from the chunk's first list position on (a chunk
/// has no more triangles than surfaces), everything else here.
struct PreparedScene::Chunk {
    uint32_t begin = 0;
    uint32_t triangles = 0;
    std::vector<uint32_t> objects, unbounded; ///< list positions
    std::vector<AABBox> objectBoxes;
    bool anyTriangle = false;
    double magnitude = 0.0; ///< of the boxes filed so far
    AABBox listBox;         ///< of the surfaces' own boxes
    AABBox bounds;          ///< of the final boxes of a range of ids
};

void PreparedScene::file(uint32_t begin, uint32_t end, Chunk& chunk) {
    chunk.begin = begin;
    for (uint32_t i = begin; i < end; ++i) {
        const Surface& s = *list_.surfaces[i];
        surfaces_[i] = &s;
        const auto* triangle =
            s.kind() == SurfaceKind::Triangle ? static_cast<const Triangle*>(&s) : nullptr;
        inclusive_[i] = triangle != nullptr;
        chunk.anyTriangle = chunk.anyTriangle || triangle;
        const AABBox own = triangle && triangle->mesh ? cornerBox(*triangle) : s.getAABB();
        chunk.listBox.extendBy(own);
        AABBox box;
        if (!finiteBox(own, box)) {
            chunk.unbounded.push_back(i);
            continue;
        }
        if (triangle && triangle->mesh) {
            const PreparedTriangle p(*triangle);
            switch (classifyTriangle(p)) {
            case TriangleKind::NeverHit:
                continue;
            case TriangleKind::IllConditioned:
                chunk.unbounded.push_back(i);
                continue;
            case TriangleKind::Bounded:
                break;
            }
            const double coordPad = kTriangleCoordPad * largestMagnitude(box) + weightPad(p);
            for (int a = 0; a < 3; ++a) {
                const double pad =
                    kTriangleEdgePad * (std::fabs(p.e1[a]) + std::fabs(p.e2[a])) + coordPad;
                box.min[a] -= pad;
                box.max[a] += pad;
            }
            const uint32_t at = begin + chunk.triangles++;
            if (!triangles_.empty())
                triangles_[at] = p;
            boxes_[at] = box;
            position_[at] = i;
            chunk.magnitude = std::max(chunk.magnitude, largestMagnitude(box));
            continue;
        }
        double extent = 0.0;
        for (int a = 0; a < 3; ++a)
            extent = std::max(extent, box.max[a] - box.min[a]);
        widen(box, kObjectExtentPad * extent + kObjectCoordPad * largestMagnitude(box));
        chunk.objects.push_back(i);
        chunk.objectBoxes.push_back(box);
        chunk.magnitude = std::max(chunk.magnitude, largestMagnitude(box));
    }
}

PreparedScene::PreparedScene(const SurfaceList& list, Tests tests) : list_(list) {
    const uint32_t n = uint32_t(list.surfaces.size());
    const unsigned threads = std::max(1u, list.buildThreads);
    // Every array is written once, by the chunk that files the surface (the
    // triangles of chunk k from its first position on, moved down below when
    // an earlier chunk filed fewer triangles than it has surfaces).
    surfaces_.resizeForOverwrite(n);
    inclusive_.resizeForOverwrite(n);
    if (tests == Tests::Kept)
        triangles_.resizeForOverwrite(n);
    boxes_.resizeForOverwrite(n);
    position_.resizeForOverwrite(n);
    std::vector<Chunk> chunks(64);
    chunks.resize(parallelChunks(n, kGrain, threads, [&](size_t k, size_t b, size_t e) {
        file(uint32_t(b), uint32_t(e), chunks[k]);
    }));

    bool anyTriangle = false;
    for (const Chunk& c : chunks) {
        anyTriangle = anyTriangle || c.anyTriangle;
        if (c.triangles && c.begin != triangleCount_) {
            if (!triangles_.empty())
                std::memmove(triangles_.data() + triangleCount_, triangles_.data() + c.begin,
                             c.triangles * sizeof(PreparedTriangle));
            std::memmove(boxes_.data() + triangleCount_, boxes_.data() + c.begin,
                         c.triangles * sizeof(AABBox));
            std::memmove(position_.data() + triangleCount_, position_.data() + c.begin,
                         c.triangles * sizeof(uint32_t));
        }
        triangleCount_ += c.triangles;
        magnitude_ = std::max(magnitude_, c.magnitude);
        // In list order, so that of equal coordinates the first surface's stays.
        if (c.begin < n)
            listBox_.extendBy(c.listBox);
    }
    primitiveCount_ = triangleCount_;
    for (Chunk& c : chunks) {
        std::copy(c.objects.begin(), c.objects.end(), position_.data() + primitiveCount_);
        std::copy(c.objectBoxes.begin(), c.objectBoxes.end(), boxes_.data() + primitiveCount_);
        primitiveCount_ += uint32_t(c.objects.size());
        unbounded_.insert(unbounded_.end(), c.unbounded.begin(), c.unbounded.end());
        c = Chunk();
    }
    small_ = !anyTriangle && n <= kSmallScene;
    if (!triangles_.empty() && triangleCount_ < n / 2) {
        // Room for a triangle per surface would mostly stand empty.
        AlignedArray<PreparedTriangle> fitted;
        fitted.resizeForOverwrite(triangleCount_);
        std::copy(triangles_.data(), triangles_.data() + triangleCount_, fitted.data());
        triangles_ = std::move(fitted);
    }

    farOrigin_ = kFarOrigin * magnitude_;
    // Twice the per-ray pad of the farthest walkable origin, so that rounding
    // in the walks' own slab arithmetic stays well inside it too.
    const double trianglePad = 2.0 * kTriangleRayPad * farOrigin_;
    const double objectPad = 2.0 * kObjectRayPad * farOrigin_;
    chunks.resize(
        parallelChunks(primitiveCount_, kGrain, threads, [&](size_t k, size_t b, size_t e) {
            for (size_t id = b; id < e; ++id) {
                widen(boxes_[id], id < triangleCount_ ? trianglePad : objectPad);
                chunks[k].bounds.extendBy(boxes_[id]);
            }
        }));
    for (const Chunk& c : chunks)
        bounds_.extendBy(c.bounds);
}

const Triangle& PreparedScene::triangleSurface(uint32_t id) const {
    return static_cast<const Triangle&>(*surfaces_[position_[id]]);
}

void PreparedScene::padding(uint32_t id, double* pad) const {
    const PreparedTriangle& t = triangles_[id];
    const AABBox& box = boxes_[id];
    for (int a = 0; a < 3; ++a) {
        const double c0 = t.p0[a], c1 = t.p0[a] + t.e1[a], c2 = t.p0[a] + t.e2[a];
        const double bare = std::max({c0, c1, c2}) - std::min({c0, c1, c2});
        pad[a] = 0.5 * ((box.max[a] - box.min[a]) - bare);
    }
}

double PreparedScene::triangleRoundingPad(const PreparedTriangle& p, double magnitude) const {
    return kTriangleCoordPad * magnitude + weightPad(p) + 2.0 * kTriangleRayPad * farOrigin_;
}

bool PreparedScene::clip(const Ray& ray, double tmin, double tmax, double* inv, double& tnear,
                         double& tfar, double pad) const {
    tnear = tmin;
    tfar = tmax;
    for (int a = 0; a < 3; ++a) {
        inv[a] = 1.0 / ray.direction[a];
        // Without a pad the bounds as they are, to the bit.
        const double lo = pad > 0.0 ? bounds_.min[a] - pad : bounds_.min[a];
        const double hi = pad > 0.0 ? bounds_.max[a] + pad : bounds_.max[a];
        if (!std::isfinite(inv[a])) {
            if (ray.origin[a] < lo || ray.origin[a] > hi)
                return false;
            continue;
        }
        double t0 = (lo - ray.origin[a]) * inv[a];
        double t1 = (hi - ray.origin[a]) * inv[a];
        if (t0 > t1)
            std::swap(t0, t1);
        tnear = std::max(tnear, t0);
        tfar = std::min(tfar, t1);
    }
    return tnear <= tfar;
}

size_t PreparedScene::memoryBytes() const {
    return sizeof(*this) + surfaces_.memoryBytes() + inclusive_.memoryBytes() +
           unbounded_.capacity() * sizeof(uint32_t) + triangles_.memoryBytes() +
           position_.memoryBytes() + boxes_.memoryBytes();
}
