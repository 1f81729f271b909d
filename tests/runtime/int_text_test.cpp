// Decimal text of 64-bit integers, over the whole range.
#include <gtest/gtest.h>

#include <cinttypes>
#include <cstdio>
#include <cstring>
#include <limits>
#include <random>

#include "runtime/zrruntime.h"

namespace {

void ExpectAsPrintf(int64_t number) {
    char expected[32];
    snprintf(expected, sizeof expected, "%" PRId64, number);
    // Eight bytes past the 21 that INT64_MIN needs catch any write beyond the terminator.
    char buffer[21 + 8];
    // The 0x7E fill marks every byte the call leaves untouched, which the loop below checks.
    memset(buffer, 0x7E, sizeof buffer);
    int64_t length = ZR_IntToText(buffer, number);
    // An assert, so a wrong length stops the check before the scan starts from a bad position.
    ASSERT_EQ(length, int64_t(strlen(expected))) << number;
    EXPECT_STREQ(buffer, expected);
    // Nothing beyond the terminator.
    for (size_t i = size_t(length) + 1; i < sizeof buffer; i++)
        ASSERT_EQ(buffer[i], 0x7E) << number;
}

TEST(IntToText, Edges) {
    const int64_t rows[] = {0,
                            1,
                            -1,
                            9,
                            10,
                            -10,
                            99,
                            100,
                            1234567890,
                            999999999999999999,
                            1000000000000000000,
                            std::numeric_limits<int64_t>::max(),
                            std::numeric_limits<int64_t>::min(),
                            std::numeric_limits<int64_t>::min() + 1};
    for (int64_t number : rows)
        ExpectAsPrintf(number);
    // The longest text, INT64_MIN, fills 21 bytes with its terminator.
    char buffer[21];
    EXPECT_EQ(ZR_IntToText(buffer, std::numeric_limits<int64_t>::min()), 20);
    EXPECT_STREQ(buffer, "-9223372036854775808");
}

TEST(IntToText, RandomMagnitudes) {
    // A fixed seed makes every run draw the same numbers, so a failure repeats.
    std::mt19937_64 random(77);
    for (int i = 0; i < 20000; i++) {
        // Every magnitude from one digit to nineteen, both signs.
        uint64_t bits = random() >> (random() % 64);
        // With the top bit set the cast gives a negative number.
        ExpectAsPrintf(int64_t(bits));
        // Halving keeps the value at most INT64_MAX, so the negation cannot overflow.
        ExpectAsPrintf(-int64_t(bits >> 1));
    }
}

} // namespace
