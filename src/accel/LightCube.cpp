#include "accel/LightCube.h"

#include "accel/FloatRounding.h"
#include "accel/HitSearch.h"
#include "accel/PreparedScene.h"
#include "geometry/NumericConstants.h"

#include <algorithm>
#include <cfloat>
#include <cmath>

namespace {

/// r0 as a share of the scene's magnitude (with the apex's): primitives that
/// close to a light are rare, and the angle a segment's points may stray from
/// the direction to its origin, about tolerance / r0, stays tiny.
constexpr double kNearShare = 1e-6;
/// The cube vouches for rays only while the reach of their end points stays
/// below this share of r0, so that the angle above is negligible; a light
/// whose tolerance is larger gets no cube.
constexpr double kMaxReachShare = 1e-6;
/// Pieces are cut at half of r0 along the face's axis: every item placed lies
/// beyond r0, and the cut keeps the face coordinates (divided by that
/// distance) finite for the whole of it.
constexpr double kNearCutShare = 0.5;
/// Queries start from origins at least this many r0 from the apex: the pieces
/// are rasterised for the segment's points beyond r0 only.
constexpr double kOriginNearRadii = 2.0;
/// A point within `t` of the apex on each axis lies within this many t of it
/// in Euclidean distance (2 > sqrt 3).
constexpr double kAxisToEuclidean = 2.0;
/// A bound on the rounding of a sum or difference of a and b, as a share of
/// |a| + |b|: one rounding is at most kUnitRoundoff of that; four leave room
/// for the few operations computed from the result.
constexpr double kDifferenceRounding = 4.0 * kUnitRoundoff;
/// The same for a triangle's corners, each the sum of three products
/// (p0 + beta e1 + gamma e2) moved by the apex: twice the room.
constexpr double kCornerRounding = 8.0 * kUnitRoundoff;
/// Origins handled: their |x| + |y| + |z| up to this many times the scene's
/// and the apex's (three coordinates each). Shadow rays start on surfaces,
/// inside the scene; the bound keeps the rounding allowance of the angle
/// small, and farther origins are the hierarchy's.
constexpr double kOriginShare = 8.0;
/// An angle off a face's axis moves its face coordinates by at most this many
/// times as much within the face (|u|, |v| <= 1).
constexpr double kFaceStretch = 4.0;
/// Absolute slack of the face coordinates: far above their own rounding (they
/// lie within [-1, 1], so a few units of 1e-16).
constexpr double kFaceSlack = 1e-12;
/// The distance of an item's box from the apex is rounded down by this share:
/// the square root's rounding is a unit of 1e-16, so the item is never listed
/// as farther than it is.
constexpr double kDistanceShrink = 1e-12;
/// The bands of a polygon's rows are widened by this many cells (in units of
/// the cell size, 1 / sv) for the rounding of the lookup's cell formula.
constexpr double kBandSlackCells = 1e-9;
/// The queried point's distance from the apex is computed (len); its rounding,
/// relative to len >= 2 r0, stays below 1e-8, so this share covers it.
constexpr double kLengthGrowth = 1e-6;

/// A leaf covering more cells than this is tested for every ray instead.
constexpr size_t kWideCells = 256;
/// A piece whose rectangle alone spans more than this many times kWideCells
/// is wide without rasterising it: its polygon could not cover few enough.
constexpr size_t kWideRectangleShare = 16;
/// Beyond these the scene does not suit a light buffer; the hierarchy answers.
constexpr size_t kMaxAlways = 512;
constexpr size_t kEntriesPerItem = 64;
/// Cell entries allowed beyond kEntriesPerItem per item, so that tiny scenes
/// are never refused.
constexpr size_t kEntriesSpare = 1024;
constexpr int kMaxCellsPerAxis = 2048;
/// Cells of a face per piece on it: about one, so a cell lists a few items.
constexpr double kCellsPerPiece = 1.0;

/// Corners (beta, gamma) of the region a triangle's tolerance accepts: beta and
/// gamma from PreparedTriangle::kLowestWeight, beta and beta + gamma up to
/// kHighestWeight. Written out, as there: -0.001 + 1.003 need not round to 1.002.
constexpr double kRegion[4][2] = {{-0.001, -0.001}, {1.001, -0.001}, {1.001, 0.0}, {-0.001, 1.002}};
static_assert(kRegion[0][0] == PreparedTriangle::kLowestWeight &&
              kRegion[1][1] == PreparedTriangle::kLowestWeight &&
              kRegion[1][0] == PreparedTriangle::kHighestWeight &&
              kRegion[2][0] == PreparedTriangle::kHighestWeight);

double largest(const Vec3& v) {
    return std::max({std::fabs(v[0]), std::fabs(v[1]), std::fabs(v[2])});
}

/// The part of a box (relative to the apex) seen through face k, in that face's
/// coordinates, widened by `margin` and cut to the face grown by the same; false
/// if nothing of it is seen there beyond the distance tau along the face's axis.
bool faceRect(const double* lo, const double* hi, int k, double tau, double margin, double* out) {
    const int f = k >> 1, b = (f + 1) % 3, c = (f + 2) % 3;
    const bool negative = k & 1;
    const double zlo = negative ? -hi[f] : lo[f];
    const double zhi = negative ? -lo[f] : hi[f];
    if (!(zhi >= tau))
        return false;
    const double zmin = std::max(zlo, tau);
    // x / z over x in [l, h], z in [zmin, zhi] (z > 0): extremes at the corners.
    auto range = [&](double l, double h, double& rmin, double& rmax) {
        rmin = l / (l >= 0 ? zhi : zmin) - margin;
        rmax = h / (h >= 0 ? zmin : zhi) + margin;
    };
    range(lo[b], hi[b], out[0], out[1]);
    range(lo[c], hi[c], out[2], out[3]);
    const double edge = 1.0 + 2.0 * margin;
    out[0] = std::max(out[0], -edge);
    out[1] = std::min(out[1], edge);
    out[2] = std::max(out[2], -edge);
    out[3] = std::min(out[3], edge);
    return out[0] <= out[1] && out[2] <= out[3];
}

/// The projection onto face k of a triangle's region with corners `c` (relative
/// to the apex), each point of which may lie `pad` off in any axis; false if a
/// corner comes nearer than tau along the face's axis (the caller then falls
/// back to the region's box) or nothing of it is seen on the face.
template <class Piece>
bool facePolygon(const Vec3* c, double pad, int k, double tau, double margin, Piece& p) {
    const int f = k >> 1, b = (f + 1) % 3, e = (f + 2) % 3;
    const double sign = k & 1 ? -1.0 : 1.0;
    // Wholly beside the face: if every corner has x_b > 2 z + 3 pad, every point
    // of the region, moved by up to pad per axis, has x_b > 2 x_f, so it is
    // behind the face or seen at u > 2, off the face. Multiplications only;
    // most faces end here.
    bool beyond[4] = {true, true, true, true};
    for (int i = 0; i < 4; ++i) {
        const double z = sign * c[i][f];
        beyond[0] = beyond[0] && c[i][b] > 2.0 * z + 3.0 * pad;
        beyond[1] = beyond[1] && c[i][b] < -2.0 * z - 3.0 * pad;
        beyond[2] = beyond[2] && c[i][e] > 2.0 * z + 3.0 * pad;
        beyond[3] = beyond[3] && c[i][e] < -2.0 * z - 3.0 * pad;
    }
    if (beyond[0] || beyond[1] || beyond[2] || beyond[3]) {
        p.corners = -1;
        return false;
    }
    double zmin = kInfinity, extent = 0.0;
    for (int i = 0; i < 4; ++i) {
        const double z = sign * c[i][f];
        if (!(z - pad >= tau))
            return false;
        zmin = std::min(zmin, z);
        p.poly[i][0] = c[i][b] / z;
        p.poly[i][1] = c[i][e] / z;
        extent = std::max({extent, std::fabs(p.poly[i][0]), std::fabs(p.poly[i][1])});
    }
    // An offset of at most pad per axis moves x_b / x_f by at most
    // pad (1 + |u|) / (x_f - pad), and (u, v) of the points in between stay
    // in the hull of the corners' (projection keeps lines straight).
    p.grow = margin + 2.0 * pad * (1.0 + extent) / (zmin - pad) + kFaceSlack * (1.0 + extent);
    p.corners = 4;
    p.rect[0] = p.rect[2] = kInfinity;
    p.rect[1] = p.rect[3] = -kInfinity;
    for (int i = 0; i < 4; ++i) {
        p.rect[0] = std::min(p.rect[0], p.poly[i][0] - p.grow);
        p.rect[1] = std::max(p.rect[1], p.poly[i][0] + p.grow);
        p.rect[2] = std::min(p.rect[2], p.poly[i][1] - p.grow);
        p.rect[3] = std::max(p.rect[3], p.poly[i][1] + p.grow);
    }
    const double edge = 1.0 + 2.0 * margin;
    p.rect[0] = std::max(p.rect[0], -edge);
    p.rect[1] = std::min(p.rect[1], edge);
    p.rect[2] = std::max(p.rect[2], -edge);
    p.rect[3] = std::min(p.rect[3], edge);
    return p.rect[0] <= p.rect[1] && p.rect[2] <= p.rect[3];
}

/// The u extent of a convex polygon within the band lo <= v <= hi; false if
/// it does not reach into the band.
bool bandExtent(const double (*poly)[2], int n, double lo, double hi, double& umin, double& umax) {
    umin = kInfinity;
    umax = -kInfinity;
    auto take = [&](double u) {
        umin = std::min(umin, u);
        umax = std::max(umax, u);
    };
    for (int i = 0; i < n; ++i) {
        const double* a = poly[i];
        const double* b = poly[(i + 1) % n];
        if (a[1] >= lo && a[1] <= hi)
            take(a[0]);
        for (double line : {lo, hi})
            if ((a[1] < line) != (b[1] < line)) // the edge crosses the line
                take(a[0] + (line - a[1]) * (b[0] - a[0]) / (b[1] - a[1]));
    }
    return umin <= umax;
}

int cellOf(double x, double origin, double scale, int cells) {
    const double i = (x - origin) * scale;
    if (!(i >= 0.0))
        return 0;
    return i >= double(cells - 1) ? cells - 1 : int(i);
}

} // namespace

