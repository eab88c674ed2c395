#include "accel/Bvh.h"

#include <algorithm>
#include <cassert>
#include <cmath>
#include <limits>

namespace {

constexpr int kBins = 16;
constexpr uint32_t kNoParent = std::numeric_limits<uint32_t>::max();
constexpr double kInf = std::numeric_limits<double>::infinity();

struct BuildPrim {
    double lo[3];
    double hi[3];
    uint32_t id;

    double centroid(int a) const { return 0.5 * (lo[a] + hi[a]); }
};

struct Box {
    double lo[3] = {kInf, kInf, kInf};
    double hi[3] = {-kInf, -kInf, -kInf};

    void grow(const double* l, const double* h) {
        for (int a = 0; a < 3; ++a) {
            lo[a] = std::min(lo[a], l[a]);
            hi[a] = std::max(hi[a], h[a]);
        }
    }
    void grow(const Box& b) { grow(b.lo, b.hi); }
    double extent(int a) const { return hi[a] - lo[a]; }
    double area() const {
        const double x = extent(0), y = extent(1), z = extent(2);
        return x * y + y * z + z * x;
    }
    /// Stands in for the area when every box lies on one line.
    double length() const { return extent(0) + extent(1) + extent(2); }
};

struct Bin {
    Box box;
    uint32_t count = 0;
};

struct Task {
    uint32_t begin;
    uint32_t end;
    uint32_t parent; ///< node whose second child this is, or kNoParent
    unsigned depth;
};

/// Maps centroids on one axis to bins; the builder and the partition must
/// agree to the bit, so both use this.
struct Binning {
    double origin;
    double scale;
    int operator()(double c) const {
        const int b = int((c - origin) * scale);
        return std::clamp(b, 0, kBins - 1);
    }
};

struct Split {
    double cost = kInf;
    int axis = -1;
    int bin = 0; ///< primitives in bins 0 ... bin go left
};

/// Best binned split of the range, over all three axes.
Split bestSplit(const BuildPrim* begin, const BuildPrim* end, const Box& bounds,
                const Box& centroids, const Binning* binning, double traversal) {
    Bin bins[3][kBins];
    for (const BuildPrim* p = begin; p != end; ++p)
        for (int a = 0; a < 3; ++a) {
            if (!(centroids.extent(a) > 0.0))
                continue;
            Bin& bin = bins[a][binning[a](p->centroid(a))];
            bin.box.grow(p->lo, p->hi);
            ++bin.count;
        }

    const bool useArea = bounds.area() > 0.0;
    const double whole = useArea ? bounds.area() : bounds.length();
    auto measure = [useArea](const Box& b) { return useArea ? b.area() : b.length(); };

    Split best;
    for (int a = 0; a < 3; ++a) {
        if (!(centroids.extent(a) > 0.0))
            continue;
        double rightCost[kBins] = {};
        Box box;
        uint32_t count = 0;
        for (int i = kBins - 1; i > 0; --i) {
            box.grow(bins[a][i].box);
            count += bins[a][i].count;
            rightCost[i] = count ? measure(box) * count : 0.0;
        }
        box = Box();
        count = 0;
        for (int i = 0; i < kBins - 1; ++i) {
            box.grow(bins[a][i].box);
            count += bins[a][i].count;
            const uint32_t total = uint32_t(end - begin);
            if (count == 0 || count == total)
                continue;
            const double cost = traversal + (measure(box) * count + rightCost[i + 1]) / whole;
            if (cost < best.cost) {
                best.cost = cost;
                best.axis = a;
                best.bin = i;
            }
        }
    }
    return best;
}

} // namespace

Bvh::Bvh(const std::vector<AABBox>& boxes, BvhCosts costs) {
    const uint32_t n = uint32_t(boxes.size());
    if (n == 0)
        return;
    std::vector<BuildPrim> prims(n);
    for (uint32_t i = 0; i < n; ++i) {
        for (int a = 0; a < 3; ++a) {
            prims[i].lo[a] = boxes[i].min[a];
            prims[i].hi[a] = boxes[i].max[a];
        }
        prims[i].id = i;
    }

    nodes.reserve(2 * size_t(n) - 1);
    std::vector<Task> stack;
    stack.push_back({0, n, kNoParent, 1});
    while (!stack.empty()) {
        const Task task = stack.back();
        stack.pop_back();
        const uint32_t self = uint32_t(nodes.size());
        nodes.emplace_back();
        if (task.parent != kNoParent)
            nodes[task.parent].index = self;
        depth = std::max(depth, task.depth);

        BuildPrim* const first = prims.data() + task.begin;
        BuildPrim* const last = prims.data() + task.end;
        Box bounds, centroids;
        for (const BuildPrim* p = first; p != last; ++p) {
            bounds.grow(p->lo, p->hi);
            const double c[3] = {p->centroid(0), p->centroid(1), p->centroid(2)};
            centroids.grow(c, c);
        }
        BvhNode& node = nodes[self];
        for (int a = 0; a < 3; ++a) {
            node.bounds[a] = bounds.lo[a];
            node.bounds[3 + a] = bounds.hi[a];
        }

        const uint32_t count = task.end - task.begin;
        const bool inOnePoint = !(centroids.extent(0) > 0.0 || centroids.extent(1) > 0.0 ||
                                  centroids.extent(2) > 0.0);
        const bool byCount = inOnePoint || task.depth >= kMedianDepth;
        auto makeLeaf = [&] {
            BvhNode& leaf = nodes[self];
            leaf.index = task.begin;
            leaf.count = count;
            leaf.axis = 0;
        };
        if (count == 1 || (byCount && count <= costs.maxLeafSize)) {
            makeLeaf();
            continue;
        }

        int axis = 0;
        for (int a = 1; a < 3; ++a)
            if (centroids.extent(a) > centroids.extent(axis))
                axis = a;
        BuildPrim* mid = nullptr;
        if (!byCount) {
            Binning binning[3];
            for (int a = 0; a < 3; ++a)
                binning[a] = {centroids.lo[a],
                              centroids.extent(a) > 0.0 ? kBins / centroids.extent(a) : 0.0};
            const Split split = bestSplit(first, last, bounds, centroids, binning, costs.traversal);
            if (count <= costs.maxLeafSize && !(split.cost < double(count))) {
                makeLeaf();
                continue;
            }
            if (split.axis >= 0) {
                axis = split.axis;
                const Binning b = binning[axis];
                mid = std::partition(first, last, [&](const BuildPrim& p) {
                    return b(p.centroid(axis)) <= split.bin;
                });
                if (mid == first || mid == last)
                    mid = nullptr;
            }
        }
        if (!mid) {
            // Half the primitives on each side; by centroid where they differ.
            mid = first + count / 2;
            if (!inOnePoint)
                std::nth_element(first, mid, last, [axis](const BuildPrim& l, const BuildPrim& r) {
                    return l.centroid(axis) < r.centroid(axis);
                });
        }

        nodes[self].count = 0;
        nodes[self].axis = uint32_t(axis);
        const uint32_t split = uint32_t(mid - prims.data());
        stack.push_back({split, task.end, self, task.depth + 1});
        stack.push_back({task.begin, split, kNoParent, task.depth + 1});
    }
    assert(depth <= kMaxDepth);

    order.resize(n);
    for (uint32_t k = 0; k < n; ++k)
        order[k] = prims[k].id;
}
