// The performance counter and the wall clock over POSIX clocks.
#include <atomic>
#include <cstring>
#include <ctime>

#include "platform/testing.h"
#include "platform/win32.h"

namespace {

// One tick is one nanosecond, matching the tv_nsec field of the monotonic clock.
const int64_t kTicksPerSecond = 1000000000;

// Atomic so that a test may swap the record while other threads read the clock; every query loads
// it afresh.
std::atomic<const PlatformFakeClock *> g_fakeClock{nullptr};

// The time zone is read once: a later change of TZ does not move the local
// clock under a running program.
void ReadTimeZoneOnce() {
    // A function-local static is initialised once even with several threads, so tzset runs only at
    // the first local-time read.
    static const bool done = (tzset(), true);
    (void)done;
}

void FillSystemTime(const struct tm &fields, long nanoseconds, LPSYSTEMTIME time) {
    // struct tm counts years from 1900 and months from 0; its weekday already counts from Sunday =
    // 0.
    time->wYear = static_cast<WORD>(fields.tm_year + 1900);
    time->wMonth = static_cast<WORD>(fields.tm_mon + 1);
    time->wDayOfWeek = static_cast<WORD>(fields.tm_wday);
    time->wDay = static_cast<WORD>(fields.tm_mday);
    time->wHour = static_cast<WORD>(fields.tm_hour);
    time->wMinute = static_cast<WORD>(fields.tm_min);
    // SYSTEMTIME has no second 60.
    time->wSecond = static_cast<WORD>(fields.tm_sec > 59 ? 59 : fields.tm_sec);
    // Truncates, so 999,999,999 ns reads as 999 ms.
    time->wMilliseconds = static_cast<WORD>(nanoseconds / 1000000);
}

void ReadWallClock(LPSYSTEMTIME time, bool local) {
    struct timespec now;
    clock_gettime(CLOCK_REALTIME, &now);
    time_t seconds = now.tv_sec;
    struct tm fields;
    struct tm *ok;
    if (local) {
        ReadTimeZoneOnce();
        ok = localtime_r(&seconds, &fields);
    } else {
        ok = gmtime_r(&seconds, &fields);
    }
    if (!ok) {
        // Only for a clock beyond the years struct tm can hold.
        memset(time, 0, sizeof *time);
        return;
    }
    FillSystemTime(fields, now.tv_nsec, time);
}

} // namespace

void PlatformSetFakeClock(const PlatformFakeClock *clock) {
    g_fakeClock.store(clock);
}

BOOL QueryPerformanceFrequency(PLARGE_INTEGER frequency) {
    const PlatformFakeClock *fake = g_fakeClock.load();
    // The fake frequency is reported even when its counter is not being advanced.
    frequency->QuadPart = fake ? fake->frequency : kTicksPerSecond;
    return TRUE;
}

BOOL QueryPerformanceCounter(PLARGE_INTEGER count) {
    if (const PlatformFakeClock *fake = g_fakeClock.load()) {
        count->QuadPart = fake->counter;
        return TRUE;
    }
    struct timespec now;
    clock_gettime(CLOCK_MONOTONIC, &now);
    // For example, 2 s and 5 ns read as 2,000,000,005 ticks.
    count->QuadPart = static_cast<LONGLONG>(now.tv_sec) * kTicksPerSecond + now.tv_nsec;
    return TRUE;
}

void GetLocalTime(LPSYSTEMTIME time) {
    if (const PlatformFakeClock *fake = g_fakeClock.load()) {
        *time = fake->local;
        return;
    }
    ReadWallClock(time, true);
}

void GetSystemTime(LPSYSTEMTIME time) {
    if (const PlatformFakeClock *fake = g_fakeClock.load()) {
        *time = fake->utc;
        return;
    }
    ReadWallClock(time, false);
}
