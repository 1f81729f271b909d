// Today's date and the time of day from the wall clock, in UTC when the
// instance asks for it, else local time.
#include "platform/win32.h"
#include "runtime/zrruntime.h"

namespace {

SYSTEMTIME WallClock(const zrinstance *instance) {
    SYSTEMTIME now;
    if (instance && instance->utc)
        GetSystemTime(&now);
    else
        GetLocalTime(&now);
    return now;
}

} // namespace

// Full years: 20240315 for 15 March 2024.
uint32_t ZR_DateToday(const zrinstance *instance) {
    SYSTEMTIME now = WallClock(instance);
    return uint32_t(now.wYear) * 10000u + uint32_t(now.wMonth) * 100u + now.wDay;
}

uint32_t ZR_TimeNow(const zrinstance *instance) {
    SYSTEMTIME now = WallClock(instance);
    return uint32_t(now.wHour) * 10000u + uint32_t(now.wMinute) * 100u + now.wSecond;
}
