// File-time conversions.
#include <gtest/gtest.h>

#include "platform/win32.h"
#include "tests/platform/filetime_ticks.h"

namespace {

// Days of the week count from 0 for Sunday, so 1601-01-01 is a Monday (1) and 2000-02-29 a Tuesday
// (2).
TEST(FileTimeTest, CivilFieldsAgainstKnownInstants) {
    struct Row {
        uint64_t ticks;
        SYSTEMTIME fields;
        WORD dayOfWeek;
    };
    const Row rows[] = {
        {0, Fields(1601, 1, 1, 0, 0, 0, 0), 1},
        {TicksOfEpoch(0), Fields(1970, 1, 1, 0, 0, 0, 0), 4},
        {TicksOfEpoch(951782400) + 1234567, Fields(2000, 2, 29, 0, 0, 0, 123), 2},
        {TicksOfEpoch(1677917287), Fields(2023, 3, 4, 8, 8, 7, 0), 6},
        {TicksOfEpoch(4102444799), Fields(2099, 12, 31, 23, 59, 59, 0), 4},
    };
    for (const Row &row : rows) {
        SYSTEMTIME out;
        FILETIME in = FromTicks(row.ticks);
        ASSERT_TRUE(FileTimeToSystemTime(&in, &out)) << row.ticks;
        EXPECT_EQ(out.wYear, row.fields.wYear) << row.ticks;
        EXPECT_EQ(out.wMonth, row.fields.wMonth) << row.ticks;
        EXPECT_EQ(out.wDay, row.fields.wDay) << row.ticks;
        EXPECT_EQ(out.wHour, row.fields.wHour) << row.ticks;
        EXPECT_EQ(out.wMinute, row.fields.wMinute) << row.ticks;
        EXPECT_EQ(out.wSecond, row.fields.wSecond) << row.ticks;
        EXPECT_EQ(out.wMilliseconds, row.fields.wMilliseconds) << row.ticks;
        EXPECT_EQ(out.wDayOfWeek, row.dayOfWeek) << row.ticks;
        FILETIME back;
        ASSERT_TRUE(SystemTimeToFileTime(&row.fields, &back));
        // SYSTEMTIME holds only milliseconds, so the way back drops ticks below 10000: for the
        // 2000-02-29 row, 1234567 ticks are 123 ms plus 4567 ticks, and the result is 4567 ticks
        // short.
        EXPECT_EQ(Ticks(back), row.ticks - row.ticks % 10000) << row.ticks;
    }
}

TEST(FileTimeTest, InvalidValuesAreRefused) {
    // On real drives the calls come from Wine, which accepts some of these values, so the test is
    // skipped there.
    if (ZR_TEST_REAL_DRIVES)
        GTEST_SKIP() << "Wine's SystemTimeToFileTime takes 30828-01-01, 2023-02-29 and 2100-02-29 "
                        "(error 2), and its local-time conversions take 2^63 ticks, where Windows "
                        "refuses invalid values";
    // Each value breaks one field: a year outside 1601 to 30827, a month outside 1 to 12, a
    // February 29 of a year that is not leap, a day past the month, or a time field one past its
    // range.
    const SYSTEMTIME bad[] = {
        Fields(1600, 12, 31, 0, 0, 0, 0), Fields(30828, 1, 1, 0, 0, 0, 0),
        Fields(2023, 13, 1, 0, 0, 0, 0),  Fields(2023, 0, 1, 0, 0, 0, 0),
        Fields(2023, 2, 29, 0, 0, 0, 0),  Fields(2100, 2, 29, 0, 0, 0, 0),
        Fields(2023, 4, 31, 0, 0, 0, 0),  Fields(2023, 1, 0, 0, 0, 0, 0),
        Fields(2023, 1, 1, 24, 0, 0, 0),  Fields(2023, 1, 1, 0, 60, 0, 0),
        Fields(2023, 1, 1, 0, 0, 60, 0),  Fields(2023, 1, 1, 0, 0, 0, 1000),
    };
    for (const SYSTEMTIME &t : bad) {
        // Seeded with 7 so a refused call can be seen to leave the output unwritten.
        FILETIME out = {7, 7};
        SetLastError(0);
        EXPECT_FALSE(SystemTimeToFileTime(&t, &out)) << t.wYear << "-" << t.wMonth << "-" << t.wDay;
        EXPECT_EQ(GetLastError(), DWORD(ERROR_INVALID_PARAMETER));
        EXPECT_EQ(out.dwLowDateTime, 7u);
    }
    SYSTEMTIME good = Fields(2000, 2, 29, 23, 59, 59, 999);
    // The row above gives 2000-02-29 as day 2, yet a wrong day here still converts.
    good.wDayOfWeek = 6; // ignored
    FILETIME out;
    EXPECT_TRUE(SystemTimeToFileTime(&good, &out));
    // The last millisecond of 30827 is accepted, just below the refused 30828-01-01.
    SYSTEMTIME last = Fields(30827, 12, 31, 23, 59, 59, 999);
    EXPECT_TRUE(SystemTimeToFileTime(&last, &out));

    FILETIME huge = FromTicks(1ull << 63);
    SYSTEMTIME fields;
    EXPECT_FALSE(FileTimeToSystemTime(&huge, &fields));
    FILETIME local;
    EXPECT_FALSE(FileTimeToLocalFileTime(&huge, &local));
    EXPECT_FALSE(LocalFileTimeToFileTime(&huge, &local));
}

} // namespace
