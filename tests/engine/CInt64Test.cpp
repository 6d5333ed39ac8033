// SPDX-License-Identifier: GPL-3.0-or-later

#include "engine/CInt64.h"

#include <gtest/gtest.h>

namespace {

TEST(CInt64Test, ConstructionZeroExtendsThirtyTwoBitValues)
{
    const CInt64 v(0xFFFFFFFFu);
    EXPECT_EQ(v.low, 0xFFFFFFFFu);
    EXPECT_EQ(v.high, 0);
    EXPECT_EQ(v.Signed(), 4294967295LL);
    EXPECT_TRUE(v > 0);
    EXPECT_EQ(CInt64().Bits(), 0u);
}

TEST(CInt64Test, ComparisonIsSignedOnHighWordsAndUnsignedOnLowWords)
{
    struct Case {
        const char* name;
        CInt64 a, b;
        bool greater;
    };
    const Case cases[] = {
        {"high word wins over a full low word", CInt64(0, 1), CInt64(0xFFFFFFFFu, 0), true},
        {"negative is below positive", CInt64(0, -1), CInt64(5, 0), false},
        {"low words compare unsigned", CInt64(0x80000000u, 0), CInt64(1, 0), true},
        {"equal is not greater", CInt64(7, 3), CInt64(7, 3), false},
    };
    for (const Case& c : cases) EXPECT_EQ(c.a > c.b, c.greater) << c.name;
    EXPECT_TRUE(CInt64(7, 3) == CInt64(7, 3));
    EXPECT_FALSE(CInt64(7, 3) == CInt64(7, 4));
}

TEST(CInt64Test, ArithmeticWrapsModuloTwoToTheSixtyFour)
{
    EXPECT_EQ((CInt64(0xFFFFFFFFu, 0) + CInt64(1u)).high, 1);  // carry into the high word
    EXPECT_EQ((CInt64(0u) - CInt64(1u)).Signed(), -1);        // borrow
    // The carry out of the low word takes the high word from 0x7FFFFFFF to INT32_MIN, so the
    // largest positive value wraps to the most negative.
    CInt64 sum(0xFFFFFFFFu, 0x7FFFFFFF);
    sum += CInt64(1u);
    EXPECT_EQ(sum.high, INT32_MIN);
    EXPECT_EQ((CInt64::FromBits(~0ULL) + CInt64(2u)).Bits(), 1u);
}

TEST(CInt64Test, DivisionTakesOperandsAsUnsigned)
{
    // Read as signed, all bits set would be -1, and -1 / 2 is 0; the expected result needs the
    // unsigned reading.
    EXPECT_EQ((CInt64::FromBits(~0ULL) / 2u).Bits(), 0x7FFFFFFFFFFFFFFFULL);
    EXPECT_EQ((CInt64(10u) / CInt64(3u)).Bits(), 3u);
    EXPECT_EQ((CInt64::FromBits(~0ULL) / CInt64(0x80000000u, 0)).Bits(), 0x1FFFFFFFFULL);
}

TEST(CInt64Test, MultiplicationIsSignedAndKeepsLowSixtyFourBits)
{
    EXPECT_EQ((CInt64(3u) * -2).Signed(), -6);
    EXPECT_EQ((CInt64::FromBits(1ULL << 40) * 4096).Bits(), 1ULL << 52);
    // 2^63 * 2 is 2^64, whose low 64 bits are zero.
    EXPECT_EQ((CInt64::FromBits(1ULL << 63) * 2).Bits(), 0u);
}

}  // namespace
