// The performance counter, the wall clock and the fake clock for tests.
#include <gtest/gtest.h>

#include <cstring>
#include <ctime>

#include "platform/testing.h"
#include "platform/win32.h"

namespace {

// Days since 1970-01-01 of a proleptic Gregorian date (era arithmetic).
int64_t DaysFromCivil(int64_t y, int64_t m, int64_t d) {
    y -= m <= 2;
    int64_t era = (y >= 0 ? y : y - 399) / 400;
    int64_t yoe = y - era * 400;
    int64_t doy = (153 * (m > 2 ? m - 3 : m + 9) + 2) / 5 + d - 1;
    int64_t doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + doe - 719468;
}

bool IsLeap(int y) {
    return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0;
}

int DaysInMonth(int y, int m) {
    static const int kDays[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    return m == 2 && IsLeap(y) ? 29 : kDays[m - 1];
}

// The fields as seconds since 1970 read as UTC.
int64_t CivilSeconds(const SYSTEMTIME &t) {
    return DaysFromCivil(t.wYear, t.wMonth, t.wDay) * 86400 + t.wHour * 3600 + t.wMinute * 60 +
           t.wSecond;
}

void ExpectValidFields(const SYSTEMTIME &t) {
    EXPECT_GE(t.wYear, 2000);
    ASSERT_GE(t.wMonth, 1);
    ASSERT_LE(t.wMonth, 12);
    EXPECT_GE(t.wDay, 1);
    EXPECT_LE(t.wDay, DaysInMonth(t.wYear, t.wMonth));
    EXPECT_LE(t.wHour, 23);
    EXPECT_LE(t.wMinute, 59);
    EXPECT_LE(t.wSecond, 59);
    EXPECT_LE(t.wMilliseconds, 999);
    // 1970-01-01 was a Thursday.
    int64_t days = DaysFromCivil(t.wYear, t.wMonth, t.wDay);
    EXPECT_EQ(t.wDayOfWeek, ((days % 7) + 7 + 4) % 7);
}

struct timespec Now(clockid_t clock) {
    struct timespec t;
    clock_gettime(clock, &t);
    return t;
}

int64_t Nanoseconds(const struct timespec &t) {
    return static_cast<int64_t>(t.tv_sec) * 1000000000 + t.tv_nsec;
}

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

TEST(PlatformTime, CounterRunsInNanosecondsOfTheMonotonicClock) {
    LARGE_INTEGER frequency;
    frequency.QuadPart = 0;
    EXPECT_TRUE(QueryPerformanceFrequency(&frequency));
    EXPECT_EQ(frequency.QuadPart, 1000000000);

    LARGE_INTEGER previous;
    ASSERT_TRUE(QueryPerformanceCounter(&previous));
    for (int i = 0; i < 1000; i++) {
        int64_t before = Nanoseconds(Now(CLOCK_MONOTONIC));
        LARGE_INTEGER count;
        ASSERT_TRUE(QueryPerformanceCounter(&count));
        int64_t after = Nanoseconds(Now(CLOCK_MONOTONIC));
        ASSERT_GE(count.QuadPart, previous.QuadPart);
        ASSERT_GE(count.QuadPart, before);
        ASSERT_LE(count.QuadPart, after);
        previous = count;
    }
}

TEST(PlatformTime, SystemTimeIsTheRealTimeClockInUtc) {
    struct timespec before = Now(CLOCK_REALTIME);
    SYSTEMTIME utc;
    GetSystemTime(&utc);
    struct timespec after = Now(CLOCK_REALTIME);
    ExpectValidFields(utc);
    int64_t ms = CivilSeconds(utc) * 1000 + utc.wMilliseconds;
    EXPECT_GE(ms, Nanoseconds(before) / 1000000);
    EXPECT_LE(ms, Nanoseconds(after) / 1000000);
}

TEST(PlatformTime, LocalTimeIsTheSameMomentInTheHostZone) {
    struct timespec before = Now(CLOCK_REALTIME);
    SYSTEMTIME local;
    GetLocalTime(&local);
    struct timespec after = Now(CLOCK_REALTIME);
    ExpectValidFields(local);
    time_t seconds = after.tv_sec;
    struct tm zone;
    ASSERT_NE(localtime_r(&seconds, &zone), nullptr);
    int64_t ms = (CivilSeconds(local) - zone.tm_gmtoff) * 1000 + local.wMilliseconds;
    EXPECT_GE(ms, Nanoseconds(before) / 1000000);
    EXPECT_LE(ms, Nanoseconds(after) / 1000000);
}

TEST(PlatformTime, FakeClockAnswersUntilCleared) {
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
    EXPECT_EQ(value.QuadPart, 1000000000);
    QueryPerformanceCounter(&value);
    EXPECT_GE(value.QuadPart, realBefore.QuadPart);
    GetSystemTime(&t);
    ExpectValidFields(t);
    EXPECT_FALSE(Same(t, fake.utc));
}

} // namespace
