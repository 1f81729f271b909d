// Day number to date number: the inverse of ZR_DateToDays.
#include "runtime/zrclock_internal.h"
#include "runtime/zrruntime.h"

namespace {

const uint32_t kCycleDays = 146097;       // 400 years
const uint32_t kFirstCenturyDays = 36525; // starts with a leap year (divisible by 400)
const uint32_t kCenturyDays = 36524;
const uint32_t kBlockDays = 1461; // four years, one of them leap

} // namespace

uint32_t ZR_DaysToDate(uint32_t days) {
    uint32_t year = 400 * (days / kCycleDays);
    uint32_t rest = days % kCycleDays;

    uint32_t century = 0;
    while (century < 3 && rest >= (century == 0 ? kFirstCenturyDays : kCenturyDays)) {
        rest -= century == 0 ? kFirstCenturyDays : kCenturyDays;
        year += 100;
        century++;
    }

    // A later century opens with a year divisible by 100 but not by 400, so
    // its first block lacks the leap day.
    for (uint32_t block = 0; block < 24; block++) {
        uint32_t length = block == 0 && century > 0 ? kBlockDays - 1 : kBlockDays;
        if (rest < length)
            break;
        rest -= length;
        year += 4;
    }

    for (;;) {
        uint32_t length = ZR_IsLeapYear(year) ? 366 : 365;
        if (rest < length)
            break;
        rest -= length;
        year++;
    }

    const uint32_t *months = ZR_IsLeapYear(year) ? ZR_MonthDaysLeap : ZR_MonthDaysCommon;
    uint32_t day = rest + 1;
    uint32_t month = 1;
    while (month < 12 && day > months[month - 1]) {
        day -= months[month - 1];
        month++;
    }
    return year * 10000 + month * 100 + day;
}
