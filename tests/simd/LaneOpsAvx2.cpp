/*
 * Instantiates laneOps for Avx2Lanes, with the template included inside the region so it compiles
 * for AVX2.
 */
#include "simd/SimdForm.h"

#if RT_X86_SIMD

#include "simd/Avx2Lanes.h"

RT_BEGIN_AVX2
#include "simd/LaneOps.h"

LaneResults laneOpsAvx2(const double* a, const double* b, const float* fa, const float* fb) {
    return laneOps<Avx2Lanes>(a, b, fa, fb);
}
RT_END_AVX2

#endif
