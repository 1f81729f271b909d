// Number code words, literal texts that become numbers, the rounded float
// packer.
#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <cstring>
#include <string>

#include "runtime/zrruntime.h"

namespace {

zrcodeword CodeNumber(const std::string &text) {
    return ZR_CodeNumberFromText(nullptr, text.data(), text.size());
}

zrvalue ValueNumber(const std::string &text) {
    return ZR_ValueNumberFromText(nullptr, text.data(), text.size());
}

// Expected words were cross-checked with Python's struct (float32 and
// float64 packing).
TEST(CodeNumberFromText, Table) {
    struct Row {
        std::string text;
        zrcodeword word;
    } rows[] = {
        {"12", 0x0000000Cu},
        {"-5", 0xFFFFFFFBu},
        {"1073741823", 0x3FFFFFFFu},
        {"1073741824", ZR_NULL_CODE},
        {"1.5", 0xA00005DCu},
        {"5.", 0xA0001388u},
        {"0.", 0xA0000000u},
        {"1.0625", 0x8F880000u},
        {"-1.0625", 0xAF880000u},
        {"8389.5", 0x96031600u},
        {"3.14", ZR_NULL_CODE},
        {"1.001", ZR_NULL_CODE},
        {"-1.5", ZR_NULL_CODE}, // its thousandths word reads back as 8387.108
        {"007", ZR_NULL_CODE},
        {"0.5", ZR_NULL_CODE},
        {"1.0", ZR_NULL_CODE},
        {"0x1F", ZR_NULL_CODE},
        {"#FF", ZR_NULL_CODE},
        {"1e3", ZR_NULL_CODE},
        {".5", 0xA00001F4u},
        {".125", 0xA000007Du},
        {"2.", 0xA00007D0u},
        {"1.25", 0xA00004E2u},
        {"8388.5", 0xA07FFF94u},
        {"8388.625", 0x96031280u},
        {"16777216.", 0x9B800000u},
        {"-1073741824", 0xC0000000u},
        {"-1073741825", ZR_NULL_CODE},
        {"-.5", ZR_NULL_CODE},
        {"-0", 0x00000000u},
        {"-0.", 0xA0000000u},
        // Long integer texts wrap in the reader; they stay text.
        {"18446744073709551615", ZR_NULL_CODE},
        {"18446744073709551621", ZR_NULL_CODE},
        {"10000000000", ZR_NULL_CODE},
        {"-10000000000", ZR_NULL_CODE},
        {"1000000000", 0x3B9ACA00u},
        {"-1000000000", 0xC4653600u},
        {"", ZR_NULL_CODE},
        {"abc", ZR_NULL_CODE},
    };
    for (const Row &row : rows)
        EXPECT_EQ(row.word, CodeNumber(row.text)) << row.text;
    // Every number word read back gives the literal's value.
    for (const Row &row : rows) {
        if (row.word == ZR_NULL_CODE || (row.word >> 30) != 2)
            continue;
        EXPECT_EQ(ZR_TextToDouble(row.text.data(), row.text.size()), ZR_NumUnpack32(row.word))
            << row.text;
    }
}

TEST(ValueNumberFromText, Table) {
    struct Row {
        std::string text;
        zrvalue value;
    } rows[] = {
        {"12", 12u},
        {"2147483647", 0x7FFFFFFFu},
        {"-2147483648", 0xFFFFFFFF80000000ull},
        {"1073741824", 0x40000000u},
        {"2147483648", ZR_NULL_HANDLE},
        {"-2147483649", ZR_NULL_HANDLE},
        {"4294967296", ZR_NULL_HANDLE},
        {"10000000000", ZR_NULL_HANDLE},
        {"18446744073709551615", ZR_NULL_HANDLE},
        {"18446744073709551621", ZR_NULL_HANDLE},
        {"-0", 0u},
        {"1.5", 0x8FF8000000000000ull},
        {"-1.5", 0xAFF8000000000000ull}, // no thousandths form here
        {"8389.5", 0x90C062C000000000ull},
        {"16777216.", 0x9170000000000000ull},
        {".125", 0x8FC0000000000000ull},
        {"0.", 0x8000000000000000ull},
        {"-0.", 0xA000000000000000ull},
        {"16777217.", ZR_NULL_HANDLE}, // not exact in float32
        {"3.14", ZR_NULL_HANDLE},
        {".1", ZR_NULL_HANDLE},
        {"0x1F", ZR_NULL_HANDLE},
        {"007", ZR_NULL_HANDLE},
        {"1e3", ZR_NULL_HANDLE},
    };
    for (const Row &row : rows)
        EXPECT_EQ(row.value, ValueNumber(row.text)) << row.text;
}

TEST(NumPack32, Words) {
    struct Row {
        double x;
        zrcodeword word;
    } rows[] = {
        {1.5, 0xA00005DCu},
        {8388.607, 0xA07FFFFFu},
        {-0.001, 0xA07FFFFFu}, // negative thousandths keep their low 23 bits
        {-8388.608, 0xA0000000u},
        {3e9, 0x9F32D05Eu},
        {-3e9, 0xBF32D05Eu},
        {1e10, 0x801502F9u},
        {std::ldexp(1.0, -31), 0x80000000u}, // field 0 clears the sign bit
        {std::ldexp(1.0, -32), 0x9F800000u},
        {1e-40, 0x900116C2u}, // float32 denormal
        {1e-45, 0x90000001u},
        {FLT_MAX, 0x8F7FFFFFu},
        // Beyond the float32 range: the nearest float32 is built, not
        // converted.
        {340282356779733623858607532500980858880.0, 0x8F7FFFFFu},
        {340282356779733661637539395458142568448.0, 0x8F800000u},
        {1e39, 0x8F800000u},
        {-1e39, 0xAF800000u},
        {DBL_MAX, 0x8F800000u},
        {HUGE_VAL, 0x8F800000u},
        {-HUGE_VAL, 0xAF800000u},
        {std::nan(""), 0x8FC00000u},
    };
    for (const Row &row : rows)
        EXPECT_EQ(row.word, ZR_NumPack32(row.x)) << row.x;
    EXPECT_EQ(8388.607, ZR_NumUnpack32(0xA07FFFFFu));
    EXPECT_EQ(1.0, ZR_NumUnpack32(0x8F800000u)); // infinity reads back as 1
}

// Every thousandths word reads back as t / 1000 (t unsigned). Packing t /
// 1000 gives the word back unless t / 1000 * 1000 truncates below t; then
// the float word of the same value. Python counts 94,381 such t.
TEST(NumPack32, EveryThousandthsWord) {
    int floatForms = 0;
    for (uint32_t t = 0; t < 0x800000u; ++t) {
        zrcodeword word = 0xA0000000u | t;
        double x = t / 1000.0;
        ASSERT_EQ(x, ZR_NumUnpack32(word)) << t;
        zrcodeword packed = ZR_NumPack32(x);
        if (packed != word) {
            ++floatForms;
            ASSERT_NE(0u, (packed >> 23) & 63u) << t;
            ASSERT_EQ(static_cast<double>(static_cast<float>(x)), ZR_NumUnpack32(packed)) << t;
        }
    }
    EXPECT_EQ(94381, floatForms);
}

// Float words against a construction from the fields: sign, exponent field
// + 96 - 127 as the power of two, the 23-bit mantissa as the fraction.
TEST(NumPack32, FloatWordsOverAllExponentFields) {
    const uint32_t mantissas[] = {0, 1, 0x400000u, 0x7FFFFFu, 0x123456u, 0x5A5A5Au};
    for (uint32_t sign = 0; sign < 2; ++sign) {
        for (uint32_t field = 0; field < 64; ++field) {
            if (sign == 1 && field == 0)
                continue; // the thousandths form
            for (uint32_t m : mantissas) {
                zrcodeword word = 0x80000000u | (sign << 29) | (field << 23) | m;
                double expected = std::ldexp(1.0 + m / 8388608.0, static_cast<int>(field) - 31);
                if (sign)
                    expected = -expected;
                ASSERT_EQ(expected, ZR_NumUnpack32(word)) << std::hex << word;
                // Packing the value gives the word, or the thousandths word
                // of its value times 1000 in 23 bits.
                zrcodeword packed = ZR_NumPack32(expected);
                if (packed != word) {
                    double t = expected * 1000;
                    ASSERT_TRUE(t == std::trunc(t) && std::fabs(t) <= 8388608) << std::hex << word;
                    uint32_t low = static_cast<uint32_t>(static_cast<int32_t>(t)) & 0x7FFFFFu;
                    ASSERT_EQ(0xA0000000u | low, packed) << std::hex << word;
                }
            }
        }
    }
}

TEST(NumPack64Rounded, RoundsToThePlaces) {
    zrinstance instance;
    memset(&instance, 0, sizeof instance);
    struct Row {
        uint64_t places;
        double x;
        double expected;
    } rows[] = {
        {0, 2.675, 2.675}, // no rounding
        {2, 2.5, 2.5},         {1, 0.25, 0.3},
        {1, -0.25, -0.3},                         // half away from zero
        {2, 2.675, 2.68},                         // 2.675 times 100 rounds to 267.5
        {2, 1.005, 1.0},                          // 1.005 times 100 stays below 100.5
        {3, -1.23456, -1.235}, {300, 1e10, 1e10}, // the product overflows: left alone
        {1000, 1.25, 1.25},    {0xFFFFFFFFull, 1.25, 1.25},
    };
    for (const Row &row : rows) {
        instance.roundPlaces = row.places;
        EXPECT_EQ(row.expected, ZR_NumUnpack64(ZR_NumPack64Rounded(&instance, row.x)))
            << row.x << " to " << row.places;
    }
    EXPECT_EQ(ZR_NumPack64(2.675), ZR_NumPack64Rounded(nullptr, 2.675));
}

TEST(MinMaxInt, Table) {
    EXPECT_EQ(5, ZR_MaxInt(5, -7));
    EXPECT_EQ(-7, ZR_MinInt(5, -7));
    EXPECT_EQ(INT32_MAX, ZR_MaxInt(INT32_MIN, INT32_MAX));
    EXPECT_EQ(INT32_MIN, ZR_MinInt(INT32_MIN, INT32_MAX));
}

} // namespace