/// What one item covers on one face: a rectangle of face coordinates, or a
/// convex polygon (the projection of a triangle's region) grown by `grow`.
struct LightCube::Piece {
    uint32_t item; ///< index into the cube's items
    int face;
    double rect[4]; ///< u0, u1, v0, v1: bounds of all it covers
    int corners;    ///< 0 for a plain rectangle
    double poly[4][2];
    double grow;
};

LightCube::LightCube(const PreparedScene& scene, const Vec3& apex, double tolerance)
    : scene_(scene), apex_(apex), tolerance_(tolerance) {
    Projection projection;
    if (!measure(projection)) {
        usable_ = false;
        return;
    }
    std::vector<Piece> pieces = placeItems(projection);
    const uint32_t cells = layOutFaces(pieces);
    std::vector<uint8_t> wide(items_.size(), 0);
    std::vector<CellItem> pairs;
    if (!rasterise(pieces, wide, pairs)) {
        usable_ = false;
        return;
    }
    pieces = {};
    fillCells(cells, pairs, wide);
}

bool LightCube::measure(Projection& projection) {
    const double sceneMagnitude = scene_.magnitude();
    const double apexSize = largest(apex_);
    const double scale = sceneMagnitude + apexSize;
    // The exact end point of an accepted ray: within the tolerance of the
    // apex, plus the rounding of origin + tmax * direction.
    reach_ = kAxisToEuclidean * (tolerance_ + kDifferenceRounding * (apexSize + tolerance_));
    nearRadius_ = kNearShare * scale;
    // Within the origins the primitives' boxes are padded for.
    originLimit_ =
        std::min(kOriginShare * (3.0 * sceneMagnitude + 3.0 * apexSize), scene_.farOrigin());
    if (!(nearRadius_ > 0.0) || !std::isfinite(scale) || !(reach_ < kMaxReachShare * nearRadius_))
        return false;
    // How far from the direction to the origin the segment's points beyond r0
    // can be seen: its end's offset, and the rounding of origin - apex.
    const double angle =
        reach_ / nearRadius_ + kDifferenceRounding * (originLimit_ + 3.0 * apexSize) / nearRadius_;
    projection.margin = kFaceStretch * angle + kFaceSlack;
    projection.tau = kNearCutShare * nearRadius_;
    projection.apexSize = apexSize;
    return true;
}

