// The process clock: 32.32 seconds since 2000-01-01 00:00:00 local time,
// advanced by the performance counter.
#include "platform/win32.h"
#include "runtime/zrclock_internal.h"
#include "runtime/zrruntime.h"

// Constant-initialised, so the flag is set before any code runs.
zrclockstate ZR_ClockState = {0, 0, 0, 1};

void ZR_ClockInit(void) {
    LARGE_INTEGER value;
    QueryPerformanceFrequency(&value);
    ZR_ClockState.frequency = static_cast<uint32_t>(value.QuadPart);
    QueryPerformanceCounter(&value);
    ZR_ClockState.baseCounter = static_cast<uint64_t>(value.QuadPart);

    SYSTEMTIME now;
    GetLocalTime(&now);
    // Unsigned throughout: a year before 2000 wraps instead of going negative.
    uint32_t date = (uint32_t(now.wYear) - 2000u) * 10000u + uint32_t(now.wMonth) * 100u + now.wDay;
    uint32_t days = ZR_DateToDays(date);
    uint32_t secs =
        ZR_HmsToSeconds(uint32_t(now.wHour) * 10000u + uint32_t(now.wMinute) * 100u + now.wSecond);
    uint32_t whole = days * 86400u + secs;
    ZR_ClockState.baseTime = (uint64_t(whole) << 32) + (uint64_t(now.wMilliseconds) << 32) / 1000u;
}

zrtime ZR_ClockNow(void) {
    if (ZR_ClockState.pending) {
        ZR_ClockInit();
        ZR_ClockState.pending = 0;
    }
    LARGE_INTEGER value;
    QueryPerformanceCounter(&value);
    uint64_t reading = static_cast<uint64_t>(value.QuadPart);
    if (reading < ZR_ClockState.baseCounter) {
        // The counter went backwards or was reset: start over from the wall clock.
        ZR_ClockInit();
        QueryPerformanceCounter(&value);
        reading = static_cast<uint64_t>(value.QuadPart);
    }
    return ZR_ClockState.baseTime + ZR_TicksToTime(reading - ZR_ClockState.baseCounter);
}

// Whole seconds and the remainder apart: ticks << 32 would overflow, while
// the remainder is below the 32-bit frequency so its shift fits.
zrtime ZR_TicksToTime(uint64_t ticks) {
    uint64_t frequency = ZR_ClockState.frequency;
    if (frequency == 0)
        return 0;
    return ((ticks / frequency) << 32) + ((ticks % frequency) << 32) / frequency;
}
