// The clock, the calendar, the fixed-point conversions and timers. Every
// test that reads the clock runs on the layer's fake clock.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <fstream>
#include <limits>
#include <random>
#include <sstream>
#include <string>

#include "platform/testing.h"
#include "runtime/zrclock_internal.h"
#include "runtime/zrruntime.h"

namespace {

// Read before any test runs: the clock state is constant-initialised, so
// this is the flag as the program starts with it.
const uint8_t g_pendingAtStart = ZR_ClockState.pending;

// One second in zrtime: the whole seconds sit in the high 32 bits and the fraction of a second in
// the low 32, so half a second is 0x80000000.
const uint64_t kSecond = uint64_t(1) << 32;
// The fake counter runs at 10^9 ticks per second, so one tick is one nanosecond and Advance takes
// nanoseconds.
const int64_t kTicksPerSecond = 1000000000;

// Builds a SYSTEMTIME from calendar fields, each narrowed to WORD.
SYSTEMTIME Fields(int y, int mo, int d, int h, int mi, int s, int ms) {
    SYSTEMTIME t;
    t.wYear = WORD(y);
    t.wMonth = WORD(mo);
    t.wDayOfWeek = 0; // nothing here reads it
    t.wDay = WORD(d);
    t.wHour = WORD(h);
    t.wMinute = WORD(mi);
    t.wSecond = WORD(s);
    t.wMilliseconds = WORD(ms);
    return t;
}

// ---- An independent calendar: era arithmetic on proleptic Gregorian dates.

int64_t DaysFromCivil(int64_t y, int64_t m, int64_t d) {
    // Counts January and February as months 13 and 14 of the year before, so the leap day falls at
    // the end of the shifted year. For example, 2024-02-29 is worked as year 2023.
    y -= m <= 2;
    // Floor division, so negative years fall in the era below: y = -1 gives (-400) / 400 = -1, not
    // 0.
    int64_t era = (y >= 0 ? y : y - 399) / 400;
    // The year of the era always lies in 0..399.
    int64_t yoe = y - era * 400;
    // Day of the March-based year: March 1 gives (0 + 2) / 5 = 0, and February 1 gives (153 * 11 +
    // 2) / 5 = 337.
    int64_t doy = (153 * (m > 2 ? m - 3 : m + 9) + 2) / 5 + d - 1;
    // 365 days per whole year plus the leap days before this year inside the era.
    int64_t doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    // 146097 days in each 400-year era, counted from 0000-03-01, which comes out as day 0.
    return era * 146097 + doe;
}

// Inverse of DaysFromCivil: splits a day number counted from 0000-03-01 into year, month and day.
void CivilFromDays(int64_t z, int64_t *y, int64_t *m, int64_t *d) {
    // Floor division again, so negative day numbers land in earlier eras.
    int64_t era = (z >= 0 ? z : z - 146096) / 146097;
    int64_t doe = z - era * 146097;
    // Removes the leap days before dividing by 365. For the era's last day, doe = 146096, the
    // value is (146096 - 100 + 4 - 1) / 365 = 399, so that day stays in year 399 and does not roll
    // into year 400.
    int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    // Month index counted from March, 0..11, with the same 153-days-per-5-months slope as
    // DaysFromCivil.
    int64_t mp = (5 * doy + 2) / 153;
    *d = doy - (153 * mp + 2) / 5 + 1;
    *m = mp < 10 ? mp + 3 : mp - 9;
    *y = yoe + era * 400 + (*m <= 2);
}

// DaysFromCivil(0, 1, 1) gives era -1, yoe 399, doy 306, doe 146037, so the result is -60. January
// 1 of year 0 lies 31 + 29 days before March 1.
const int64_t kYearZero = DaysFromCivil(0, 1, 1);

// Day number counted from January 1 of year 0.
int64_t RefDays(int64_t y, int64_t m, int64_t d) {
    // RefDays(0, 1, 1) is 0, and RefDays(2000, 1, 1) is 730485, as the calendar test checks.
    return DaysFromCivil(y, m, d) - kYearZero;
}

// Date number of a day number, in 64 bits.
int64_t RefDate(int64_t days) {
    int64_t y, m, d;
    CivilFromDays(days + kYearZero, &y, &m, &d);
    // Packs the date as yyyymmdd: 2024-03-15 gives 20240315.
    return y * 10000 + m * 100 + d;
}

// Gregorian month lengths: February 2024 has 29 days, 2023 and 2100 have 28, and 2000 has 29.
int64_t RefMonthLength(int64_t y, int64_t m) {
    if (m == 2)
        return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0 ? 29 : 28;
    return m == 4 || m == 6 || m == 9 || m == 11 ? 30 : 31;
}

// ---- Fixed point in 128 bits.

typedef __int128 i128;
typedef unsigned __int128 u128;

// Widened to 128 bits before negating, so INT64_MIN gives +2^63 instead of overflowing.
i128 Magnitude(int64_t v) {
    return v < 0 ? -i128(v) : i128(v);
}

// Exact value where nothing overflows.
int64_t RefScale(int64_t v, uint32_t m, bool rounding) {
    // Drops the low 8 bits of the magnitude, then multiplies; the two shifts (8 then 24) divide by
    // 2^32 in all. For example, 6442450944 (1.5 s) with m = 1000 gives 25165824 * 1000 / 2^24 =
    // 1500.
    i128 x = (Magnitude(v) / 256) * m;
    // Rounding adds half of 2^24 to the magnitude before dividing, so halves round away from zero
    // once the sign is restored.
    i128 q = rounding ? (x + (i128(1) << 23)) / (i128(1) << 24) : x / (i128(1) << 24);
    // The sign is applied after the division, so truncation is toward zero for negative values
    // too.
    return int64_t(v < 0 ? -q : q);
}

// Computes |v| * 2^24 / d, then multiplies by 256, so the result is v * 2^32 / d with the low 8
// bits zero. For example, v = 3 and d = 2 give 25165824 * 256 = 6442450944.
int64_t RefDiv(int64_t v, uint32_t d, bool rounding) {
    i128 q = (Magnitude(v) * (i128(1) << 24) + (rounding ? d / 2 : 0)) / d;
    return int64_t(v < 0 ? -q * 256 : q * 256);
}

// The same computations where every 64-bit step wraps modulo 2^64.
const u128 kMod = u128(1) << 64;

// Reduces the magnitude modulo 2^64 and negates it in unsigned arithmetic. memcpy then reads the
// bits back as a two's-complement int64_t.
int64_t WrapSigned(u128 magnitude, bool negative) {
    uint64_t r = uint64_t(magnitude % kMod);
    if (negative)
        r = 0 - r;
    int64_t out;
    memcpy(&out, &r, sizeof out);
    return out;
}

int64_t WrapScale(int64_t v, uint32_t m, bool rounding) {
    // Each step is reduced modulo 2^64, as a 64-bit unsigned multiply would wrap.
    u128 x = ((u128(Magnitude(v)) >> 8) * m) % kMod;
    // 0x800000 is 2^23, half of the 2^24 divisor that the shift on the next line applies.
    x = (x + (rounding ? 0x800000u : 0u)) % kMod;
    return WrapSigned(x >> 24, v < 0);
}

int64_t WrapDiv(int64_t v, uint32_t d, bool rounding) {
    // For INT64_MIN the magnitude 2^63 shifted by 24 wraps to 0, which is the 0 that
    // Int64MinIsDefined expects from ZR_FixedDiv.
    u128 x = (u128(Magnitude(v)) << 24) % kMod;
    x = (x + (rounding ? d / 2 : 0)) % kMod;
    // The shift by 8 after the division wraps as well.
    return WrapSigned(((x / d) << 8) % kMod, v < 0);
}

// ---------------------------------------------------------------------------

class ClockTest : public ::testing::Test {
  protected:
    // Each test starts with the counter at 1000 s at 10^9 Hz. The local time is 2024-03-15
    // 12:34:56.500, the UTC time is one hour behind, and both have day of week 5.
    void SetUp() override {
        fake_.frequency = kTicksPerSecond;
        fake_.counter = 1000 * kTicksPerSecond;
        fake_.local = Fields(2024, 3, 15, 12, 34, 56, 500);
        fake_.local.wDayOfWeek = 5;
        fake_.utc = Fields(2024, 3, 15, 11, 34, 56, 500);
        fake_.utc.wDayOfWeek = 5;
        PlatformSetFakeClock(&fake_);
        ZR_ClockNow(); // spends the start-up flag if nothing has yet
        // Takes the base again from the fake, so baseCounter equals fake_.counter and baseTime is
        // the local time set just above.
        ZR_ClockInit();
    }
    // Detaches the fake so the platform layer holds no pointer to this fixture's fake_ after the
    // test.
    void TearDown() override { PlatformSetFakeClock(nullptr); }

