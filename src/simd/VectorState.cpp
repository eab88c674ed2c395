#include "simd/VectorState.h"

#include "simd/SimdForm.h"

#if RT_X86_SIMD
#include <cpuid.h>
#include <immintrin.h>

namespace {

struct Features {
    bool avx = false;
    bool inUseBits = false; ///< XGETBV with ECX = 1 tells which state is in use

    Features() {
        unsigned a, b, c, d;
        if (!__get_cpuid(1, &a, &b, &c, &d))
            return;
        const bool osxsave = (c & bit_OSXSAVE) != 0;
        if (!osxsave || !(c & bit_AVX))
            return;
        // The system must save the upper halves too (XCR0 bits 1 and 2).
        unsigned lo, hi;
        __asm__ volatile("xgetbv" : "=a"(lo), "=d"(hi) : "c"(0));
        avx = (lo & 6u) == 6u;
        if (avx && __get_cpuid_max(0, nullptr) >= 0xD) {
            __cpuid_count(0xD, 1, a, b, c, d);
            inUseBits = (a & 4u) != 0;
        }
    }
};

const Features& features() {
    static const Features f;
    return f;
}

__attribute__((target("avx"))) void zeroUpper() {
    _mm256_zeroupper();
}

} // namespace

void VectorState::settle() {
    if (features().avx)
        zeroUpper();
}

bool VectorState::upperInUse() {
    if (!features().inUseBits)
        return false;
    unsigned lo, hi;
    __asm__ volatile("xgetbv" : "=a"(lo), "=d"(hi) : "c"(1));
    return (lo & 4u) != 0; // bit 2: the upper halves of the YMM registers
}

bool VectorState::dirty() {
    if (!features().avx)
        return false;
    // Written as an instruction, not an intrinsic: a function built for AVX
    // would clear the halves again on its way out.
    __asm__ volatile("vpcmpeqd %%ymm15, %%ymm15, %%ymm15" ::: "xmm15");
    return true;
}

#else

void VectorState::settle() {}
bool VectorState::upperInUse() {
    return false;
}
bool VectorState::dirty() {
    return false;
}

#endif
