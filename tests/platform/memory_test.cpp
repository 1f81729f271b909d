// SecureZeroMemory: zeroes exactly the range asked for and returns it.
#include <gtest/gtest.h>

#include <cstring>

#include "platform/win32.h"

TEST(SecureZeroMemory, ZeroesOnlyTheRangeAndReturnsIt) {
    unsigned char buffer[40];
    memset(buffer, 0xA5, sizeof buffer);
    EXPECT_EQ(SecureZeroMemory(buffer + 4, 32), buffer + 4);
    for (size_t i = 0; i < sizeof buffer; i++)
        EXPECT_EQ(buffer[i], (i >= 4 && i < 36) ? 0 : 0xA5) << i;
}

TEST(SecureZeroMemory, LengthZeroChangesNothing) {
    unsigned char buffer[4] = {1, 2, 3, 4};
    EXPECT_EQ(SecureZeroMemory(buffer, 0), buffer);
    EXPECT_EQ(buffer[0], 1);
    EXPECT_EQ(buffer[3], 4);
}
