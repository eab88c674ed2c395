#pragma once

/// The upper halves of the vector registers, which code built for AVX and
/// later leaves in use unless it clears them on leaving (Qt's own AVX2
/// routines, among them the fill of a QImage, do not). While they are in
/// use, every instruction of the code built for SSE2 (the default target on
/// x86-64: the builds, the shading, the walks' SSE2 form) waits on them: on
/// the machines measured the hierarchy's build of the Stanford bunny took
/// 54 instead of 30 ms on one thread after a QImage had been filled.
class VectorState {
public:
    /// Marks the upper halves unused (vzeroupper) where the processor has
    /// AVX; nothing elsewhere. Called on entering long work that was built
    /// for SSE2, on the thread that does it.
    static void settle();
    /// Whether the upper halves are in use on this thread; false where the
    /// processor cannot tell (no AVX, or no XGETBV with ECX = 1). For tests.
    static bool upperInUse();
    /// Puts the upper halves in use on this thread, as code built for AVX
    /// does that does not clear them; false where the processor has no AVX.
    /// For tests.
    static bool dirty();
};
