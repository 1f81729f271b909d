// SecureZeroMemory.
#include <gtest/gtest.h>

#include <cstring>

#include "platform/win32.h"

namespace {

// Each case refills a 64-byte buffer with 0xA5 and clears only offset through offset+length-1, so
// {0, 0} must clear nothing and {63, 1} just the last byte; the call must hand back its start
// pointer.
TEST(PlatformMemory, SecureZeroMemoryClearsExactlyTheRange) {
    struct {
        size_t offset;
        size_t length;
    } cases[] = {{0, 0}, {0, 1}, {3, 17}, {0, 64}, {63, 1}, {10, 40}};
    for (const auto &c : cases) {
        unsigned char buffer[64];
        memset(buffer, 0xA5, sizeof buffer);
        PVOID result = SecureZeroMemory(buffer + c.offset, c.length);
        EXPECT_EQ(static_cast<PVOID>(buffer + c.offset), result);
        for (size_t i = 0; i < sizeof buffer; ++i) {
            bool inside = i >= c.offset && i < c.offset + c.length;
            EXPECT_EQ(inside ? 0 : 0xA5, buffer[i]) << c.offset << "+" << c.length << " at " << i;
        }
    }
}

// A null pointer with length zero is accepted and returned as it came.
TEST(PlatformMemory, SecureZeroMemoryOfNothingTouchesNothing) {
    EXPECT_EQ(nullptr, SecureZeroMemory(nullptr, 0));
}

} // namespace
