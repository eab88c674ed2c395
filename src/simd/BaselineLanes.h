#pragma once

#include "simd/SimdForm.h"

#if RT_X86_SIMD
#include "simd/Sse2Lanes.h"
/// The lane types every processor of the build's target runs, for code that
/// is compiled once: SSE2 on x86-64, plain C++ elsewhere.
using BaselineLanes = Sse2Lanes;
#else
#include "simd/ScalarLanes.h"
using BaselineLanes = ScalarLanes<4>;
#endif
