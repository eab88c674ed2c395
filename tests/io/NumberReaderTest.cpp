#include "io/NumberReader.h"

#include <climits>
#include <clocale>
#include <cmath>
#include <gtest/gtest.h>

TEST(NumberReader, ReadsFloatsAsScanfDoes) {
    struct Case {
        const char* text;
        int count;
        float expected[3];
    } cases[] = {
        {"1e3 -2.5 .5", 3, {1000.0f, -2.5f, 0.5f}},
        {"  \t1\n2   3 trailing", 3, {1, 2, 3}},
        {"1 2", 2, {1, 2, 0}},
        {"1,2,3", 1, {1, 0, 0}},
        {"+4 0x1p3 5.", 3, {4, 8, 5}},
        {"0x 7", 1, {0, 0, 0}}, // as strtof: the 0 is read, the x stops it
        {"abc", 0, {0, 0, 0}},
        {"", 0, {0, 0, 0}},
        {"1e60 -1e60 1e-60", 3, {INFINITY, -INFINITY, 0}},
        {"1.5x 2", 1, {1.5f, 0, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        float v[3] = {0, 0, 0};
        EXPECT_EQ(NumberReader::readFloats(c.text, v, 3), c.count);
        for (int k = 0; k < c.count; ++k)
            EXPECT_EQ(v[k], c.expected[k]);
    }
    EXPECT_EQ(NumberReader::readFloats(nullptr, nullptr, 3), 0);
}

TEST(NumberReader, SinglePrecisionWidenedAndLocaleIndependent) {
    float v = 0;
    ASSERT_EQ(NumberReader::readFloats("0.1", &v, 1), 1);
    EXPECT_EQ(double(v), 0.10000000149011612);
    // A locale with a decimal comma must not change how files are read.
    if (std::setlocale(LC_NUMERIC, "de_DE.UTF-8")) {
        EXPECT_EQ(NumberReader::readFloats("2.5", &v, 1), 1);
        EXPECT_EQ(v, 2.5f);
        std::setlocale(LC_NUMERIC, "C");
    }
    EXPECT_EQ(NumberReader::readFloats("nan", &v, 1), 1);
    EXPECT_TRUE(std::isnan(v));
}

TEST(NumberReader, ReadsIntegersWithSaturation) {
    int v = 7;
    EXPECT_TRUE(NumberReader::readInt(" -12abc", &v));
    EXPECT_EQ(v, -12);
    EXPECT_TRUE(NumberReader::readInt("+3.9", &v));
    EXPECT_EQ(v, 3);
    EXPECT_TRUE(NumberReader::readInt("99999999999999999999", &v));
    EXPECT_EQ(v, INT_MAX);
    EXPECT_TRUE(NumberReader::readInt("-99999999999999999999", &v));
    EXPECT_EQ(v, INT_MIN);
    v = 7;
    EXPECT_FALSE(NumberReader::readInt("x1", &v));
    EXPECT_FALSE(NumberReader::readInt("-", &v));
    EXPECT_FALSE(NumberReader::readInt(nullptr, &v));
    EXPECT_EQ(v, 7);
}
