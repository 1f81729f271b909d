/*
 * Checks how doubles are packed into tagged 64-bit values and unpacked again, and how integers are
 * tagged. A packed float has top bits 10, the sign at bit 61, a nine-bit exponent field at bits 60
 * to 52 and the unchanged 52-bit mantissa. An integer keeps its low 62 bits with both top bits
 * copied from its sign.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>

#include "runtime/zrruntime.h"

namespace {

// Raw bits let the checks tell -0.0 from 0.0.
uint64_t Bits(double x) {
    uint64_t b;
    memcpy(&b, &x, sizeof b);
    return b;
}

TEST(FloatValue, PacksByTheNineBitExponentRule) {
    struct Case {
        double x;
        uint64_t packed;
        double back;
    } cases[] = {
        {1.0, 0x8FF0000000000000ull, 1.0},
        {-1.0, 0xAFF0000000000000ull, -1.0},
        {0.0, 0x8000000000000000ull, 0.0},
        {0.1, 0x8FB999999999999Aull, 0.1},
        {std::ldexp(1.0, -254), 0x8010000000000000ull, std::ldexp(1.0, -254)},
    };
    // For 1.0 the exponent 1023 gives the field 1023 - 768 = 255, which with the tag yields
    // 0x8FF0000000000000; 0.1 keeps its mantissa and only the exponent moves.
    for (const Case &c : cases) {
        EXPECT_EQ(ZR_NumPack64(c.x), c.packed) << c.x;
        EXPECT_EQ(Bits(ZR_NumUnpack64(c.packed)), Bits(c.back)) << c.x;
    }
    EXPECT_EQ(ZR_NumPack64(-0.0), 0xA000000000000000ull);
    EXPECT_EQ(Bits(ZR_NumUnpack64(ZR_NumPack64(-0.0))), Bits(-0.0));
    EXPECT_EQ(ZR_NumUnpack64(ZR_NumPack64(std::ldexp(1.0, -255))), 0.0);
    // Infinity's exponent 2047 lands on the field 1279 mod 512 = 255 with a zero mantissa, so it
    // comes back as 1.0; a quiet NaN's mantissa makes it 1.5.
    EXPECT_EQ(ZR_NumUnpack64(ZR_NumPack64(std::numeric_limits<double>::infinity())), 1.0);
    EXPECT_EQ(ZR_NumUnpack64(ZR_NumPack64(-std::numeric_limits<double>::infinity())), -1.0);
    double nan = std::numeric_limits<double>::quiet_NaN();
    EXPECT_EQ(ZR_NumPack64(std::copysign(nan, 1.0)), 0x8FF8000000000000ull);
    EXPECT_EQ(ZR_NumUnpack64(ZR_NumPack64(std::copysign(nan, -1.0))), -1.5);
}

// Every exponent in the exact band round-trips; the others follow the rule.
TEST(FloatValue, ExponentSweep) {
    const uint64_t mantissa = 0x123456789ABCDull;
    for (uint64_t e = 0; e < 2048; e++) {
        for (uint64_t sign : {0ull, 1ull}) {
            uint64_t bits = (sign << 63) | (e << 52) | mantissa;
            double x;
            memcpy(&x, &bits, sizeof x);
            // The field is (e - 768) mod 512: exact from 769 to 1279, the
            // denormal at a field of 0, otherwise 512 or 1024 lower.
            uint64_t expected = bits;
            // e = 1281 gives the field 513 mod 512 = 1, which unpacks to the exponent 769, that is
            // 1281 - 512.
            if (e <= 768 || e == 1280 || e == 1792)
                expected = (sign << 63) | mantissa;
            else if (e > 1792)
                expected = (sign << 63) | ((e - 1024) << 52) | mantissa;
            else if (e > 1280)
                expected = (sign << 63) | ((e - 512) << 52) | mantissa;
            EXPECT_EQ(Bits(ZR_NumUnpack64(ZR_NumPack64(x))), expected) << "exponent " << e;
            EXPECT_TRUE(ZR_IsFloat(ZR_NumPack64(x)));
        }
    }
}

TEST(IntValue, TagIsForcedToTheSign) {
    EXPECT_EQ(ZR_MakeInt(-1), 0xFFFFFFFFFFFFFFFFull);
    // 1 << 62 has zero low bits and sign 0, so both top bits clear and the result is 0; INT64_MIN
    // gets 11 on top.
    EXPECT_EQ(ZR_MakeInt(int64_t(1) << 62), 0u);
    EXPECT_EQ(ZR_MakeInt((int64_t(1) << 62) - 1), 0x3FFFFFFFFFFFFFFFull);
    EXPECT_EQ(ZR_MakeInt(INT64_MIN), 0xC000000000000000ull);
    // The 32-bit code does the same with 30 value bits and two sign-copied top bits.
    EXPECT_EQ(ZR_MakeIntCode(-5), 0xFFFFFFFBu);
    EXPECT_EQ(ZR_MakeIntCode(0x40000000), 0u);
    EXPECT_EQ(ZR_MakeIntCode(0x3FFFFFFF), 0x3FFFFFFFu);
    EXPECT_TRUE(ZR_IsInteger(ZR_MakeInt(-7)));
    EXPECT_TRUE(ZR_IsInteger(ZR_MakeInt(7)));
    EXPECT_FALSE(ZR_IsInteger(ZR_NULL_HANDLE));
    EXPECT_FALSE(ZR_IsFloat(ZR_MakeInt(-7)));
}

} // namespace