bool LightCube::placeBox(const double* lo, const double* hi, double& distance) const {
    double gap2 = 0.0;
    for (int a = 0; a < 3; ++a) {
        if (!std::isfinite(lo[a]) || !std::isfinite(hi[a]))
            return false;
        const double gap = std::max({lo[a], -hi[a], 0.0});
        gap2 += gap * gap;
    }
    distance = std::sqrt(gap2) * (1.0 - kDistanceShrink);
    return distance > nearRadius_;
}

std::vector<LightCube::Piece> LightCube::placeItems(const Projection& projection) {
    std::vector<Piece> pieces;
    for (uint32_t id = 0; id < scene_.primitiveCount(); ++id) {
        if (id >= scene_.triangleCount())
            placeObject(id, projection, pieces);
        else
            placeTriangle(id, projection, pieces);
    }
    return pieces;
}

void LightCube::placeObject(uint32_t id, const Projection& projection, std::vector<Piece>& pieces) {
    const uint32_t item = uint32_t(items_.size());
    // Its box relative to the apex, widened by the rounding of the difference.
    const AABBox& box = scene_.box(id);
    double lo[3], hi[3];
    for (int a = 0; a < 3; ++a) {
        lo[a] = box.min[a] - apex_[a] -
                kDifferenceRounding * (std::fabs(box.min[a]) + std::fabs(apex_[a]));
        hi[a] = box.max[a] - apex_[a] +
                kDifferenceRounding * (std::fabs(box.max[a]) + std::fabs(apex_[a]));
    }
    double distance = 0.0;
    const bool placed = placeBox(lo, hi, distance);
    items_.push_back({placed ? distance : 0.0, id});
    if (!placed) {
        always_.push_back(item);
        return;
    }
    for (int k = 0; k < 6; ++k) {
        Piece p{item, k, {}, 0, {}, 0.0};
        if (faceRect(lo, hi, k, projection.tau, projection.margin, p.rect))
            pieces.push_back(p);
    }
}

