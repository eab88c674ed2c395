#include "accel/Bvh.h"

#include "accel/FloatRounding.h"
#include "geometry/NumericConstants.h"
#include "parallel/ParallelFor.h"
#include "simd/BaselineLanes.h"

#include <algorithm>
#include <atomic>
#include <bit>
#include <cassert>
#include <cfloat>
#include <cmath>
#include <condition_variable>
#include <deque>
#include <limits>
#include <memory>
#include <mutex>
#include <new>

namespace {

constexpr int kBins = 16;
/// Tasks of fewer primitives are built whole by one thread (at least).
constexpr uint32_t kWholeGrain = 1024;
constexpr uint32_t kNoParent = std::numeric_limits<uint32_t>::max();
constexpr float kInf = kFloatInfinity;
using Float4 = BaselineLanes::Float;

/// A primitive while the tree is built: its box rounded outwards to floats (the
/// wide tree stores floats anyway, and half the bytes halve the traffic of the
/// passes over all primitives on every level), four lanes each so that a box
/// grows by two SIMD operations; the fourth lane of `lo` holds the id.
struct alignas(16) BuildPrim {
    float lo[4];
    float hi[4];

    /// Halves first: the sum of two coordinates near FLT_MAX would overflow.
    float centroid(int a) const { return 0.5f * lo[a] + 0.5f * hi[a]; }
    Float4 centroids() const {
        const Float4 half(0.5f);
        return Float4::load(lo) * half + Float4::load(hi) * half;
    }
    uint32_t id() const { return std::bit_cast<uint32_t>(lo[3]); }
};

/// Lanes 0 to 2 are the box; lane 3 is carried along and never read.
struct alignas(16) Box {
    float lo[4] = {kInf, kInf, kInf, kInf};
    float hi[4] = {-kInf, -kInf, -kInf, -kInf};

