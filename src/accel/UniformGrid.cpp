#include "accel/UniformGrid.h"

#include "accel/HitSearch.h"
#include "accel/TriangleBatch.h"
#include "geometry/NumericConstants.h"
#include "scene/SurfaceList.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <limits>
#include <numeric>

namespace {

// Cells along the longest side per cube root of the surface count.
constexpr double kDensity = 2.0;
// Triangles of meshes lie on surfaces, which a grid of n cells per side meets
// in about n^2 of its n^3 cells: to keep the triangles per occupied cell from
// growing with the mesh, a mesh's grid gets about kSurfaceDensity·N^(1/2)
// cells along the longest side (within the cell budget), not N^(1/3).
constexpr double kSurfaceDensity = 0.35;

// At most this many cells and this many entries per surface (plus a little
// for tiny scenes); a denser grid is coarsened, and the surfaces that would
// need the most entries are tested for every ray instead.
constexpr double kCellsPerSurface = 16.0;
constexpr double kEntriesPerSurface = 16.0;
constexpr double kMinBudget = 4096.0;

// A surface whose box covers more than this share of all cells (and more than
// kMinSpan cells) is tested for every ray: the grid cannot narrow it down
// much, and filing it would cost an overlap test per cell.
constexpr double kMaxSpanShare = 1.0 / 16.0;
constexpr size_t kMinSpan = 512;

// Cells per side of the blocks whose emptiness is kept too: a ray passes an
// empty block in one step instead of cell by cell.
constexpr int kBlock = 4;

// Surfaces tested during one ray's walk, remembered so that one spanning
// several cells is tested once. Kept on the stack of each call.
constexpr uint32_t kMailboxSize = 64;

// Cells per axis at most (2^20): the budget allows far fewer on any scene
// that fits in memory; the clamp keeps a flat scene's rounding from asking
// for more than an int holds.
constexpr double kMaxCellsPerAxis = 1048576.0;
// Each coarsening aims a little below the budget, so that rounding the sides
// to whole cells does not leave the grid just above it round after round.
constexpr double kCoarsening = 0.999;

/// Separating-axis test of the triangle p0, p0 + e1, p0 + e2 against the box
/// [lo, hi]: false only when an axis separates them.
bool touches(const Vec3& p0, const Vec3& e1, const Vec3& e2, const double* lo, const double* hi) {
    const Vec3 centre((lo[0] + hi[0]) * 0.5, (lo[1] + hi[1]) * 0.5, (lo[2] + hi[2]) * 0.5);
    const double h[3] = {(hi[0] - lo[0]) * 0.5, (hi[1] - lo[1]) * 0.5, (hi[2] - lo[2]) * 0.5};
    const Vec3 v[3] = {p0 - centre, p0 - centre + e1, p0 - centre + e2};
    auto separates = [&](const Vec3& axis) {
        const double a = dot(axis, v[0]), b = dot(axis, v[1]), c = dot(axis, v[2]);
        const double r =
            h[0] * std::fabs(axis[0]) + h[1] * std::fabs(axis[1]) + h[2] * std::fabs(axis[2]);
        return std::min({a, b, c}) > r || std::max({a, b, c}) < -r;
    };
    const Vec3 edges[3] = {v[1] - v[0], v[2] - v[1], v[0] - v[2]};
    const Vec3 units[3] = {Vec3(1, 0, 0), Vec3(0, 1, 0), Vec3(0, 0, 1)};
    for (const Vec3& u : units)
        if (separates(u))
            return false;
    if (separates(cross(edges[0], edges[1])))
        return false;
    for (const Vec3& u : units)
        for (const Vec3& e : edges)
            if (separates(cross(u, e)))
                return false;
    return true;
}

} // namespace

UniformGrid::UniformGrid(const SurfaceList* list) : UniformGrid(list, kMaxEmptyReach) {}

UniformGrid::UniformGrid(const SurfaceList* list, unsigned emptyReach)
    : Accelerator(list, UNIFORM_GRID), scene_(*list),
      maxReach_(std::min(emptyReach, kMaxEmptyReach)) {
    setListBox(scene_.listBox());
    const uint32_t count = scene_.primitiveCount();
    if (count == 0)
        return;
    bounds_ = scene_.bounds();
    chooseResolution(count);
    const std::vector<char> inGrid = chooseFiled(count);
    fileCells(inGrid);
    stats_.references = refs_.size();
    stats_.alwaysTested = alwaysTested_.size();
}