void LightCube::placeTriangle(uint32_t id, const Projection& projection,
                              std::vector<Piece>& pieces) {
    const uint32_t item = uint32_t(items_.size());
    // By the projection of the region it accepts, each corner padded for the
    // triangle test's rounding and for its own.
    const PreparedTriangle& tri = scene_.triangle(id);
    Vec3 corner[4];
    double size = 0.0;
    for (int i = 0; i < 4; ++i) {
        corner[i] = tri.p0 + kRegion[i][0] * tri.e1 + kRegion[i][1] * tri.e2;
        size = std::max(size, largest(corner[i]));
    }
    const double pad =
        scene_.triangleRoundingPad(tri, size) + kCornerRounding * (size + projection.apexSize);
    double lo[3] = {kInfinity, kInfinity, kInfinity}, hi[3] = {-kInfinity, -kInfinity, -kInfinity};
    for (int i = 0; i < 4; ++i) {
        corner[i] = corner[i] - apex_;
        for (int a = 0; a < 3; ++a) {
            lo[a] = std::min(lo[a], corner[i][a] - pad);
            hi[a] = std::max(hi[a], corner[i][a] + pad);
        }
    }
    double distance = 0.0;
    const bool placed = placeBox(lo, hi, distance);
    items_.push_back({placed ? distance : 0.0, id});
    if (!placed) {
        always_.push_back(item);
        return;
    }
    for (int k = 0; k < 6; ++k) {
        Piece p{item, k, {}, 0, {}, 0.0};
        if (facePolygon(corner, pad, k, projection.tau, projection.margin, p)) {
            pieces.push_back(p);
        } else if (p.corners == 0 &&
                   faceRect(lo, hi, k, projection.tau, projection.margin, p.rect)) {
            pieces.push_back(p);
        }
    }
}

