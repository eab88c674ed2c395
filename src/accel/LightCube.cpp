#include "accel/LightCube.h"

#include <algorithm>
#include <cmath>

#include "accel/PrimitiveSet.h"
#include "accel/SurfaceBvh.h"

namespace {

constexpr double kUnitRoundoff = 0x1p-53;
/// r0 as a share of the scene's magnitude (with the apex's).
constexpr double kNearShare = 1e-6;
/// A leaf covering more cells than this is tested for every ray instead.
constexpr size_t kWideCells = 256;
/// Beyond these the scene does not suit a light buffer; the hierarchy answers.
constexpr size_t kMaxAlways = 512;
constexpr size_t kEntriesPerLeaf = 64;
constexpr int kMaxCellsPerAxis = 2048;

double largest(const Vec3& v) { return std::max({std::fabs(v[0]), std::fabs(v[1]), std::fabs(v[2])}); }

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

int cellOf(double x, double origin, double scale, int cells) {
    const double i = (x - origin) * scale;
    if (!(i >= 0.0))
        return 0;
    return i >= double(cells - 1) ? cells - 1 : int(i);
}

} // namespace

LightCube::LightCube(const SurfaceBvh& bvh, const Vec3& apex, double tolerance, double sceneMagnitude)
    : bvh_(bvh), apex_(apex) {
    const double apexSize = largest(apex);
    const double scale = sceneMagnitude + apexSize;
    tolerance_ = tolerance;
    // The exact end point of an accepted ray: within the tolerance of the
    // apex, plus the rounding of origin + tmax * direction (Euclidean, so 2 > sqrt 3).
    reach_ = 2.0 * (tolerance + 4.0 * kUnitRoundoff * (apexSize + tolerance));
    nearRadius_ = kNearShare * scale;
    originLimit_ = 8.0 * (3.0 * sceneMagnitude + 3.0 * apexSize);
    if (!(nearRadius_ > 0.0) || !std::isfinite(scale) || !(reach_ < 1e-6 * nearRadius_)) {
        usable_ = false;
        return;
    }
    // How far from the direction to the origin the segment's points beyond r0
    // can be seen: its end's offset, and the rounding of origin - apex. In face
    // coordinates at most four times that.
    const double angle =
        reach_ / nearRadius_ + 4.0 * kUnitRoundoff * (originLimit_ + 3.0 * apexSize) / nearRadius_;
    const double margin = 4.0 * angle + 1e-12;
    const double tau = 0.5 * nearRadius_;
    const double triangleRayPad = PrimitiveSet::kTriangleRayPad * originLimit_;
    const double objectRayPad = PrimitiveSet::kObjectRayPad * originLimit_;

    struct Piece {
        uint32_t leaf;
        int face;
        double rect[4];
    };
    std::vector<Piece> pieces;
    bvh.forEachLeaf([&](bool object, uint32_t first, uint32_t count, const double* box) {
        const uint32_t id = uint32_t(leaves_.size());
        const double pad = object ? objectRayPad : triangleRayPad;
        double lo[3], hi[3], gap2 = 0.0;
        bool finite = true;
        for (int a = 0; a < 3; ++a) {
            // Relative to the apex, widened by the ray pad and the rounding of the difference.
            lo[a] = box[a] - apex[a];
            hi[a] = box[3 + a] - apex[a];
            lo[a] -= pad + 4.0 * kUnitRoundoff * (std::fabs(box[a]) + std::fabs(apex[a]));
            hi[a] += pad + 4.0 * kUnitRoundoff * (std::fabs(box[3 + a]) + std::fabs(apex[a]));
            finite = finite && std::isfinite(lo[a]) && std::isfinite(hi[a]);
            const double gap = std::max({lo[a], -hi[a], 0.0});
            gap2 += gap * gap;
        }
        const double distance = finite ? std::sqrt(gap2) * (1.0 - 1e-12) : 0.0;
        leaves_.push_back({distance, first, count, object});
        if (!finite || distance <= nearRadius_) {
            always_.push_back(id);
            return;
        }
        for (int k = 0; k < 6; ++k) {
            Piece p{id, k, {}};
            if (faceRect(lo, hi, k, tau, margin, p.rect))
                pieces.push_back(p);
        }
    });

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
        const double n = double(perFace[k]);
        f.nu = du > 0 ? std::clamp(int(std::sqrt(n * aspect)), 1, kMaxCellsPerAxis) : 1;
        f.nv = dv > 0 ? std::clamp(int(n / f.nu), 1, kMaxCellsPerAxis) : 1;
        f.su = du > 0 ? f.nu / du : 0.0;
        f.sv = dv > 0 ? f.nv / dv : 0.0;
        f.firstCell = cells;
        cells += uint32_t(f.nu) * uint32_t(f.nv);
    }

    // Which cells each piece covers; too many and its leaf is tested always.
    std::vector<uint8_t> wide(leaves_.size(), 0);
    auto cover = [&](const Piece& p, int* r) {
        const Face& f = faces_[p.face];
        r[0] = cellOf(p.rect[0], f.u0, f.su, f.nu);
        r[1] = cellOf(p.rect[1], f.u0, f.su, f.nu);
        r[2] = cellOf(p.rect[2], f.v0, f.sv, f.nv);
        r[3] = cellOf(p.rect[3], f.v0, f.sv, f.nv);
        return size_t(r[1] - r[0] + 1) * size_t(r[3] - r[2] + 1);
    };
    size_t entries = 0;
    for (const Piece& p : pieces) {
        int r[4];
        const size_t n = cover(p, r);
        if (n > kWideCells && !wide[p.leaf]) {
            wide[p.leaf] = 1;
            always_.push_back(p.leaf);
        }
        entries += n;
    }
    if (always_.size() > kMaxAlways || entries > kEntriesPerLeaf * leaves_.size() + 1024) {
        usable_ = false;
        return;
    }

    cellStart_.assign(size_t(cells) + 1, 0);
    for (const Piece& p : pieces) {
        int r[4];
        if (wide[p.leaf])
            continue;
        cover(p, r);
        const Face& f = faces_[p.face];
        for (int j = r[2]; j <= r[3]; ++j)
            for (int i = r[0]; i <= r[1]; ++i)
                ++cellStart_[f.firstCell + uint32_t(j) * uint32_t(f.nu) + uint32_t(i) + 1];
    }
    for (size_t k = 1; k < cellStart_.size(); ++k)
        cellStart_[k] += cellStart_[k - 1];
    cellLeaves_.resize(cellStart_.back());
    std::vector<uint32_t> fill(cellStart_.begin(), cellStart_.end() - 1);
    for (const Piece& p : pieces) {
        int r[4];
        if (wide[p.leaf])
            continue;
        cover(p, r);
        const Face& f = faces_[p.face];
        for (int j = r[2]; j <= r[3]; ++j)
            for (int i = r[0]; i <= r[1]; ++i)
                cellLeaves_[fill[f.firstCell + uint32_t(j) * uint32_t(f.nu) + uint32_t(i)]++] = p.leaf;
    }
    // Nearest to the light first, so a query stops at the first leaf beyond its origin.
    for (size_t k = 0; k + 1 < cellStart_.size(); ++k)
        std::sort(cellLeaves_.begin() + cellStart_[k], cellLeaves_.begin() + cellStart_[k + 1],
                  [this](uint32_t a, uint32_t b) {
                      return leaves_[a].distance < leaves_[b].distance ||
                             (leaves_[a].distance == leaves_[b].distance && a < b);
                  });
}

