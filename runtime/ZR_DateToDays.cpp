// Date numbers (Y * 10000 + M * 100 + D) to day numbers counted from January 1
// of year 0, and times of day (h * 10000 + m * 100 + s) to seconds. Year 0 is
// a leap year. All arithmetic is unsigned 32-bit and wraps.
#include "runtime/zrclock_internal.h"
#include "runtime/zrruntime.h"

const uint32_t ZR_MonthDaysLeap[12] = {31, 29, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
const uint32_t ZR_MonthDaysCommon[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};

// Out-of-range fields are clamped: month to 1..12, day to 1..the month's length.
uint32_t ZR_DateToDays(uint32_t date) {
    uint32_t year = date / 10000;
    const uint32_t *months = ZR_IsLeapYear(year) ? ZR_MonthDaysLeap : ZR_MonthDaysCommon;
    uint32_t month = (date / 100) % 100;
    if (month < 1)
        month = 1;
    if (month > 12)
        month = 12;
    uint32_t day = date % 100;
    if (day == 0)
        day = 1;
    if (day > months[month - 1])
        day = months[month - 1];

    uint32_t leapDays = year == 0 ? 0 : (year + 3) / 4 - (year + 99) / 100 + (year + 399) / 400;
    uint32_t days = year * 365 + leapDays;
    for (uint32_t m = 1; m < month; m++)
        days += months[m - 1];
    return days + day - 1;
}

// Minutes and seconds are taken as they are (6100 is 61 minutes).
uint32_t ZR_HmsToSeconds(uint32_t time) {
    return (time / 10000) * 3600 + ((time / 100) % 100) * 60 + time % 100;
}

// Hours go on past 24.
uint32_t ZR_SecondsToHms(uint32_t seconds) {
    return (seconds / 3600) * 10000 + ((seconds / 60) % 60) * 100 + seconds % 60;
}