void UniformGrid::chooseResolution(uint32_t count) {
    double extent[3], longest = 0.0;
    for (int a = 0; a < 3; ++a) {
        extent[a] = bounds_.max[a] - bounds_.min[a];
        longest = std::max(longest, extent[a]);
    }
    // Cubic cells, about kDensity·N^(1/3) along the longest side (or the
    // surface rule above when at least half the primitives are triangles),
    // coarsened until the cell budget holds.
    const double cellBudget = std::max(kMinBudget, kCellsPerSurface * count);
    double along = kDensity * std::cbrt(double(count));
    if (2 * size_t(scene_.triangleCount()) >= count)
        along = std::max(along, kSurfaceDensity * std::sqrt(double(count)));
    while (true) {
        double cells = 1.0;
        for (int a = 0; a < 3; ++a) {
            const double n = longest > 0.0 ? std::round(along * extent[a] / longest) : 1.0;
            n_[a] = static_cast<int>(std::clamp(n, 1.0, kMaxCellsPerAxis));
            cells *= n_[a];
        }
        if (cells <= cellBudget || along <= 1.0)
            break;
        along = std::max(1.0, along * std::cbrt(cellBudget / cells) * kCoarsening);
    }
    for (int a = 0; a < 3; ++a) {
        cellSize_[a] = extent[a] / n_[a];
        toCell_[a] = extent[a] > 0.0 ? n_[a] / extent[a] : 0.0;
        stats_.resolution[a] = n_[a];
        planes_[a].resize(size_t(n_[a]) + 1);
        for (int k = 0; k <= n_[a]; ++k)
            planes_[a][size_t(k)] = bounds_.min[a] + k * cellSize_[a];
    }
}

std::vector<char> UniformGrid::chooseFiled(uint32_t count) {
    // Entries each surface needs at most (its box's cells); the widest go to
    // the always-tested list, and then the largest while the total exceeds
    // the budget.
    const size_t cells = size_t(n_[0]) * size_t(n_[1]) * size_t(n_[2]);
    const size_t maxSpan = std::max(kMinSpan, static_cast<size_t>(kMaxSpanShare * double(cells)));
    std::vector<size_t> span(count);
    std::vector<char> inGrid(count, 1);
    size_t total = 0;
    for (uint32_t id = 0; id < count; ++id) {
        int lo[3], hi[3];
        cellRange(scene_.box(id), lo, hi);
        span[id] =
            size_t(hi[0] - lo[0] + 1) * size_t(hi[1] - lo[1] + 1) * size_t(hi[2] - lo[2] + 1);
        if (span[id] > maxSpan) {
            inGrid[id] = 0;
            alwaysTested_.push_back(id);
            continue;
        }
        total += span[id];
    }
    const size_t entryBudget =
        static_cast<size_t>(std::min(double(std::numeric_limits<uint32_t>::max() - 1),
                                     std::max(kMinBudget, kEntriesPerSurface * count)));
    if (total > entryBudget) {
        std::vector<uint32_t> bySpan(count);
        std::iota(bySpan.begin(), bySpan.end(), 0u);
        std::sort(bySpan.begin(), bySpan.end(), [&](uint32_t x, uint32_t y) {
            return span[x] != span[y] ? span[x] > span[y] : x < y;
        });
        for (uint32_t id : bySpan) {
            if (total <= entryBudget)
                break;
            if (!inGrid[id])
                continue;
            total -= span[id];
            inGrid[id] = 0;
            alwaysTested_.push_back(id);
        }
    }
    std::sort(alwaysTested_.begin(), alwaysTested_.end());
    return inGrid;
}