bool LightCube::leafBlocks(uint32_t leaf, const Ray& ray, double tmin, double tmax) const {
    const Leaf& l = leaves_[leaf];
    return bvh_.leafHit(l.object, l.first, l.count, ray, tmin, tmax);
}

LightCube::Answer LightCube::occluded(const Ray& ray, double tmin, double tmax) const {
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
    if (!(len >= 2.0 * nearRadius_))
        return Answer::Unknown;

    if (bvh_.unboundedHit(ray, tmin, tmax))
        return Answer::Blocked;
    for (uint32_t leaf : always_)
        if (leafBlocks(leaf, ray, tmin, tmax))
            return Answer::Blocked;

    // The segment's points lie no farther from the apex than this.
    const double s0 = tmin / tmax;
    // (len is computed; its rounding, relative to len >= 2 r0, stays below 1e-8.)
    const double reach = (1.0 + std::max(0.0, -s0)) * (len * (1.0 + 1e-6) + reach_);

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
    for (uint32_t k = cellStart_[cell]; k < cellStart_[cell + 1]; ++k) {
        const uint32_t leaf = cellLeaves_[k];
        if (leaves_[leaf].distance > reach)
            break;
        if (leafBlocks(leaf, ray, tmin, tmax))
            return Answer::Blocked;
    }
    return Answer::Clear;
}

size_t LightCube::memoryBytes() const {
    return sizeof(*this) + leaves_.capacity() * sizeof(Leaf) + always_.capacity() * sizeof(uint32_t) +
           cellStart_.capacity() * sizeof(uint32_t) + cellLeaves_.capacity() * sizeof(uint32_t);
}