    void Advance(int64_t nanoseconds) { fake_.counter += nanoseconds; }

    // Milliseconds as every caller reads a timer.
    static int64_t Ms(const zrtimer &timer) {
        // The elapsed zrtime is read as signed, so a timer started at a negative value reads back
        // as negative milliseconds. Rounding 0 truncates toward zero.
        return ZR_FixedToMs(int64_t(ZR_TimerElapsed(&timer)), 0);
    }

    // The fixture owns the fake; SetUp hands its address to the platform layer.
    PlatformFakeClock fake_;
};

TEST(ClockStart, InitialisationIsPendingAtStartUp) {
    // g_pendingAtStart was read during static initialisation, before main or any ZR_ClockNow ran.
    EXPECT_EQ(g_pendingAtStart, 1);
}

TEST_F(ClockTest, BaseTimeIsLocalTimeSince2000) {
    // The expected bases are seconds since 2000 in the high word and the fraction in the low word.
    // For 2024-03-15, 8840 days * 86400 + 45296 s = 763821296 = 0x2D86FCF0, and 500 ms adds
    // 0x80000000. The fraction is ms * 2^32 / 1000 truncated as a whole, so 999 ms gives
    // 0xFFBE76C8 rather than 999 times 0x418937. In the 2136 row, 49710 days * 86400 + 23295 s =
    // 2^32 - 1, so one second later the whole seconds wrap to 0.
    struct Case {
        SYSTEMTIME local;
        uint64_t base;
    } cases[] = {
        {Fields(2024, 3, 15, 12, 34, 56, 500), 0x2D86FCF080000000ull},
        {Fields(2000, 1, 1, 0, 0, 0, 0), 0},
        {Fields(2000, 1, 1, 0, 0, 1, 1), 0x100418937ull}, // 1 ms is 2^32 / 1000 truncated
        {Fields(2010, 7, 4, 23, 59, 59, 250), 0x13C3DCFF40000000ull},
        // The last second the 32 whole-second bits hold, and the next one.
        {Fields(2136, 2, 7, 6, 28, 15, 999), 0xFFFFFFFFFFBE76C8ull},
        {Fields(2136, 2, 7, 6, 28, 16, 0), 0},
    };
    for (const Case &c : cases) {
        fake_.local = c.local;
        ZR_ClockInit();
        EXPECT_EQ(ZR_ClockState.baseTime, c.base) << c.local.wYear << "-" << c.local.wMonth;
        EXPECT_EQ(ZR_ClockState.baseCounter, uint64_t(fake_.counter));
        EXPECT_EQ(ZR_ClockState.frequency, uint32_t(kTicksPerSecond));
        EXPECT_EQ(ZR_ClockNow(), c.base);
    }
    // 2000 begins a 400-year cycle, so year 24 counted from year 0 has the same calendar as 2024.
    // The short date 240315 therefore yields the 8840 days used for the first row.
    EXPECT_EQ(ZR_DateToDays(240315), 8840u);
}

TEST_F(ClockTest, ReadsAdvanceByTheCounter) {
    zrtime start = ZR_ClockNow();
    EXPECT_EQ(start, 0x2D86FCF080000000ull);
    Advance(kTicksPerSecond);
    zrtime later = ZR_ClockNow();
    EXPECT_EQ(later - start, 4294967296ull);
    Advance(kTicksPerSecond / 2);
    EXPECT_EQ(ZR_ClockNow() - later, kSecond / 2);
    Advance(1);
    EXPECT_EQ(ZR_ClockNow() - later, kSecond / 2 + 4); // 2^32 / 10^9 truncated
    // The wall clock is only read at initialisation.
    fake_.local = Fields(2030, 1, 1, 0, 0, 0, 0);
    EXPECT_EQ(ZR_ClockNow() - start, kSecond + kSecond / 2 + 4);
}

// With the pending flag set, the next read takes the wall clock and the counter again, then clears
// the flag.
TEST_F(ClockTest, PendingFlagInitialisesOnceMore) {
    ZR_ClockState.pending = 1; // as at start-up, after main's ZR_ClockInit
    fake_.local = Fields(2024, 3, 15, 12, 34, 57, 0);
    Advance(5 * kTicksPerSecond);
    zrtime first = ZR_ClockNow();
    // 12:34:57 is 45297 s into day 8840; the base has no fraction because the new local time has 0
    // ms.
    uint64_t base = uint64_t(8840u * 86400u + 45297u) << 32;
    EXPECT_EQ(first, base);
    EXPECT_EQ(ZR_ClockState.pending, 0);
    EXPECT_EQ(ZR_ClockState.baseCounter, uint64_t(fake_.counter));

    // The flag is spent, so a new wall clock is ignored and only the counter moves the time on.
    fake_.local = Fields(2025, 1, 1, 0, 0, 0, 0);
    Advance(kTicksPerSecond);
    EXPECT_EQ(ZR_ClockNow(), base + kSecond);
}

// A counter below baseCounter makes the read take the base again from the current local time and
// counter.
TEST_F(ClockTest, CounterBelowTheBaseInitialisesAgain) {
    int64_t baseCounter = fake_.counter;
    fake_.local = Fields(2024, 3, 16, 0, 0, 0, 0);
    // Equal to the base is not below it.
    EXPECT_EQ(ZR_ClockNow(), 0x2D86FCF080000000ull);

    fake_.counter = baseCounter - 1;
    // Day 8841 at midnight is 2024-03-16 00:00:00.
    uint64_t base = uint64_t(8841u * 86400u) << 32;
    EXPECT_EQ(ZR_ClockNow(), base);
    EXPECT_EQ(ZR_ClockState.baseCounter, uint64_t(baseCounter - 1));
    Advance(kTicksPerSecond);
    EXPECT_EQ(ZR_ClockNow(), base + kSecond);

    // A counter reset to zero.
    fake_.counter = 0;
    fake_.local = Fields(2024, 3, 17, 0, 0, 0, 0);
    // Day 8842 at midnight is 2024-03-17.
    EXPECT_EQ(ZR_ClockNow(), uint64_t(8842u * 86400u) << 32);
}

// Before 2000 the base is meaningless, but differences still hold.
TEST_F(ClockTest, DifferencesHoldOutsideTheRange) {
    fake_.local = Fields(1999, 12, 31, 23, 59, 59, 0);
    ZR_ClockInit();
    zrtime a = ZR_ClockNow();
    Advance(3 * kTicksPerSecond);
    EXPECT_EQ(ZR_ClockNow() - a, 3 * kSecond);
}

// Compares ZR_TicksToTime with (ticks << 32) / frequency computed in 128 bits and reduced modulo
// 2^64. Frequencies 1 and 3 make quotients that overflow 64 bits and so test the wrap.
TEST_F(ClockTest, TicksToTimeMatchesExactDivision) {
    std::mt19937_64 random(1855);
    const int64_t frequencies[] = {kTicksPerSecond, 1, 3, 3579545, 10000000, 0xFFFFFFFF};
    for (int64_t frequency : frequencies) {
        fake_.frequency = frequency;
        ZR_ClockInit();
        for (int i = 0; i < 2000; i++) {
            // Shifting by a random 0..63 bits spreads the tick counts over every bit width.
            uint64_t ticks = random() >> (random() % 64);
            u128 exact = (u128(ticks) << 32) / u128(frequency);
            ASSERT_EQ(ZR_TicksToTime(ticks), uint64_t(exact % kMod))
                << ticks << " ticks at " << frequency;
        }
    }
    fake_.frequency = kTicksPerSecond;
    ZR_ClockInit();
    // 10^18 ticks at 10^9 Hz is 10^9 seconds. The intermediate (10^18 << 32) needs more than 64
    // bits, but the result fits.
    EXPECT_EQ(ZR_TicksToTime(1000000000000000000ull), 1000000000ull << 32);

    // Only the low 32 bits of the frequency count.
    fake_.frequency = (int64_t(1) << 32) + kTicksPerSecond;
    ZR_ClockInit();
    EXPECT_EQ(ZR_ClockState.frequency, uint32_t(kTicksPerSecond));
    EXPECT_EQ(ZR_TicksToTime(uint64_t(kTicksPerSecond)), kSecond);

    // No frequency: no time passes.
    for (int64_t frequency : {int64_t(0), int64_t(1) << 32}) {
        fake_.frequency = frequency;
        ZR_ClockInit();
        EXPECT_EQ(ZR_TicksToTime(12345), 0u);
        zrtime base = ZR_ClockNow();
        Advance(kTicksPerSecond);
        EXPECT_EQ(ZR_ClockNow(), base);
    }
}

// ---- Calendar --------------------------------------------------------------

TEST(Calendar, DateToDaysRows) {
    struct Case {
        uint32_t date, days;
    } cases[] = {
        {0, 0},      // month and day raised to 1
        {1231, 365}, // year 0 is a leap year
        {10101, 366},
        {230, 59}, // February 30 of year 0 is February 29
        {229, 59},
        {301, 60},
        {240315, 8840},     // years from 2000
        {20240315, 739325}, // full years
        {1360207, 49710},   // the clock's last whole day
        {1000101, 36525},
        {1001231, 36889}, // 2100 is not a leap year
        {4000101, 146097},
    };
    // The 0 row shows that a date of 0 is read as 0000-01-01.
    for (const Case &c : cases)
        EXPECT_EQ(ZR_DateToDays(c.date), c.days) << c.date;
}

// Out-of-range months go to 1 or 12 and out-of-range days to 1 or the month's length, as each row
// compares against its clamped date.
TEST(Calendar, DateToDaysClampsMonthAndDay) {
    struct Case {
        uint32_t given, same;
    } cases[] = {
        {240230, 240229},                     // 2024 is a leap year
        {230229, 230228},                     // 2023 is not
        {1000229, 1000228},                   // nor is 2100
        {240431, 240430},   {240000, 240101}, // month 0, day 0
        {241300, 241201},                     // month 13
        {249999, 241231},                     // month 99, day 99
        {249900, 241201},
    };
    for (const Case &c : cases)
        EXPECT_EQ(ZR_DateToDays(c.given), ZR_DateToDays(c.same)) << c.given;
}

TEST(Calendar, DaysToDateRows) {
    struct Case {
        uint32_t days, date;
    } cases[] =
        {
            {0, 101},         {59, 229},          {365, 1231},       {366, 10101},
            {8840, 240315},   {739325, 20240315}, {49710, 1360207},  {36524, 991231},
            {36525, 1000101}, // first day of a 1,460-day block
            {36583, 1000228}, {36584, 1000301},   {146096, 3991231}, {146097, 4000101},
        };
    for (const Case &c : cases)
        EXPECT_EQ(ZR_DaysToDate(c.days), c.date) << c.days;
}

// Rows generated once with Python's datetime (tests/fixtures/calendar_days.py), in
// both numberings.
TEST(Calendar, AgreesWithPythonDatetime) {
    // Each data line holds a numbering name, a date and a day count; empty lines and lines
    // starting with '#' are skipped.
    std::ifstream in(std::string(ZR_TEST_FIXTURES) + "/calendar_days.txt");
    ASSERT_TRUE(in.good());
    std::string line;
    int rows = 0, full = 0, from2000 = 0;
    while (std::getline(in, line)) {
        if (line.empty() || line[0] == '#')
            continue;
        std::istringstream fields(line);
        std::string numbering;
        uint32_t date = 0, days = 0;
        // Every data line must parse into all three fields, or the test stops at that line.
        ASSERT_TRUE(static_cast<bool>(fields >> numbering >> date >> days)) << line;
        EXPECT_EQ(ZR_DateToDays(date), days) << line;
        EXPECT_EQ(ZR_DaysToDate(days), date) << line;
        rows++;
        full += numbering == "full";
        from2000 += numbering == "from2000";
    }
    // Every row must name one of the two numberings. The minimum counts make the test fail on an
    // empty or cut-short fixture instead of passing vacuously.
    EXPECT_EQ(rows, full + from2000);
    EXPECT_GT(full, 200);
    EXPECT_GT(from2000, 100);
}

// Every day of years 0 to 9999 both ways. This holds 2000-01-01..2400-12-31
// in either numbering: full years 2000..2400, and years 0..400 counted from
// 2000.
TEST(Calendar, EveryDayAgreesWithCivilArithmetic) {
    // Day number of 9999-12-31 counted from year 0.
    const int64_t last = RefDays(9999, 12, 31);
    int failures = 0;
    int64_t previousDate = -1;
    // Stops after ten failures so one systematic error does not flood the output.
    for (int64_t n = 0; n <= last && failures < 10; n++) {
        int64_t date = RefDate(n);
        uint32_t gotDate = ZR_DaysToDate(uint32_t(n));
        uint32_t gotDays = ZR_DateToDays(uint32_t(date));
        // date <= previousDate also demands that dates rise strictly from day to day.
        if (gotDate != date || gotDays != n || date <= previousDate) {
            ADD_FAILURE() << "day " << n << ": expected " << date << ", got " << gotDate
                          << " and back " << gotDays;
            failures++;
        }
        previousDate = date;
    }
    EXPECT_EQ(RefDate(last), 99991231);
    EXPECT_EQ(RefDays(2000, 1, 1), 730485);
    EXPECT_EQ(RefDays(2400, 12, 31), 876947);
}

// Beyond five-digit years the arithmetic wraps in 32 bits; it stays the
// calendar's up to the multiplication by 10000.
TEST(Calendar, HugeNumbersWrap) {
    std::mt19937 random(1987);
    for (int i = 0; i < 100000; i++) {
        // The first two iterations pin UINT32_MAX and UINT32_MAX - 1.
        uint32_t n = i < 2 ? UINT32_MAX - uint32_t(i) : uint32_t(random());
        // Expects the exact date number reduced modulo 2^32.
        ASSERT_EQ(ZR_DaysToDate(n), uint32_t(uint64_t(RefDate(n)) % (uint64_t(1) << 32))) << n;

        uint32_t date = i < 2 ? UINT32_MAX - uint32_t(i) : uint32_t(random());
        // The reference applies the same clamping as DateToDaysClampsMonthAndDay before counting
        // days.
        int64_t y = date / 10000, m = (date / 100) % 100, d = date % 100;
        m = m < 1 ? 1 : m > 12 ? 12 : m;
        d = d < 1 ? 1 : d > RefMonthLength(y, m) ? RefMonthLength(y, m) : d;
        // Huge dates still compare against the exact day count cast to 32 bits.
        ASSERT_EQ(ZR_DateToDays(date), uint32_t(RefDays(y, m, d))) << date;
    }
}

// Times are HHMMSS numbers: 123456 is 12:34:56, or 45296 s. Minutes and hours beyond their ranges
// are still counted, so 6100 is 3660 s.
TEST(Calendar, TimeOfDay) {
    struct Case {
        uint32_t time, seconds;
    };
    const Case toSeconds[] = {
        {0, 0},          {6100, 3660}, // 61 minutes
        {123456, 45296}, {235959, 86399}, {995, 635}, {250101, 90061},
    };
    const Case toTime[] = {
        {0, 0},          {250101, 90061}, // 25 hours
        {123456, 45296}, {235959, 86399},
        {100, 60},       {3340528223u, 4294967295u}, // 1193046 hours wrap in 32 bits
    };
    for (const Case &c : toSeconds)
        EXPECT_EQ(ZR_HmsToSeconds(c.time), c.seconds) << c.time;
    for (const Case &c : toTime)
        EXPECT_EQ(ZR_SecondsToHms(c.seconds), c.time) << c.seconds;
    // Round trip for every second up to 200000, beyond one day, where hours pass 23.
    for (uint32_t s = 0; s < 200000; s++)
        ASSERT_EQ(ZR_HmsToSeconds(ZR_SecondsToHms(s)), s);
}

// A null instance or a zero utc field gives local time. Any nonzero utc field gives UTC, even one
// whose only set bit lies above the low 32 bits.
TEST_F(ClockTest, TodayAndTimeFollowTheUtcFlag) {
    fake_.local = Fields(2024, 3, 15, 0, 30, 5, 0);
    fake_.utc = Fields(2024, 3, 14, 23, 30, 5, 0);
    zrinstance localInstance = {};
    zrinstance utcInstance = {};
    utcInstance.utc = 1;
    zrinstance highBits = {};
    highBits.utc = uint64_t(1) << 40;
    struct Case {
        const zrinstance *instance;
        uint32_t date, time;
    } cases[] = {
        {nullptr, 20240315, 3005},
        {&localInstance, 20240315, 3005},
        {&utcInstance, 20240314, 233005},
        {&highBits, 20240314, 233005},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(ZR_DateToday(c.instance), c.date);
        EXPECT_EQ(ZR_TimeNow(c.instance), c.time);
    }
}

// ---- Fixed point -----------------------------------------------------------

TEST(FixedPoint, Rows) {
    // 1 ms is worked like ZR_FixedDiv(1, 1000): 2^24 / 1000 truncates to 16777, and 16777 * 256 =
    // 4294912. With rounding, adding 500 still gives 16777, so the next line is the same.
    EXPECT_EQ(ZR_MsToTime(1, 0), 4294912);
    EXPECT_EQ(ZR_MsToTime(1, 1), 4294912);
    EXPECT_EQ(ZR_MsToTime(-1, 0), -4294912);
    // (4294912 >> 8) * 1000 = 16777000, which is below 2^24 and truncates to 0. With rounding,
    // adding 2^23 lifts it to 1.
    EXPECT_EQ(ZR_FixedToMs(4294912, 0), 0);
    EXPECT_EQ(ZR_FixedToMs(4294912, 1), 1);
    EXPECT_EQ(ZR_FixedToMs(-4294912, 1), -1); // half away from zero
    EXPECT_EQ(ZR_FixedToMs(6442450944, 0), 1500);
    EXPECT_EQ(ZR_FixedToMs(-6442450944, 0), -1500);
    EXPECT_EQ(ZR_MsToTime(5000, 0), 21474836480);
    EXPECT_EQ(ZR_MsToTime(1500, 0), 6442450944);
    EXPECT_EQ(ZR_FixedToMs(ZR_MsToTime(5000, 0), 0), 5000);
    // 255 >> 8 is 0, so no multiplier can bring the value back.
    EXPECT_EQ(ZR_FixedScale(255, 0xFFFFFFFF, 1), 0); // the low 8 bits are dropped
    EXPECT_EQ(ZR_FixedDiv(3, 2, 0), 6442450944);
    EXPECT_EQ(ZR_FixedDiv(123456789, 0, 1), 0); // no divisor: 0
}

TEST(FixedPoint, Int64MinIsDefined) {
    const int64_t min = std::numeric_limits<int64_t>::min();
    // 2^63 >> 8 = 2^55, times 1, shifted right by 24 gives 2^31, negated.
    EXPECT_EQ(ZR_FixedScale(min, 1, 0), -(int64_t(1) << 31));
    EXPECT_EQ(ZR_FixedScale(min, 1, 1), -(int64_t(1) << 31));
    EXPECT_EQ(ZR_FixedToMs(min, 0), -1047972020224); // 2^55 * 1000 wraps
    EXPECT_EQ(ZR_FixedDiv(min, 1000, 0), 0);         // 2^63 << 24 wraps to 0
    EXPECT_EQ(ZR_MsToTime(min, 1), 0);
    // With m = 0, only the rounding 2^23 is left, and it shifts out to 0.
    EXPECT_EQ(ZR_FixedScale(min, 0, 1), 0);
}

// Magnitudes of every size, both signs, against 128-bit arithmetic.
TEST(FixedPoint, ScaleMatchesExactArithmetic) {
    std::mt19937_64 random(1987);
    for (int i = 0; i < 200000; i++) {
        // Every seventh multiplier is 1000, the millisecond factor; the rest cover every width up
        // to 32 bits.
        uint32_t m = i % 7 == 0 ? 1000u : uint32_t(random() >> (random() % 33));
        bool rounding = random() & 1;
        int64_t v = int64_t(random() >> (random() % 64));
        if (random() & 1)
            v = -v;
        if (i % 1000 == 0)
            v = std::numeric_limits<int64_t>::min();
        // The exact model is checked only when the product plus rounding stays below 2^64; the
        // wrapping model is checked on every input.
        u128 product = (u128(Magnitude(v)) >> 8) * m + 0x800000u;
        if (product < kMod) {
            ASSERT_EQ(ZR_FixedScale(v, m, rounding), RefScale(v, m, rounding))
                << v << " * " << m << " rounding " << rounding;
        }
        ASSERT_EQ(ZR_FixedScale(v, m, rounding), WrapScale(v, m, rounding))
            << v << " * " << m << " rounding " << rounding;
    }
}

TEST(FixedPoint, DivMatchesExactArithmetic) {
    std::mt19937_64 random(1855);
    for (int i = 0; i < 200000; i++) {
        // A zero divisor is replaced because both references divide by d.
        uint32_t d = i % 7 == 0 ? 1000u : uint32_t(random() >> (random() % 33));
        if (d == 0)
            d = 1;
        bool rounding = random() & 1;
        int64_t v = int64_t(random() >> (random() % 64));
        if (random() & 1)
            v = -v;
        if (i % 1000 == 0)
            v = std::numeric_limits<int64_t>::min();
        int64_t got = ZR_FixedDiv(v, d, rounding);
        // Below 2^40 the product |v| * 2^24 stays under 2^64, so the first step cannot wrap.
        if (Magnitude(v) < (i128(1) << 40)) {
            ASSERT_EQ(got, RefDiv(v, d, rounding)) << v << " / " << d << " rounding " << rounding;
            // The low 8 bits of every quotient are zero.
            ASSERT_EQ(got % 256, 0);
        }
        ASSERT_EQ(got, WrapDiv(v, d, rounding)) << v << " / " << d << " rounding " << rounding;
    }
}

// ---- Timers ----------------------------------------------------------------

TEST_F(ClockTest, TimerStartsAtItsValue) {
    struct Case {
        int64_t ms;
        int64_t atOnce, after2500;
    } cases[] = {
        {5000, 5000, 7500},  {0, 0, 2500}, {1500, 1500, 4000},
        {-2000, -2000, 500}, {1, 0, 2500}, // 1 ms is a little under a millisecond of time
    };
    for (const Case &c : cases) {
        zrtimer timer;
        // Fills the timer with 0xAB so each checked field must be set by ZR_TimerInit.
        memset(&timer, 0xAB, sizeof timer);
        zrtime now = ZR_ClockNow();
        ZR_TimerInit(&timer, c.ms);
        // The start is moved back by the value, so the elapsed time begins at it. For -2000 ms the
        // start lies ahead of now, and 2.5 s later the timer reads 500.
        EXPECT_EQ(timer.start, now - uint64_t(ZR_MsToTime(c.ms, 0)));
        EXPECT_EQ(timer.pausedAt, 0u);
        EXPECT_EQ(timer.accumulated, 0u);
        EXPECT_EQ(timer.running, 1);
        EXPECT_EQ(timer.flag, 1);
        EXPECT_EQ(Ms(timer), c.atOnce) << c.ms;
        // 2500 ms in nanosecond ticks.
        Advance(int64_t(2500) * 1000000);
        EXPECT_EQ(Ms(timer), c.after2500) << c.ms;
    }
}

// 5000 ms plus 2 s running gives 7000, which holds through the 10 s pause.
TEST_F(ClockTest, PausedTimerStandsStill) {
    zrtimer timer;
    ZR_TimerInit(&timer, 5000);
    Advance(2 * kTicksPerSecond);
    ZR_TimerPause(&timer);
    EXPECT_EQ(timer.running, 0);
    EXPECT_EQ(timer.pausedAt, ZR_ClockNow());
    Advance(10 * kTicksPerSecond);
    EXPECT_EQ(Ms(timer), 7000);
    ZR_TimerResume(&timer);
    EXPECT_EQ(timer.running, 1);
    EXPECT_EQ(timer.pausedAt, 0u);
    // Resume adds the whole paused span to accumulated, and Ms subtracts it.
    EXPECT_EQ(timer.accumulated, 10 * kSecond);
    EXPECT_EQ(Ms(timer), 7000);
    Advance(3 * kTicksPerSecond);
    EXPECT_EQ(Ms(timer), 10000);

    // A second pause adds to the first.
    ZR_TimerPause(&timer);
    Advance(kTicksPerSecond / 2);
    ZR_TimerResume(&timer);
    EXPECT_EQ(timer.accumulated, 10 * kSecond + kSecond / 2);
    Advance(kTicksPerSecond);
    EXPECT_EQ(Ms(timer), 11000);
}

// Resume on a running timer and Pause on a paused one leave every byte unchanged. pausedAt stays
// at the first pause, so the timer reads 500 + 1000 = 1500.
TEST_F(ClockTest, PauseWhenPausedAndResumeWhenRunningChangeNothing) {
    zrtimer timer;
    ZR_TimerInit(&timer, 500);
    Advance(kTicksPerSecond);
    zrtimer before = timer;
    ZR_TimerResume(&timer);
    EXPECT_EQ(memcmp(&timer, &before, sizeof timer), 0);

    ZR_TimerPause(&timer);
    before = timer;
    Advance(kTicksPerSecond);
    ZR_TimerPause(&timer);
    EXPECT_EQ(memcmp(&timer, &before, sizeof timer), 0);
    EXPECT_EQ(Ms(timer), 1500);
}

// Every timer call accepts nullptr, and the elapsed time of nullptr is 0.
TEST_F(ClockTest, NullTimer) {
    EXPECT_EQ(ZR_TimerElapsed(nullptr), 0u);
    ZR_TimerInit(nullptr, 5000);
    ZR_TimerPause(nullptr);
    ZR_TimerResume(nullptr);
    EXPECT_EQ(ZR_TimerElapsed(nullptr), 0u);
}

} // namespace