template <class Visit> void UniformGrid::forEachCellOf(uint32_t id, Visit&& visit) const {
    // A triangle goes only into the cells its padded region meets: each cell
    // is widened by the triangle's padding (its box over its corners' box) and
    // tested against the bare triangle, which is what the padding is measured from.
    const AABBox& box = scene_.box(id);
    int lo[3], hi[3];
    cellRange(box, lo, hi);
    const PreparedTriangle* t = id < scene_.triangleCount() ? &scene_.triangle(id) : nullptr;
    double pad[3] = {};
    if (t)
        scene_.padding(id, pad);
    const bool spansOne = lo[0] == hi[0] && lo[1] == hi[1] && lo[2] == hi[2];
    for (int z = lo[2]; z <= hi[2]; ++z)
        for (int y = lo[1]; y <= hi[1]; ++y)
            for (int x = lo[0]; x <= hi[0]; ++x) {
                if (t && !spansOne) {
                    const int k[3] = {x, y, z};
                    double cellLo[3], cellHi[3];
                    for (int a = 0; a < 3; ++a) {
                        cellLo[a] = bounds_.min[a] + k[a] * cellSize_[a] - pad[a];
                        cellHi[a] = bounds_.min[a] + (k[a] + 1) * cellSize_[a] + pad[a];
                    }
                    if (!touches(t->p0, t->e1, t->e2, cellLo, cellHi))
                        continue;
                }
                visit((size_t(z) * n_[1] + y) * n_[0] + x);
            }
}

void UniformGrid::fileCells(const std::vector<char>& inGrid) {
    // Compressed cell lists: count, prefix sums, fill in id order.
    const uint32_t count = uint32_t(inGrid.size());
    const size_t cells = size_t(n_[0]) * size_t(n_[1]) * size_t(n_[2]);
    cellStart_.assign(cells + 1, 0);
    for (uint32_t id = 0; id < count; ++id)
        if (inGrid[id])
            forEachCellOf(id, [&](size_t c) { ++cellStart_[c + 1]; });
    occupied_.assign((cells + 63) / 64, 0);
    for (size_t c = 0; c < cells; ++c) {
        if (cellStart_[c + 1] != 0)
            occupied_[c / 64] |= uint64_t(1) << (c % 64);
        cellStart_[c + 1] += cellStart_[c];
    }
    markEmptyBlocks();
    refs_.resize(cellStart_[cells]);
    std::vector<uint32_t> fill(cellStart_.begin(), cellStart_.end() - 1);
    for (uint32_t id = 0; id < count; ++id)
        if (inGrid[id])
            forEachCellOf(id, [&](size_t c) { refs_[fill[c]++] = id; });
}

void UniformGrid::markEmptyBlocks() {
    for (int a = 0; a < 3; ++a)
        blocks_[a] = (n_[a] + kBlock - 1) / kBlock;
    const size_t blockCount = size_t(blocks_[0]) * size_t(blocks_[1]) * size_t(blocks_[2]);
    // The distance, in blocks and in the largest of the three axes'
    // differences, to the nearest block with entries, at most maxReach_ + 1:
    // along x first, then the other axes one at a time, each pass taking
    // max(its own difference, the distance so far) at its best (the distance
    // of the largest difference splits by axis that way). Outside the grid
    // nothing holds entries.
    const unsigned far = maxReach_ + 1;
    std::vector<uint8_t> dist(blockCount, uint8_t(far));
    for (int z = 0; z < n_[2]; ++z)
        for (int y = 0; y < n_[1]; ++y)
            for (int x = 0; x < n_[0]; ++x) {
                const size_t cc = (size_t(z) * n_[1] + y) * n_[0] + x;
                if (cellStart_[cc + 1] != cellStart_[cc]) {
                    const int k[3] = {x, y, z};
                    dist[blockOf(k)] = 0;
                }
            }
    const ptrdiff_t stride[3] = {1, blocks_[0], ptrdiff_t(blocks_[0]) * blocks_[1]};
    std::vector<uint8_t> line;
    for (int a = 0; a < 3; ++a) {
        const int b = (a + 1) % 3, c = (a + 2) % 3, n = blocks_[a];
        line.resize(size_t(n));
        for (int j = 0; j < blocks_[c]; ++j)
            for (int i = 0; i < blocks_[b]; ++i) {
                const ptrdiff_t base = i * stride[b] + j * stride[c];
                for (int k = 0; k < n; ++k)
                    line[size_t(k)] = dist[size_t(base + k * stride[a])];
                for (int k = 0; k < n; ++k) {
                    unsigned best = line[size_t(k)];
                    for (int o = 1; unsigned(o) < best; ++o) {
                        if (k - o >= 0)
                            best = std::min(best,
                                            std::max(unsigned(o), unsigned(line[size_t(k - o)])));
                        if (k + o < n)
                            best = std::min(best,
                                            std::max(unsigned(o), unsigned(line[size_t(k + o)])));
                    }
                    dist[size_t(base + k * stride[a])] = uint8_t(best);
                }
            }
    }
    emptyReach_ = std::move(dist);
}

