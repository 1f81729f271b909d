// Clock, calendar and timers. zrtime is 32.32 fixed-point seconds since
// 2000-01-01 00:00:00 local time (as it stood when the clock started).
// Included by runtime/zrruntime.h.
#ifndef ZR_RUNTIME_ZRCLOCK_H
#define ZR_RUNTIME_ZRCLOCK_H

#include "runtime/zrvalue.h"
#include <cstdint>

typedef uint64_t zrtime;
struct zrinstance;

// The payload of a TIMER item.
struct zrtimer {
    zrtime start;
    zrtime pausedAt;    // 0 while running
    zrtime accumulated; // time spent paused
    uint8_t running;
    uint8_t flag;
};

void ZR_ClockInit(void);
zrtime ZR_ClockNow(void);
zrtime ZR_TicksToTime(uint64_t ticks);
uint32_t ZR_DateToDays(uint32_t date);
uint32_t ZR_DaysToDate(uint32_t days);
uint32_t ZR_HmsToSeconds(uint32_t time);
uint32_t ZR_SecondsToHms(uint32_t seconds);
uint32_t ZR_DateToday(const zrinstance *instance);
uint32_t ZR_TimeNow(const zrinstance *instance);
int64_t ZR_FixedScale(int64_t v, uint32_t m, uint8_t rounding);
int64_t ZR_FixedToMs(int64_t v, uint8_t rounding);
int64_t ZR_FixedDiv(int64_t v, uint32_t d, uint8_t rounding);
int64_t ZR_MsToTime(int64_t ms, uint8_t rounding);
void ZR_TimerInit(zrtimer *timer, int64_t ms);
void ZR_TimerPause(zrtimer *timer);
void ZR_TimerResume(zrtimer *timer);
zrtime ZR_TimerElapsed(const zrtimer *timer);
bool ZR_IsTimer(zrvalue value);
zrtimer *ZR_TimerData(zrvalue value);
zrtime ZR_TimerValue(zrvalue value);

#endif
