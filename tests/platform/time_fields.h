// Checks of SYSTEMTIME fields shared by the clock tests.
#ifndef ZR_TESTS_PLATFORM_TIME_FIELDS_H
#define ZR_TESTS_PLATFORM_TIME_FIELDS_H

#include <gtest/gtest.h>

#include <cstdint>

#include "platform/win32.h"

// Days since 1970-01-01 of a proleptic Gregorian date (era arithmetic).
inline int64_t DaysFromCivil(int64_t y, int64_t m, int64_t d) {
    y -= m <= 2;
    int64_t era = (y >= 0 ? y : y - 399) / 400;
    int64_t yoe = y - era * 400;
    int64_t doy = (153 * (m > 2 ? m - 3 : m + 9) + 2) / 5 + d - 1;
    int64_t doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + doe - 719468;
}

inline bool IsLeap(int y) {
    return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0;
}

inline int DaysInMonth(int y, int m) {
    static const int kDays[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    return m == 2 && IsLeap(y) ? 29 : kDays[m - 1];
}

// The fields as seconds since 1970 read as UTC.
inline int64_t CivilSeconds(const SYSTEMTIME &t) {
    return DaysFromCivil(t.wYear, t.wMonth, t.wDay) * 86400 + t.wHour * 3600 + t.wMinute * 60 +
           t.wSecond;
}

inline void ExpectValidFields(const SYSTEMTIME &t) {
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

#endif