// Inline: the walk asks for it three times per ray and up to twice per pass over
// empty blocks, where a call's spills cost more than its few operations.
[[gnu::always_inline]] inline int UniformGrid::cellOf(int a, double x) const {
    const double f = std::floor((x - bounds_.min[a]) * toCell_[a]);
    if (!(f > 0.0))
        return 0;
    if (f >= n_[a] - 1)
        return n_[a] - 1;
    return static_cast<int>(f);
}

[[gnu::always_inline]] inline size_t UniformGrid::blockOf(const int* cell) const {
    // Cells count from 0, so the quotients are shifts.
    return (size_t(unsigned(cell[2]) / kBlock) * size_t(blocks_[1]) +
            size_t(unsigned(cell[1]) / kBlock)) *
               size_t(blocks_[0]) +
           size_t(unsigned(cell[0]) / kBlock);
}

void UniformGrid::cellRange(const AABBox& box, int* lo, int* hi) const {
    for (int a = 0; a < 3; ++a) {
        lo[a] = cellOf(a, box.min[a]);
        hi[a] = cellOf(a, box.max[a]);
    }
}

/// A ray's walk through the cells (the 3D digital differential analyser). Per
/// axis: the cell, the cell index where the walk leaves the grid, the step of
/// the linear index, and the parameter of the next plane crossed. Each plane's
/// parameter is worked out from where the plane lies (planes_), not
/// accumulated, so it carries its own roundings alone, however long the walk.
///
/// Its steps are forced inline: the walk's loop then keeps this state in
/// registers, as a single body would; called, they cost the walk 2.5 % more
/// instructions (cachegrind, the bunny with the grid).
struct UniformGrid::Walk {
    const UniformGrid& grid;
    const Vec3& origin;
    const Vec3& dir;
    const double* inv;
    const double* planes[3];
    int cell[3], last[3], step[3], planeBase[3];
    ptrdiff_t stride[3];
    double next[3];
    ptrdiff_t axisStride[3];
    size_t c; ///< linear index of the cell
    /// Linear index of the cell's block, kept along with the cell instead of
    /// worked out from it at every step (two products and three shifts): a
    /// step changes it only when it enters a new block, where the cell's place
    /// in its block along the axis stepped is blockEntry, and then by
    /// blockStride. A pass over empty blocks works it out afresh.
    size_t block;
    ptrdiff_t blockStride[3];
    unsigned blockEntry[3];

    /// At the cell where the ray enters the grid, at tnear.
    [[gnu::always_inline]] Walk(const UniformGrid& g, const Ray& ray, const double* reciprocal,
                                double tnear)
        : grid(g), origin(ray.origin), dir(ray.direction),
          inv(reciprocal), planes{g.planes_[0].data(), g.planes_[1].data(), g.planes_[2].data()},
          axisStride{1, g.n_[0], ptrdiff_t(g.n_[0]) * g.n_[1]} {
        for (int a = 0; a < 3; ++a) {
            if (!std::isfinite(inv[a])) {
                // Parallel to the axis's planes: never crosses one.
                cell[a] = grid.cellOf(a, origin[a]);
                step[a] = 0;
                planeBase[a] = 0;
                last[a] = cell[a];
                stride[a] = 0;
                next[a] = kInfinity;
                continue;
            }
            cell[a] = grid.cellOf(a, origin[a] + tnear * dir[a]);
            step[a] = dir[a] > 0.0 ? 1 : -1;
            last[a] = dir[a] > 0.0 ? grid.n_[a] - 1 : 0;
            stride[a] = dir[a] > 0.0 ? axisStride[a] : -axisStride[a];
            planeBase[a] = dir[a] > 0.0 ? 1 : 0;
            next[a] = plane(a, cell[a] + planeBase[a]);
        }
        const ptrdiff_t blockAxis[3] = {1, g.blocks_[0], ptrdiff_t(g.blocks_[0]) * g.blocks_[1]};
        for (int a = 0; a < 3; ++a) {
            blockStride[a] = step[a] < 0 ? -blockAxis[a] : blockAxis[a];
            blockEntry[a] = step[a] < 0 ? kBlock - 1 : 0;
        }
        c = linear();
        block = grid.blockOf(cell);
    }

