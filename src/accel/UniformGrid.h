#pragma once

#include "accel/Accelerator.h"
#include "accel/PreparedScene.h"

#include <cstdint>
#include <vector>

template <class Search> class TriangleBatch;

/// A uniform grid over the scene's surface boxes, walked cell by cell along the
/// ray with the 3D digital differential analyser.
///
/// The longest side of the box gets about 2·N^(1/3) cells (a mesh, whose
/// triangles lie on surfaces, 0.35·N^(1/2)) and the other sides cells of the
/// same size, within a budget of cells and entries linear in N.
/// A triangle is filed only in the cells its padded region meets; a surface
/// spanning a large share of the grid, or more entries than the budget
/// allows, is tested for every ray instead, like the surfaces without a finite
/// box. The walk passes an empty block of cells, or the empty cube of blocks
/// around it, in one step, remembers on its own stack which surfaces it has
/// tested, and ends only once the best hit lies before the current cell's
/// exit: a hit found in a cell may lie beyond it.
class UniformGrid : public Accelerator {
public:
    /// Shape of the built grid, for tests and statistics.
    struct Statistics {
        int resolution[3] = {0, 0, 0};
        size_t references = 0;   ///< surface entries over all cells
        size_t alwaysTested = 0; ///< surfaces tested for every ray
    };

    /// How many blocks around an empty block of cells a ray may pass in one
    /// step at most, when they are all empty too. The bunny's grid trace
    /// (512x512, camera and shadow rays, one thread) against one block at a
    /// time: 0.80 at 1, 0.78 at 2, 0.76 at 4, 0.75 at 8.
    static constexpr unsigned kMaxEmptyReach = 4;

    explicit UniformGrid(const SurfaceList* list);
    /// With at most `emptyReach` empty blocks around an empty one passed in
    /// one step (0: one block at a time), for the tests and benchmarks that
    /// compare walks: every reach visits the same cells in the same order.
    UniformGrid(const SurfaceList* list, unsigned emptyReach);

    bool intersect(const Ray& ray, double tmin, double tmax, TracingContext& ctx) const override;
    bool intersect(const Ray& ray, double tmin, double tmax, TracingContext& ctx,
                   RayCounters& counters) const override;
    bool occluded(const Ray& ray, double tmin, double tmax) const override;
    size_t memoryBytes() const override;

    const Statistics& statistics() const { return stats_; }

    /// Calls visit(box, entries) for every cell that lists primitives; box is
    /// lo x, y, z, hi x, y, z.
    template <class Visit> void forEachOccupiedCell(Visit&& visit) const {
        if (cellStart_.empty())
            return;
        for (int z = 0; z < n_[2]; ++z)
            for (int y = 0; y < n_[1]; ++y)
                for (int x = 0; x < n_[0]; ++x) {
                    const size_t c = (size_t(z) * n_[1] + y) * n_[0] + x;
                    const uint32_t entries = cellStart_[c + 1] - cellStart_[c];
                    if (!entries)
                        continue;
                    const int k[3] = {x, y, z};
                    double box[6];
                    for (int a = 0; a < 3; ++a) {
                        box[a] = bounds_.min[a] + k[a] * cellSize_[a];
                        box[3 + a] = bounds_.min[a] + (k[a] + 1) * cellSize_[a];
                    }
                    visit(box, entries);
                }
    }

private:
    struct Walk;

    /// The build's steps, in order. Cells per axis within the cell budget.
    void chooseResolution(uint32_t count);
    /// Which primitives go into cells (1) and which, too wide or over the
    /// entry budget, into alwaysTested_ (0).
    std::vector<char> chooseFiled(uint32_t count);
    /// The cells' lists of the primitives chosen, their bits and the blocks'.
    void fileCells(const std::vector<char>& inGrid);
    void markEmptyBlocks();
    /// Calls visit(cell) for each cell that lists primitive `id`.
    template <class Visit> void forEachCellOf(uint32_t id, Visit&& visit) const;
    /// Offers the search every primitive of cell c not offered yet.
    template <class Search>
    void testCell(size_t c, const Ray& ray, Search& hit, TriangleBatch<Search>& batch,
                  uint32_t* mailbox) const;

    /// Cell range [lo, hi] covered by a box, per axis.
    void cellRange(const AABBox& box, int* lo, int* hi) const;
    int cellOf(int axis, double x) const;
    size_t blockOf(const int* cell) const;
    /// Offers `hit` every surface that may hold its answer, and finishes it.
    template <class Search> bool query(const Ray& ray, Search& hit) const;

    PreparedScene scene_;
    AABBox bounds_;
    int n_[3] = {0, 0, 0};
    double cellSize_[3] = {};
    double toCell_[3] = {};
    /// Where the planes between cells lie, bounds_.min + k · cellSize_ for k
    /// from 0 to n per axis: the walk reads them instead of working them out
    /// at every step (the same bits; the bunny's grid trace -5 %).
    std::vector<double> planes_[3];
    /// entries of cell c: refs_[cellStart_[c] .. cellStart_[c + 1])
    std::vector<uint32_t> cellStart_;
    /// One bit per cell, set when it holds entries: most cells a ray crosses
    /// are empty, and the bits of a whole grid stay in cache where the
    /// offsets do not.
    std::vector<uint64_t> occupied_;
    /// One byte per block of kBlock³ cells: 0 when one of them holds
    /// entries, else 1 + how many blocks on every side of it are empty too,
    /// up to maxReach_ (the cube of 2 r + 1 blocks around it is empty).
    std::vector<uint8_t> emptyReach_;
    unsigned maxReach_;
    int blocks_[3] = {0, 0, 0};
    std::vector<uint32_t> refs_;         ///< primitive ids of the cells, cell after cell
    std::vector<uint32_t> alwaysTested_; ///< primitive ids over the entry budget
    Statistics stats_;
};
