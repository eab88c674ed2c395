/*
 * Dirties the vector state, then checks that settle() leaves it clear, also when repeated.
 */
#include "simd/VectorState.h"

#include <gtest/gtest.h>

namespace {

TEST(VectorState, SettleClearsTheUpperHalvesThatAvxCodeLeftInUse) {
    if (!VectorState::dirty())
        GTEST_SKIP() << "no AVX on this processor";
    // Without a true reading here, the checks below would pass even if settle() did nothing.
    if (!VectorState::upperInUse())
        GTEST_SKIP() << "the processor does not tell which state is in use";
    VectorState::settle();
    EXPECT_FALSE(VectorState::upperInUse());
    // Settling what is settled changes nothing.
    VectorState::settle();
    EXPECT_FALSE(VectorState::upperInUse());
}

} // namespace