    [[gnu::always_inline]] size_t linear() const {
        return size_t(cell[0]) + size_t(cell[1]) * size_t(axisStride[1]) +
               size_t(cell[2]) * size_t(axisStride[2]);
    }
    /// The parameter where the ray crosses plane `index` (0 to n) of axis a.
    [[gnu::always_inline]] double plane(int a, int index) const {
        return (planes[a][index] - origin[a]) * inv[a];
    }
    /// 0 in a block with entries; in an empty one, 1 + how many blocks
    /// around it on every side are empty too (UniformGrid::emptyReach_).
    [[gnu::always_inline]] unsigned emptyReach() const { return grid.emptyReach_[block]; }

    /// On to the next cell; false when the walk is over. A hit found in this
    /// cell may lie in a later one; only one before this cell's exit is sure
    /// to beat, or tie with, everything further on.
    [[gnu::always_inline]] bool nextCell(double bound, double tfar) {
        const int a =
            next[0] <= next[1] ? (next[0] <= next[2] ? 0 : 2) : (next[1] <= next[2] ? 1 : 2);
        const double exit = next[a];
        if (bound < exit || exit > tfar || cell[a] == last[a])
            return false;
        cell[a] += step[a];
        c += size_t(stride[a]);
        if (unsigned(cell[a]) % kBlock == blockEntry[a])
            block += size_t(blockStride[a]);
        next[a] = plane(a, cell[a] + planeBase[a]);
        return true;
    }

    /// Out of the cube of empty blocks around this one, `reach` blocks on
    /// every side of it (0: the block alone), at once, through the first of
    /// its faces the ray crosses; false when the walk is over. The walk cell
    /// by cell takes the planes it crosses in the order of their parameter,
    /// of planes crossed at once the lowest axis's first (nextCell): so it
    /// leaves the cube through the first face in that order, having crossed
    /// before it every plane of a lower axis at or before the face's
    /// parameter and of a higher axis strictly before. Crossing those here
    /// too, only cells without surfaces are passed over, and the cells
    /// visited and their order are those of the walk cell by cell.
    [[gnu::always_inline]] bool leaveEmpty(double bound, double tfar, int reach) {
        int exitAxis = 0, exitPlane = 0;
        double exit = kInfinity;
        for (int a = 0; a < 3; ++a) {
            if (step[a] == 0)
                continue;
            const int block = int(unsigned(cell[a]) / kBlock);
            const int face = step[a] > 0 ? std::min((block + reach + 1) * kBlock, grid.n_[a])
                                         : std::max((block - reach) * kBlock, 0);
            const double t = plane(a, face);
            if (t < exit) {
                exit = t;
                exitAxis = a;
                exitPlane = face;
            }
        }
        if (bound < exit || exit > tfar)
            return false;
        const int beyond = step[exitAxis] > 0 ? exitPlane : exitPlane - 1;
        if (beyond < 0 || beyond >= grid.n_[exitAxis])
            return false;
        for (int a = 0; a < 3; ++a)
            if (a != exitAxis && step[a] != 0)
                advance(a, exit, a<exitAxis, reach> 0);
        cell[exitAxis] = beyond;
        next[exitAxis] = plane(exitAxis, beyond + planeBase[exitAxis]);
        c = linear();
        block = grid.blockOf(cell);
        return true;
    }

    /// Axis a past every plane it crosses before `exit` (or at it, when
    /// `atToo`): to the first cell from its own whose exit plane does not
    /// come before, or the last. Exit planes come in order along the walk
    /// (each rounding of their parameter is monotonic), so that cell is found
    /// from where the ray's point at `exit` lies, corrected plane by plane;
    /// without `jump`, cell by cell from the current one.
    [[gnu::always_inline]] void advance(int a, double exit, bool atToo, bool jump) {
        auto before = [&](double t) { return t < exit || (atToo && t == exit); };
        if (!before(next[a]) || cell[a] == last[a])
            return;
        const int from = cell[a] + step[a];
        int k = from;
        if (jump) {
            const int guess = grid.cellOf(a, origin[a] + exit * dir[a]);
            k = step[a] > 0 ? std::clamp(guess, from, last[a]) : std::clamp(guess, last[a], from);
            while (k != from && !before(exitPlane(a, k - step[a])))
                k -= step[a];
        }
        double t = exitPlane(a, k);
        while (before(t) && k != last[a]) {
            k += step[a];
            t = exitPlane(a, k);
        }
        cell[a] = k;
        next[a] = t;
    }
    [[gnu::always_inline]] double exitPlane(int a, int k) const {
        return plane(a, k + planeBase[a]);
    }
};