    void grow(const Float4& l, const Float4& h) {
        min(Float4::load(lo), l).store(lo);
        max(Float4::load(hi), h).store(hi);
    }
    void grow(const BuildPrim& p) { grow(Float4::load(p.lo), Float4::load(p.hi)); }
    void growPoint(const Float4& c) { grow(c, c); }
    void grow(const Box& b) { grow(Float4::load(b.lo), Float4::load(b.hi)); }
    /// In double: float extents of boxes near FLT_MAX would overflow.
    double extent(int a) const { return double(hi[a]) - double(lo[a]); }
    double area() const {
        const double x = extent(0), y = extent(1), z = extent(2);
        return x * y + y * z + z * x;
    }
    /// Stands in for the area when every box lies on one line.
    double length() const { return extent(0) + extent(1) + extent(2); }
};

struct Bin {
    Box box;
    Box centroids;
    uint32_t count = 0;
};

struct Task {
    uint32_t begin;
    uint32_t end;
    uint32_t parent; ///< node whose second child this is, or kNoParent
    unsigned depth;
    bool known; ///< bounds and centroids below are filled in
    Box bounds;
    Box centroids;
};

/// Maps centroids on one axis to bins; the builder and the partition must
/// agree to the bit, so both use this.
struct Binning {
    float origin;
    float scale;
    int bins; ///< at most kBins: small ranges need fewer, and every bin costs
    int operator()(float c) const {
        // Clamped without branches (maxss, minss); NaN goes to bin 0.
        float b = (c - origin) * scale;
        b = b > 0.0f ? b : 0.0f;
        b = b < float(bins - 1) ? b : float(bins - 1);
        return int(b);
    }
};

struct Split {
    double cost = kInf;
    int axis = -1;
    int bin = 0; ///< primitives in bins 0 ... bin go left
    Box left, leftCentroids, right, rightCentroids;
};

/// Best binned split of the range along `axis`, the axis over which the
/// centroids spread most: binning one axis instead of three keeps the build
/// well inside its time budget and costs little tree quality.
Split bestSplit(const BuildPrim* begin, const BuildPrim* end, const Box& bounds, int axis,
                const Binning& binning, const BvhCosts& costs) {
    const int n = binning.bins;
    // One set of bins: a second one taken in turn (to halve the chains of
    // updates to one bin that wait on each other) built no faster, bunny 20.6
    // against 22.2 ms and a million triangles 417 against 432 ms (accel_bench
    // Build/AABBTree, medians of six interleaved runs). Only the n bins in use
    // are set up: most nodes are small.
    union Bins {
        Bins() {}
        Bin bin[kBins];
    } storage;
    Bin* const bins = storage.bin;
    for (int i = 0; i < n; ++i)
        new (&bins[i]) Bin();
    for (const BuildPrim* p = begin; p != end; ++p) {
        Bin& b = bins[binning(p->centroid(axis))];
        b.box.grow(*p);
        b.centroids.growPoint(p->centroids());
        ++b.count;
    }

    const bool useArea = bounds.area() > 0.0;
    const double whole = useArea ? bounds.area() : bounds.length();
    auto measure = [useArea](const Box& b) { return useArea ? b.area() : b.length(); };

    Split best;
    double rightCost[kBins] = {};
    Box box;
    uint32_t count = 0;
    for (int i = n - 1; i > 0; --i) {
        box.grow(bins[i].box);
        count += bins[i].count;
        rightCost[i] = count ? measure(box) * costs.tests(count) : 0.0;
    }
    box = Box();
    count = 0;
    const uint32_t total = uint32_t(end - begin);
    for (int i = 0; i < n - 1; ++i) {
        box.grow(bins[i].box);
        count += bins[i].count;
        if (count == 0 || count == total)
            continue;
        const double cost =
            costs.traversal + (measure(box) * costs.tests(count) + rightCost[i + 1]) / whole;
        if (cost < best.cost) {
            best.cost = cost;
            best.axis = axis;
            best.bin = i;
        }
    }
    // The children's boxes, so that they need no pass of their own.
    if (best.axis >= 0)
        for (int i = 0; i < n; ++i) {
            if (!bins[i].count)
                continue;
            (i <= best.bin ? best.left : best.right).grow(bins[i].box);
            (i <= best.bin ? best.leftCentroids : best.rightCentroids).grow(bins[i].centroids);
        }
    return best;
}

/// Builds a tree depth first into a node array, or one node at a time.
class Builder {
public:
    Builder(BuildPrim* prims, BvhCosts costs) : prims_(prims), costs_(costs) {}

    /// The whole subtree of `root` into `nodes`, indices relative to its start.
    void run(const Task& root, std::vector<BvhNode>& nodes, unsigned& depth) const {
        std::vector<Task> stack{root};
        stack.back().parent = kNoParent;
        while (!stack.empty()) {
            const Task task = stack.back();
            stack.pop_back();
            const uint32_t self = uint32_t(nodes.size());
            nodes.emplace_back();
            if (task.parent != kNoParent)
                nodes[task.parent].index = self;
            depth = std::max(depth, task.depth);
            Task halves[2];
            if (split(task, nodes[self], halves)) {
                halves[1].parent = self;
                stack.push_back(halves[1]);
                stack.push_back(halves[0]);
            }
        }
    }

