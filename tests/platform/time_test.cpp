// The fake clock for tests, in place of the performance counter and the
// wall clock.
#include <gtest/gtest.h>

#include <cstring>

#include "platform/testing.h"
#include "platform/win32.h"
#include "tests/platform/time_fields.h"

namespace {

SYSTEMTIME Fields(WORD y, WORD mo, WORD dow, WORD d, WORD h, WORD mi, WORD s, WORD ms) {
    SYSTEMTIME t;
    t.wYear = y;
    t.wMonth = mo;
    t.wDayOfWeek = dow;
    t.wDay = d;
    t.wHour = h;
    t.wMinute = mi;
    t.wSecond = s;
    t.wMilliseconds = ms;
    return t;
}

bool Same(const SYSTEMTIME &a, const SYSTEMTIME &b) {
    return memcmp(&a, &b, sizeof a) == 0;
}

TEST(PlatformTime, FakeClockAnswersUntilCleared) {
    // The real counter's frequency: the build's where it is fixed (the POSIX
    // layer counts nanoseconds), else the one the system reports.
    LARGE_INTEGER realFrequency;
    ASSERT_TRUE(QueryPerformanceFrequency(&realFrequency));
    if (ZR_TEST_COUNTER_FREQUENCY)
        realFrequency.QuadPart = ZR_TEST_COUNTER_FREQUENCY;
    LARGE_INTEGER realBefore;
    QueryPerformanceCounter(&realBefore);

    PlatformFakeClock fake;
    fake.frequency = 12345;
    fake.counter = 7;
    fake.local = Fields(2024, 3, 5, 15, 12, 34, 56, 500);
    fake.utc = Fields(2024, 3, 5, 15, 3, 4, 5, 6);
    PlatformSetFakeClock(&fake);

    LARGE_INTEGER value;
    QueryPerformanceFrequency(&value);
    EXPECT_EQ(value.QuadPart, 12345);
    QueryPerformanceCounter(&value);
    EXPECT_EQ(value.QuadPart, 7);
    SYSTEMTIME t;
    GetLocalTime(&t);
    EXPECT_TRUE(Same(t, fake.local));
    GetSystemTime(&t);
    EXPECT_TRUE(Same(t, fake.utc));

    // Read through the pointer: a change in place is seen, also a counter
    // that goes backwards.
    fake.counter = -3;
    fake.local.wSecond = 57;
    QueryPerformanceCounter(&value);
    EXPECT_EQ(value.QuadPart, -3);
    GetLocalTime(&t);
    EXPECT_EQ(t.wSecond, 57);

    PlatformSetFakeClock(nullptr);
    QueryPerformanceFrequency(&value);
    EXPECT_EQ(value.QuadPart, realFrequency.QuadPart);
    QueryPerformanceCounter(&value);
    EXPECT_GE(value.QuadPart, realBefore.QuadPart);
    GetSystemTime(&t);
    ExpectValidFields(t);
    EXPECT_FALSE(Same(t, fake.utc));
}

} // namespace
