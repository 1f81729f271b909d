// The performance counter and the wall clock against the host clocks
// (clock_gettime, localtime_r and tm_gmtoff) as the reference.
#include <gtest/gtest.h>

#include <ctime>

#include "platform/win32.h"
#include "tests/platform/time_fields.h"

namespace {

// The return value of clock_gettime is not checked.
struct timespec Now(clockid_t clock) {
    struct timespec t;
    clock_gettime(clock, &t);
    return t;
}

// A whole timespec in int64 nanoseconds; this stays in range for about 292 years.
int64_t Nanoseconds(const struct timespec &t) {
    return static_cast<int64_t>(t.tv_sec) * 1000000000 + t.tv_nsec;
}

// The frequency must be exactly 1e9, so the counter counts nanoseconds. Each reading must lie
// between monotonic readings taken just before and just after it, and must never fall below the
// previous reading.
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
    // Both bounds are truncated to milliseconds, as the fields are. For example, a clock reading
    // of 1.0004999 s gives 1000 ms, which still bounds a field time of 1000 ms.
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
    // tm_gmtoff is seconds east of UTC, so subtracting it turns local fields into UTC. For
    // example, local 13:00 with tm_gmtoff 3600 gives 12:00 UTC. The zone is read at the moment of
    // the after reading.
    int64_t ms = (CivilSeconds(local) - zone.tm_gmtoff) * 1000 + local.wMilliseconds;
    EXPECT_GE(ms, Nanoseconds(before) / 1000000);
    EXPECT_LE(ms, Nanoseconds(after) / 1000000);
}

} // namespace