uint32_t LightCube::layOutFaces(const std::vector<Piece>& pieces) {
    // Each face's grid spans what its pieces cover, with about as many cells as pieces.
    size_t perFace[6] = {};
    for (const Piece& p : pieces) {
        Face& f = faces_[p.face];
        if (perFace[p.face]++ == 0) {
            f.u0 = p.rect[0], f.u1 = p.rect[1], f.v0 = p.rect[2], f.v1 = p.rect[3];
        } else {
            f.u0 = std::min(f.u0, p.rect[0]), f.u1 = std::max(f.u1, p.rect[1]);
            f.v0 = std::min(f.v0, p.rect[2]), f.v1 = std::max(f.v1, p.rect[3]);
        }
    }
    uint32_t cells = 0;
    for (int k = 0; k < 6; ++k) {
        Face& f = faces_[k];
        if (!perFace[k])
            continue;
        const double du = f.u1 - f.u0, dv = f.v1 - f.v0;
        const double aspect = du > 0 && dv > 0 ? du / dv : 1.0;
        const double n = double(perFace[k]) * kCellsPerPiece;
        f.nu = du > 0 ? std::clamp(int(std::sqrt(n * aspect)), 1, kMaxCellsPerAxis) : 1;
        f.nv = dv > 0 ? std::clamp(int(n / f.nu), 1, kMaxCellsPerAxis) : 1;
        f.su = du > 0 ? f.nu / du : 0.0;
        f.sv = dv > 0 ? f.nv / dv : 0.0;
        f.firstCell = cells;
        cells += uint32_t(f.nu) * uint32_t(f.nv);
    }
    return cells;
}

/// The cells a piece covers: all of its rectangle, or row by row the part of
/// the grown polygon in the row's band, widened a little for the rounding of
/// the lookup's cell formula.
template <class Visit> void LightCube::forEachCell(const Piece& p, Visit&& visit) const {
    const Face& f = faces_[p.face];
    const int i0 = cellOf(p.rect[0], f.u0, f.su, f.nu), i1 = cellOf(p.rect[1], f.u0, f.su, f.nu);
    const int j0 = cellOf(p.rect[2], f.v0, f.sv, f.nv), j1 = cellOf(p.rect[3], f.v0, f.sv, f.nv);
    for (int j = j0; j <= j1; ++j) {
        int a = i0, b = i1;
        if (p.corners && f.sv > 0.0) {
            const double slack = p.grow + kBandSlackCells / f.sv;
            const double lo = j == 0 ? -kInfinity : f.v0 + j / f.sv - slack;
            const double hi = j == f.nv - 1 ? kInfinity : f.v0 + (j + 1) / f.sv + slack;
            double umin, umax;
            if (!bandExtent(p.poly, p.corners, lo, hi, umin, umax))
                continue;
            a = std::max(a, cellOf(umin - p.grow, f.u0, f.su, f.nu));
            b = std::min(b, cellOf(umax + p.grow, f.u0, f.su, f.nu));
        }
        for (int i = a; i <= b; ++i)
            visit(f.firstCell + uint32_t(j) * uint32_t(f.nu) + uint32_t(i));
    }
}

bool LightCube::rasterise(const std::vector<Piece>& pieces, std::vector<uint8_t>& wide,
                          std::vector<CellItem>& pairs) {
    // Every (cell, item) pair once; an item covering too many cells is tested
    // always instead.
    pairs.reserve(pieces.size() * 4);
    for (const Piece& p : pieces) {
        if (wide[p.item])
            continue;
        const size_t before = pairs.size();
        // Its rectangle bounds what it covers; far too large is wide unseen.
        const Face& f = faces_[p.face];
        const size_t bound =
            size_t(cellOf(p.rect[1], f.u0, f.su, f.nu) - cellOf(p.rect[0], f.u0, f.su, f.nu) + 1) *
            size_t(cellOf(p.rect[3], f.v0, f.sv, f.nv) - cellOf(p.rect[2], f.v0, f.sv, f.nv) + 1);
        const size_t rectangleLimit = kWideRectangleShare * kWideCells;
        if (bound <= rectangleLimit)
            forEachCell(p, [&](uint32_t cell) { pairs.emplace_back(cell, p.item); });
        if (bound > rectangleLimit || pairs.size() - before > kWideCells) {
            pairs.resize(before);
            wide[p.item] = 1;
            always_.push_back(p.item);
        }
        if (always_.size() > kMaxAlways ||
            pairs.size() > kEntriesPerItem * items_.size() + kEntriesSpare)
            return false;
    }
    return true;
}

