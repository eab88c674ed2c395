#pragma once

// The instruction sets the lane types come in. A build for x86-64 has all
// three forms, AVX2 chosen at run time where the processor has it; a build
// with RT_SCALAR_ONLY defined (the CMake option RT_SIMD=OFF, and every build
// for another processor) has the plain C++ form alone and includes no
// intrinsics anywhere.
#if defined(__x86_64__) && !defined(RT_SCALAR_ONLY)
#define RT_X86_SIMD 1
#else
#define RT_X86_SIMD 0
#endif

/// One form of the lane types and of the kernels written over them.
enum class SimdForm { Scalar, Sse2, Avx2 };

/// Every form, in the order of their names.
inline constexpr SimdForm kSimdForms[] = {SimdForm::Scalar, SimdForm::Sse2, SimdForm::Avx2};

/// The form's name as benchmarks and tests print it.
constexpr const char* simdFormName(SimdForm form) {
    switch (form) {
    case SimdForm::Scalar:
        return "scalar";
    case SimdForm::Sse2:
        return "SSE2";
    case SimdForm::Avx2:
        return "AVX2";
    }
    return "?";
}
