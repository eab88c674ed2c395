#pragma once

#include "accel/PreparedScene.h"
#include "accel/WideKernels.h"
#include "geometry/Ray.h"
#include "scene/PreparedTriangle.h"

#include <bit>
#include <cstdint>

/// The scene's prepared triangles that a walk meets, gathered four at a time
/// for one pass of the four-wide test (WideKernels::gathered, in the fastest
/// form that runs), their hits then offered to the search lane by lane.
///
/// The four are tested against the bound at the time of the pass, which a hit
/// of one of them may since have lowered: the search's offer() judges every
/// hit against the best so far, tie rules included, and a bound only filters
/// hits, never changes one, so the answer is the one of testing them one by
/// one. The triangles' tests must be kept (PreparedScene::testsKept).
template <class Search> class TriangleBatch {
public:
    TriangleBatch(const PreparedScene& scene, const Ray& ray, Search& search)
        : scene_(scene), ray_(ray), search_(search), form_(WideKernels::fastest()) {}
    TriangleBatch(const TriangleBatch&) = delete;
    TriangleBatch& operator=(const TriangleBatch&) = delete;

    /// Triangle `id` (below the scene's triangleCount()) joins the batch,
    /// which is tested once it holds four.
    void add(uint32_t id) {
        ids_[count_++] = id;
        if (count_ == 4)
            flush();
    }

    /// Tests the triangles gathered so far, if any and if the search is not
    /// settled yet.
    void flush() {
        if (count_ == 0 || search_.done()) {
            count_ = 0;
            return;
        }
        if (count_ == 1) {
            // One alone costs less through the test of one triangle, which
            // stops at its first rejection (the same bits).
            count_ = 0;
            search_.tally.primitives(1);
            const PreparedTriangle& t = scene_.triangle(ids_[0]);
            TriangleHit hit;
            if (t.hit(ray_, search_.tmin(), search_.bound(), hit))
                search_.offer(hit, ids_[0], t.n);
            return;
        }
        const PreparedTriangle* lanes[4];
        for (int k = 0; k < 4; ++k)
            lanes[k] = k < count_ ? &scene_.triangle(ids_[k]) : &kUnused;
        TriangleHit hits[4];
        int mask = WideKernels::gathered(form_, lanes, ray_, search_.tmin(), search_.bound(), hits);
        search_.tally.primitives(unsigned(count_));
        count_ = 0;
        while (mask) {
            const int k = std::countr_zero(unsigned(mask));
            mask &= mask - 1;
            search_.offer(hits[k], ids_[k], lanes[k]->n);
            if (search_.done())
                return;
        }
    }

private:
    /// All zeros: its normal is zero, so it rejects every ray.
    static inline const PreparedTriangle kUnused{};

    const PreparedScene& scene_;
    const Ray& ray_;
    Search& search_;
    SimdForm form_;
    int count_ = 0;
    uint32_t ids_[4];
};
