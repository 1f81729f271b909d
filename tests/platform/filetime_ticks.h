// FILETIME ticks and SYSTEMTIME fields for the file-time tests.
#ifndef ZR_TESTS_PLATFORM_FILETIME_TICKS_H
#define ZR_TESTS_PLATFORM_FILETIME_TICKS_H

#include <cstdint>

#include "platform/win32.h"

// Joins the two 32-bit halves into one count of 100-nanosecond ticks since 1601-01-01.
inline uint64_t Ticks(const FILETIME &t) {
    return (uint64_t(t.dwHighDateTime) << 32) | t.dwLowDateTime;
}

// Splits ticks into halves; FromTicks(Ticks(t)) gives back t.
inline FILETIME FromTicks(uint64_t ticks) {
    return FILETIME{DWORD(ticks), DWORD(ticks >> 32)};
}

// 11644473600 seconds separate 1601-01-01 from 1970-01-01, so TicksOfEpoch(0) is
// 116444736000000000.
inline uint64_t TicksOfEpoch(int64_t seconds) {
    return uint64_t(seconds + 11644473600ll) * 10000000ull;
}

inline SYSTEMTIME Fields(WORD y, WORD mo, WORD d, WORD h, WORD mi, WORD s, WORD ms) {
    // Zeroed so wDayOfWeek and other unset fields start at 0.
    SYSTEMTIME t = {};
    t.wYear = y;
    t.wMonth = mo;
    t.wDay = d;
    t.wHour = h;
    t.wMinute = mi;
    t.wSecond = s;
    t.wMilliseconds = ms;
    return t;
}

#endif
