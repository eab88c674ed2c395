// The AVX2 form of the four-wide tests and of the hierarchy's walk built on
// them: the lane types, the tests and the walk compiled for that target alone
// and called only when the processor has it (WideKernels::runs).

#include "simd/SimdForm.h"

#if RT_X86_SIMD

#include "accel/HitSearch.h"
#include "accel/PreparedScene.h"
#include "accel/WideBvh.h"
#include "accel/WideKernels.h"
#include "simd/Avx2Lanes.h"

#include <bit>

RT_BEGIN_AVX2

// This file's own copies of the tests and the walk (anonymous namespaces),
// reached through the ordinary functions below.
#include "accel/LaneKernels.h"
#include "accel/WideBvhWalk.h"

namespace {
template <class Search>
void walkAvx2(const WideBvh& bvh, const Ray& ray, double pad, Search& search) {
    walkWide<LaneKernels<Avx2Lanes>>(bvh, ray, pad, search);
}
} // namespace

int WideKernels::boxesAvx2(const WideNode& node, const BoxRay& ray, double t0, double t1,
                           double* entry) {
    return LaneKernels<Avx2Lanes>::boxes(node, ray, t0, t1, entry);
}

int WideKernels::trianglesAvx2(const TriangleBlock& block, const Ray& ray, double tmin, double tmax,
                               TriangleHit* hits) {
    return LaneKernels<Avx2Lanes>::triangles(block, ray, tmin, tmax, hits);
}

int WideKernels::gatheredAvx2(const PreparedTriangle* const* triangles, const Ray& ray, double tmin,
                              double tmax, TriangleHit* hits) {
    return LaneKernels<Avx2Lanes>::gathered(triangles, ray, tmin, tmax, hits);
}

RT_END_AVX2

template <class Search>
void walkWideAvx2(const WideBvh& bvh, const Ray& ray, double pad, Search& search) {
    walkAvx2(bvh, ray, pad, search);
}

template void walkWideAvx2(const WideBvh&, const Ray&, double, NearestHit<false>&);
template void walkWideAvx2(const WideBvh&, const Ray&, double, NearestHit<true>&);
template void walkWideAvx2(const WideBvh&, const Ray&, double, AnyHit<false>&);
template void walkWideAvx2(const WideBvh&, const Ray&, double, AnyHit<true>&);

#endif