    /// Makes `task` a leaf (false) or splits it (true): `node` gets its box
    /// and, for a leaf, its primitives; `halves` the two children, first and
    /// second. An interior node's `index` is left for its second child.
    bool split(const Task& task, BvhNode& node, Task* halves) const {
        BuildPrim* const first = prims_ + task.begin;
        BuildPrim* const last = prims_ + task.end;
        Box bounds = task.bounds, centroids = task.centroids;
        if (!task.known)
            for (const BuildPrim* p = first; p != last; ++p) {
                bounds.grow(*p);
                centroids.growPoint(p->centroids());
            }
        for (int a = 0; a < 3; ++a) {
            node.bounds[a] = bounds.lo[a];
            node.bounds[3 + a] = bounds.hi[a];
        }

        const uint32_t count = task.end - task.begin;
        const bool inOnePoint =
            !(centroids.extent(0) > 0.0 || centroids.extent(1) > 0.0 || centroids.extent(2) > 0.0);
        const bool byCount = inOnePoint || task.depth >= Bvh::kMedianDepth;
        auto makeLeaf = [&] {
            node.index = task.begin;
            node.count = count;
            node.axis = 0;
            return false;
        };
        // A few primitives make a leaf outright: splitting them seldom pays for
        // the nodes, and a million-triangle build is spared a fifth of its nodes.
        if (count <= std::min(3u, costs_.maxLeafSize) || (byCount && count <= costs_.maxLeafSize) ||
            (count <= costs_.maxLeafSize && count <= costs_.group))
            return makeLeaf();

        int axis = 0;
        for (int a = 1; a < 3; ++a)
            if (centroids.extent(a) > centroids.extent(axis))
                axis = a;
        BuildPrim* mid = nullptr;
        Split best;
        if (!byCount) {
            const int bins = int(std::min<uint32_t>(kBins, std::max<uint32_t>(count, 4)));
            const Binning binning{centroids.lo[axis], float(bins / centroids.extent(axis)), bins};
            best = bestSplit(first, last, bounds, axis, binning, costs_);
            if (count <= costs_.maxLeafSize && !(best.cost < costs_.tests(count)))
                return makeLeaf();
            if (best.axis >= 0) {
                mid = std::partition(first, last, [&](const BuildPrim& p) {
                    return binning(p.centroid(axis)) <= best.bin;
                });
                if (mid == first || mid == last) {
                    mid = nullptr;
                    best.axis = -1;
                }
            }
        }
        if (!mid) {
            best.axis = -1;
            // Half the primitives on each side; by centroid where they differ.
            mid = first + count / 2;
            if (!inOnePoint)
                std::nth_element(first, mid, last, [axis](const BuildPrim& l, const BuildPrim& r) {
                    return l.centroid(axis) < r.centroid(axis);
                });
        }

        node.count = 0;
        node.axis = uint32_t(axis);
        const uint32_t at = uint32_t(mid - prims_);
        const bool known = best.axis >= 0;
        halves[0] = {task.begin, at,        kNoParent,         task.depth + 1,
                     known,      best.left, best.leftCentroids};
        halves[1] = {at,    task.end,   kNoParent,          task.depth + 1,
                     known, best.right, best.rightCentroids};
        return true;
    }

private:
    BuildPrim* prims_;
    BvhCosts costs_;
};

/// A node of the top of a tree built on several threads: split like any
/// other, or, below a size, built whole into an array of its own.
struct TopNode {
    BvhNode node{};
    uint32_t first = 0, second = 0; ///< top nodes of an interior node's halves
    bool whole = false;
    std::vector<BvhNode> part; ///< the subtree of a whole node, indices from its start
    uint32_t at = 0;           ///< where the node or its subtree starts in the tree
};

/// Builds the tree of `root` on up to `threads` threads: the thread that takes
/// a task splits it and offers both halves to all, so each split waits only
/// for its parent's; a task of fewer than `wholeBelow` primitives is built
/// whole by the thread that takes it. The same tree for any number of threads.
void buildTop(const Builder& builder, const Task& root, uint32_t wholeBelow, unsigned threads,
              std::deque<TopNode>& top, unsigned& depth) {
    std::mutex mutex;
    std::condition_variable changed;
    std::vector<std::pair<uint32_t, Task>> queue{{0u, root}};
    top.emplace_back();
    unsigned busy = 0;
    auto work = [&] {
        std::unique_lock lock(mutex);
        for (;;) {
            changed.wait(lock, [&] { return !queue.empty() || busy == 0; });
            if (queue.empty())
                return;
            const auto [index, task] = queue.back();
            queue.pop_back();
            ++busy;
            TopNode& t = top[index]; // a deque keeps its elements in place
            lock.unlock();
            unsigned below = 0;
            Task halves[2];
            bool interior = false;
            if (task.end - task.begin < wholeBelow) {
                t.whole = true;
                builder.run(task, t.part, below);
            } else {
                interior = builder.split(task, t.node, halves);
            }
            lock.lock();
            depth = std::max({depth, below, task.depth});
            if (interior) {
                t.first = uint32_t(top.size());
                t.second = t.first + 1;
                top.emplace_back();
                top.emplace_back();
                queue.push_back({t.second, halves[1]});
                queue.push_back({t.first, halves[0]});
            }
            --busy;
            changed.notify_all();
        }
    };
    onThreads(std::max(threads, 1u), work);
}

/// Lays the top out depth first (first half after its parent, second half
/// at the parent's index), the whole subtrees copied in on every thread.
void layOut(std::deque<TopNode>& top, unsigned threads, std::vector<BvhNode>& to) {
    std::vector<uint32_t> stack{0};
    uint32_t size = 0;
    while (!stack.empty()) {
        TopNode& t = top[stack.back()];
        stack.pop_back();
        t.at = size;
        size += t.whole ? uint32_t(t.part.size()) : 1;
        if (!t.whole && t.node.count == 0) {
            stack.push_back(t.second);
            stack.push_back(t.first);
        }
    }
    to.resize(size);
    for (TopNode& t : top)
        if (!t.whole) {
            to[t.at] = t.node;
            if (t.node.count == 0)
                to[t.at].index = top[t.second].at;
        }
    parallelChunks(top.size(), 1, threads, [&](size_t, size_t b, size_t e) {
        for (size_t k = b; k < e; ++k) {
            TopNode& t = top[k];
            if (!t.whole)
                continue;
            BvhNode* out = to.data() + t.at;
            for (BvhNode m : t.part) {
                if (m.count == 0)
                    m.index += t.at;
                *out++ = m;
            }
            t.part = {};
        }
    });
}

} // namespace

