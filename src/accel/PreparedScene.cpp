#include "accel/PreparedScene.h"

#include "accel/ParallelFor.h"
#include "geometry/NumericConstants.h"
#include "scene/SurfaceList.h"
#include "scene/Triangle.h"
#include "scene/TriangleSoup.h"

#include <algorithm>
#include <cmath>
#include <typeinfo>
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

/// What one chunk of the list classifies into, in list order.
struct PreparedScene::Part {
    std::vector<uint32_t> unbounded, triangles, objects;
    std::vector<AABBox> triangleBoxes, objectBoxes;
    std::vector<PreparedTriangle> prepared;
    bool anyTriangle = false;
};

void PreparedScene::classify(uint32_t begin, uint32_t end, Part& part) {
    part.triangles.reserve(end - begin);
    part.triangleBoxes.reserve(end - begin);
    part.prepared.reserve(end - begin);
    for (uint32_t i = begin; i < end; ++i) {
        const Surface& s = *list_.surfaces[i];
        surfaces_[i] = &s;
        const bool plain = typeid(s) == typeid(Triangle);
        const auto* triangle =
            plain ? static_cast<const Triangle*>(&s) : dynamic_cast<const Triangle*>(&s);
        inclusive_[i] = triangle != nullptr;
        part.anyTriangle = part.anyTriangle || triangle;
        AABBox box;
        if (!finiteBox(plain && triangle->mesh ? cornerBox(*triangle) : s.getAABB(), box)) {
            part.unbounded.push_back(i);
            continue;
        }
        if (plain && triangle->mesh) {
            const PreparedTriangle p(*triangle);
            switch (classifyTriangle(p)) {
            case TriangleKind::NeverHit:
                continue;
            case TriangleKind::IllConditioned:
                part.unbounded.push_back(i);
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
            part.triangles.push_back(i);
            part.triangleBoxes.push_back(box);
            part.prepared.push_back(p);
            continue;
        }
        double extent = 0.0;
        for (int a = 0; a < 3; ++a)
            extent = std::max(extent, box.max[a] - box.min[a]);
        widen(box, kObjectExtentPad * extent + kObjectCoordPad * largestMagnitude(box));
        part.objects.push_back(i);
        part.objectBoxes.push_back(box);
    }
}

PreparedScene::PreparedScene(const SurfaceList& list) : list_(list) {
    const uint32_t n = uint32_t(list.surfaces.size());
    const unsigned threads = std::max(1u, list.buildThreads);
    surfaces_.resize(n);
    inclusive_.resize(n);
    // One thread files into one part, several each into a part of their own,
    // joined in list order below: the same result.
    std::vector<Part> parts(threads > 1 ? 64 : 1);
    if (threads > 1)
        parts.resize(parallelChunks(n, kGrain, threads, [&](size_t k, size_t b, size_t e) {
            classify(uint32_t(b), uint32_t(e), parts[k]);
        }));
    else
        classify(0, n, parts[0]);

    bool anyTriangle = false;
    size_t triangleCount = 0, objectCount = 0;
    for (const Part& p : parts) {
        anyTriangle = anyTriangle || p.anyTriangle;
        triangleCount += p.triangles.size();
        objectCount += p.objects.size();
        unbounded_.insert(unbounded_.end(), p.unbounded.begin(), p.unbounded.end());
    }
    small_ = !anyTriangle && n <= kSmallScene;

    if (parts.size() == 1) {
        // Taken over as they are.
        Part& p = parts[0];
        triangles_ = std::move(p.prepared);
        position_ = std::move(p.triangles);
        boxes_ = std::move(p.triangleBoxes);
        position_.insert(position_.end(), p.objects.begin(), p.objects.end());
        boxes_.insert(boxes_.end(), p.objectBoxes.begin(), p.objectBoxes.end());
    } else {
        // Concatenated in list order, each part at its offset.
        triangles_.resize(triangleCount);
        position_.resize(triangleCount + objectCount);
        boxes_.resize(position_.size());
        std::vector<size_t> triangleAt(parts.size() + 1, 0),
            objectAt(parts.size() + 1, triangleCount);
        for (size_t k = 0; k < parts.size(); ++k) {
            triangleAt[k + 1] = triangleAt[k] + parts[k].triangles.size();
            objectAt[k + 1] = objectAt[k] + parts[k].objects.size();
        }
        parallelChunks(parts.size(), 1, threads, [&](size_t, size_t b, size_t e) {
            for (size_t k = b; k < e; ++k) {
                Part& p = parts[k];
                std::copy(p.prepared.begin(), p.prepared.end(), triangles_.begin() + triangleAt[k]);
                std::copy(p.triangles.begin(), p.triangles.end(),
                          position_.begin() + triangleAt[k]);
                std::copy(p.triangleBoxes.begin(), p.triangleBoxes.end(),
                          boxes_.begin() + triangleAt[k]);
                std::copy(p.objects.begin(), p.objects.end(), position_.begin() + objectAt[k]);
                std::copy(p.objectBoxes.begin(), p.objectBoxes.end(), boxes_.begin() + objectAt[k]);
                p = Part();
            }
        });
    }
    parts = {};

    for (const AABBox& b : boxes_)
        magnitude_ = std::max(magnitude_, largestMagnitude(b));
    farOrigin_ = kFarOrigin * magnitude_;
    // Twice the per-ray pad of the farthest walkable origin, so that rounding
    // in the walks' own slab arithmetic stays well inside it too.
    const double trianglePad = 2.0 * kTriangleRayPad * farOrigin_;
    const double objectPad = 2.0 * kObjectRayPad * farOrigin_;
    for (size_t k = 0; k < boxes_.size(); ++k)
        widen(boxes_[k], k < triangleCount ? trianglePad : objectPad);
    for (const AABBox& b : boxes_)
        bounds_.extendBy(b);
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
                         double& tfar) const {
    tnear = tmin;
    tfar = tmax;
    for (int a = 0; a < 3; ++a) {
        inv[a] = 1.0 / ray.direction[a];
        if (!std::isfinite(inv[a])) {
            if (ray.origin[a] < bounds_.min[a] || ray.origin[a] > bounds_.max[a])
                return false;
            continue;
        }
        double t0 = (bounds_.min[a] - ray.origin[a]) * inv[a];
        double t1 = (bounds_.max[a] - ray.origin[a]) * inv[a];
        if (t0 > t1)
            std::swap(t0, t1);
        tnear = std::max(tnear, t0);
        tfar = std::min(tfar, t1);
    }
    return tnear <= tfar;
}

size_t PreparedScene::memoryBytes() const {
    return sizeof(*this) + surfaces_.capacity() * sizeof(const Surface*) + inclusive_.capacity() +
           unbounded_.capacity() * sizeof(uint32_t) +
           triangles_.capacity() * sizeof(PreparedTriangle) +
           position_.capacity() * sizeof(uint32_t) + boxes_.capacity() * sizeof(AABBox);
}
