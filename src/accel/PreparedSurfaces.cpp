#include "accel/PreparedSurfaces.h"

#include <algorithm>
#include <cmath>

#include "scene/SurfaceList.h"
#include "scene/Triangle.h"
#include "scene/TriangleSoup.h"

namespace {

// A triangle accepts hits whose barycentric weights lie up to 0.001 outside
// [0, 1]; such points reach at most 0.002 of the box's extent beyond it on
// each axis. 0.003 leaves room for rounding in the weights themselves.
constexpr double kBarycentricPad = 0.003;

// Rounding in the hit point and in the traversal's plane crossings is some
// 1e-16 of the coordinates involved; padding by 1e-9 of them keeps every
// reported hit well inside its box, whichever cell boundary is near.
constexpr double kRoundingPad = 1e-9;

// The weights come from uv² - uu·vv, which cancels when the edges at the first
// corner are nearly parallel; below this sin² of that angle they may be far
// off, so the triangle is not trusted to stay in its box and is always tested.
constexpr double kMinSinSquared = 1e-8;

bool finiteBox(const AABBox& b) {
    for (int a = 0; a < 3; ++a)
        if (!(std::fabs(b.min[a]) < AABBox::kFltMax) || !(std::fabs(b.max[a]) < AABBox::kFltMax))
            return false;
    return true;
}

double maxAbs(const AABBox& b) {
    double m = 0.0;
    for (int a = 0; a < 3; ++a)
        m = std::max({m, std::fabs(b.min[a]), std::fabs(b.max[a])});
    return m;
}

} // namespace

PreparedSurfaces::PreparedSurfaces(const SurfaceList& list) {
    const size_t count = list.surfaces.size();
    all_.reserve(count);
    std::vector<AABBox> raw(count);
    std::vector<char> bounded(count, 0);

    // First pass: what kind each surface is, its box put the right way round,
    // and the scale of the whole finite scene (for the rounding pad).
    double sceneScale = 0.0;
    for (size_t i = 0; i < count; ++i) {
        const Surface* s = list.surfaces[i].get();
        Item item{s, static_cast<uint32_t>(i), kNoTriangle};
        bool mayHitAnywhere = false;
        if (const auto* tri = dynamic_cast<const Triangle*>(s)) {
            const Vec3& p0 = tri->mesh->vertices[tri->vertexIndices[0]];
            const Vec3& p1 = tri->mesh->vertices[tri->vertexIndices[1]];
            const Vec3& p2 = tri->mesh->vertices[tri->vertexIndices[2]];
            TriangleTerms t;
            t.p0 = p0;
            t.e1 = p1 - p0;
            t.e2 = p2 - p0;
            t.n = normalize(cross(t.e1, t.e2));
            t.uu = dot(t.e1, t.e1);
            t.vv = dot(t.e2, t.e2);
            t.uv = dot(t.e1, t.e2);
            t.d = t.uv * t.uv - t.uu * t.vv;
            item.triangle = static_cast<uint32_t>(triangles_.size());
            triangles_.push_back(t);
            all_.push_back(item);
            // A zero normal makes every ray parallel to the triangle (or, for
            // non-finite directions, gives NaN weights): it can never be hit.
            if (t.n == Vec3(0.0, 0.0, 0.0))
                continue;
            mayHitAnywhere = !(-t.d > kMinSinSquared * t.uu * t.vv);
        } else {
            all_.push_back(item);
        }
        AABBox box = s->getAABB();
        if (mayHitAnywhere || !finiteBox(box)) {
            unbounded_.push_back(item);
            continue;
        }
        // An inverted finite box (a sphere of negative radius) still spans its corners.
        for (int a = 0; a < 3; ++a)
            if (box.min[a] > box.max[a])
                std::swap(box.min[a], box.max[a]);
        raw[i] = box;
        bounded[i] = 1;
        sceneScale = std::max(sceneScale, maxAbs(box));
    }

    // Second pass: pad and collect the boxes, in container order.
    for (size_t i = 0; i < count; ++i) {
        if (!bounded[i])
            continue;
        const Item& item = all_[i];
        const AABBox& b = raw[i];
        double extent = 0.0;
        for (int a = 0; a < 3; ++a)
            extent = std::max(extent, b.max[a] - b.min[a]);
        const double rounding = kRoundingPad * (maxAbs(b) + extent) + 1e-3 * kRoundingPad * sceneScale;
        AABBox padded;
        for (int a = 0; a < 3; ++a) {
            double pad = rounding;
            if (item.triangle != kNoTriangle)
                pad += kBarycentricPad * (b.max[a] - b.min[a]);
            padded.min[a] = b.min[a] - pad;
            padded.max[a] = b.max[a] + pad;
        }
        if (!finiteBox(padded)) {
            unbounded_.push_back(item);
            continue;
        }
        items_.push_back(item);
        boxes_.push_back(padded);
        bounds_.extendBy(padded);
    }
}

void PreparedSurfaces::testAll(const Ray& ray, double tmin, NearestHit& hit) const {
    for (const Item& item : all_)
        testItem(item, ray, tmin, hit);
}

bool PreparedSurfaces::walkable(const Ray& ray, double tmin, double tmax) {
    for (int a = 0; a < 3; ++a)
        if (!std::isfinite(ray.origin[a]) || !std::isfinite(ray.direction[a]))
            return false;
    return !std::isnan(tmin) && !std::isnan(tmax);
}