Bvh::Bvh(const std::vector<AABBox>& boxes, BvhCosts costs, unsigned threads)
    : Bvh(boxes.data(), uint32_t(boxes.size()), costs, threads) {}

Bvh::Bvh(const AABBox* boxes, uint32_t n, BvhCosts costs, unsigned threads) {
    if (n == 0)
        return;
    // Not zeroed first: every record is written below, on every thread.
    const std::unique_ptr<BuildPrim[]> prims(new BuildPrim[n]);
    parallelChunks(n, kParallelGrain, threads, [&](size_t, size_t b, size_t e) {
        for (size_t i = b; i < e; ++i) {
            for (int a = 0; a < 3; ++a) {
                prims[i].lo[a] = floatBelow(boxes[i].min[a]);
                prims[i].hi[a] = floatAbove(boxes[i].max[a]);
            }
            prims[i].lo[3] = std::bit_cast<float>(uint32_t(i));
            prims[i].hi[3] = 0.0f;
        }
    });

    const Builder builder(prims.get(), costs);
    const Task root{0, n, kNoParent, 1, false, {}, {}};
    if (threads <= 1 || n < 2 * kParallelGrain) {
        nodes.reserve(2 * size_t(n) - 1);
        builder.run(root, nodes, depth);
    } else {
        // Subtrees of a thousand primitives or more: enough of them that the
        // threads stay busy to the end, each large enough to be worth a task.
        std::deque<TopNode> top;
        buildTop(builder, root, std::max(kWholeGrain, n / 1024), threads, top, depth);
        layOut(top, threads, nodes);
    }
    assert(depth <= kMaxDepth);

    order.resize(n);
    parallelChunks(n, kParallelGrain, threads, [&](size_t, size_t b, size_t e) {
        for (size_t k = b; k < e; ++k)
            order[k] = prims[k].id();
    });
}