template <class Search>
[[gnu::always_inline]] inline void UniformGrid::testCell(size_t c, const Ray& ray, Search& hit,
                                                         TriangleBatch<Search>& batch,
                                                         uint32_t* mailbox) const {
    if (!((occupied_[c / 64] >> (c % 64)) & 1))
        return;
    for (uint32_t k = cellStart_[c], end = cellStart_[c + 1]; k < end && !hit.done(); ++k) {
        const uint32_t id = refs_[k];
        uint32_t& slot = mailbox[id & (kMailboxSize - 1)];
        if (slot == id)
            continue;
        slot = id;
        if (id < scene_.triangleCount())
            batch.add(id);
        else
            scene_.test(id, ray, hit);
    }
    batch.flush();
}

template <class Search> bool UniformGrid::query(const Ray& ray, Search& hit) const {
    const double tmin = hit.tmin(), tmax = hit.bound();
    const PreparedScene::Reach reach =
        scene_.small() ? PreparedScene::Reach::Plain : scene_.reach(ray, tmin, tmax);
    if (reach == PreparedScene::Reach::Plain) {
        scene_.testAll(ray, hit);
        return hit.finish(ray);
    }
    scene_.testUnbounded(ray, hit);
    if (reach == PreparedScene::Reach::Far) {
        // The cells' walk is exact within the boxes' reach alone; beyond it
        // the bounds, widened by the ray's pad, still cull every triangle of a
        // ray that passes the scene by.
        scene_.testObjects(ray, hit);
        double inv[3], tnear, tfar;
        if (scene_.clip(ray, tmin, tmax, inv, tnear, tfar, scene_.farPad(ray))) {
            TriangleBatch<Search> batch(scene_, ray, hit);
            for (uint32_t id = 0; id < scene_.triangleCount() && !hit.done(); ++id)
                batch.add(id);
            batch.flush();
        }
        return hit.finish(ray);
    }
    for (uint32_t id : alwaysTested_)
        scene_.test(id, ray, hit);
    double inv[3], tnear, tfar;
    if (hit.done() || cellStart_.empty() || !scene_.clip(ray, tmin, tmax, inv, tnear, tfar) ||
        tnear > hit.bound())
        return hit.finish(ray);

    Walk walk(*this, ray, inv, tnear);
    uint32_t mailbox[kMailboxSize];
    std::fill(mailbox, mailbox + kMailboxSize, std::numeric_limits<uint32_t>::max());
    TriangleBatch<Search> batch(scene_, ray, hit);
    for (;;) {
        const unsigned reach = walk.emptyReach();
        if (reach == 0) {
            hit.tally.node();
            testCell(walk.c, ray, hit, batch, mailbox);
            if (hit.done() || !walk.nextCell(hit.bound(), tfar))
                break;
            continue;
        }
        if (!walk.leaveEmpty(hit.bound(), tfar, int(reach) - 1))
            break;
    }
    return hit.finish(ray);
}

bool UniformGrid::intersect(const Ray& ray, double tmin, double tmax, TracingContext& ctx) const {
    if (scene_.small())
        return surfaceList->intersectAll(ray, tmin, ctx);
    NearestHit<false> hit(scene_, tmin, tmax, ctx);
    return query(ray, hit);
}

bool UniformGrid::intersect(const Ray& ray, double tmin, double tmax, TracingContext& ctx,
                            RayCounters& counters) const {
    NearestHit<true> hit(scene_, tmin, tmax, ctx, &counters);
    return query(ray, hit);
}

bool UniformGrid::occluded(const Ray& ray, double tmin, double tmax) const {
    if (scene_.small())
        return surfaceList->occludedAll(ray, tmin, tmax);
    TracingContext ctx;
    AnyHit<false> hit(scene_, tmin, tmax, ctx);
    return query(ray, hit);
}

size_t UniformGrid::memoryBytes() const {
    return sizeof(*this) + scene_.memoryBytes() + cellStart_.capacity() * sizeof(uint32_t) +
           occupied_.capacity() * sizeof(uint64_t) + emptyReach_.capacity() +
           (planes_[0].capacity() + planes_[1].capacity() + planes_[2].capacity()) *
               sizeof(double) +
           refs_.capacity() * sizeof(uint32_t) + alwaysTested_.capacity() * sizeof(uint32_t);
}