void LightCube::fillCells(uint32_t cells, const std::vector<CellItem>& pairs,
                          const std::vector<uint8_t>& wide) {
    cellStart_.assign(size_t(cells) + 1, 0);
    for (const auto& [cell, item] : pairs)
        if (!wide[item])
            ++cellStart_[cell + 1];
    for (size_t k = 1; k < cellStart_.size(); ++k)
        cellStart_[k] += cellStart_[k - 1];
    cellEntries_.resize(cellStart_.back());
    std::vector<uint32_t> fill(cellStart_.begin(), cellStart_.end() - 1);
    for (const auto& [cell, item] : pairs)
        if (!wide[item])
            cellEntries_[fill[cell]++] = {floatBelow(items_[item].distance), item};
    // Nearest to the light first, so a query stops at the first item beyond its origin.
    for (size_t k = 0; k + 1 < cellStart_.size(); ++k)
        std::sort(cellEntries_.begin() + cellStart_[k], cellEntries_.begin() + cellStart_[k + 1],
                  [](const Entry& a, const Entry& b) {
                      return a.distance < b.distance ||
                             (a.distance == b.distance && a.item < b.item);
                  });
}

template <class Search>
LightCube::Answer LightCube::occluded(const Ray& ray, Search& search) const {
    const double tmin = search.tmin(), tmax = search.bound();
    if (!usable_ || !(tmax > 0.0) || !(tmin <= tmax))
        return Answer::Unknown;
    const Vec3& o = ray.origin;
    if (!(std::fabs(o[0]) + std::fabs(o[1]) + std::fabs(o[2]) <= originLimit_))
        return Answer::Unknown;
    const Vec3 end = o + tmax * ray.direction;
    for (int a = 0; a < 3; ++a)
        if (!(std::fabs(end[a] - apex_[a]) <= tolerance_))
            return Answer::Unknown;
    const Vec3 w = o - apex_;
    const double len = length(w);
    if (!(len >= kOriginNearRadii * nearRadius_))
        return Answer::Unknown;

    auto blocked = [&] { return search.done() ? Answer::Blocked : Answer::Clear; };
    scene_.testUnbounded(ray, search);
    for (uint32_t item : always_) {
        if (search.done())
            return Answer::Blocked;
        scene_.test(items_[item].id, ray, search);
    }
    if (search.done())
        return Answer::Blocked;

    // The segment's points lie no farther from the apex than this.
    const double s0 = tmin / tmax;
    const double reach = (1.0 + std::max(0.0, -s0)) * (len * (1.0 + kLengthGrowth) + reach_);

    int f = 0;
    if (std::fabs(w[1]) > std::fabs(w[f]))
        f = 1;
    if (std::fabs(w[2]) > std::fabs(w[f]))
        f = 2;
    const int b = (f + 1) % 3, c = (f + 2) % 3;
    const Face& face = faces_[2 * f + (w[f] < 0.0 ? 1 : 0)];
    if (face.nu == 0)
        return Answer::Clear;
    const double z = std::fabs(w[f]);
    const double u = w[b] / z, v = w[c] / z;
    if (!(u >= face.u0 && u <= face.u1 && v >= face.v0 && v <= face.v1))
        return Answer::Clear;
    const uint32_t cell = face.firstCell +
                          uint32_t(cellOf(v, face.v0, face.sv, face.nv)) * uint32_t(face.nu) +
                          uint32_t(cellOf(u, face.u0, face.su, face.nu));
    search.tally.node();
    for (uint32_t k = cellStart_[cell]; k < cellStart_[cell + 1] && !search.done(); ++k) {
        const Entry& e = cellEntries_[k];
        if (double(e.distance) > reach)
            break;
        scene_.test(items_[e.item].id, ray, search);
    }
    return blocked();
}

template LightCube::Answer LightCube::occluded(const Ray&, AnyHit<false>&) const;
template LightCube::Answer LightCube::occluded(const Ray&, AnyHit<true>&) const;

size_t LightCube::memoryBytes() const {
    return sizeof(*this) + items_.capacity() * sizeof(Item) +
           always_.capacity() * sizeof(uint32_t) + cellStart_.capacity() * sizeof(uint32_t) +
           cellEntries_.capacity() * sizeof(Entry);
}
