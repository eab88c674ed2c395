/*
 * Checks that normalizing a zero vector yields exact zeros, not NaN.
 */
#include <gtest/gtest.h>

#include "geometry/VectorT.h"

TEST(VectorT, NormalizeLeavesZeroVectorUnchanged) {
    EXPECT_EQ(normalize(Vec3(0, 0, 0)), Vec3(0, 0, 0));
}
