// Stopwatches (the payload of TIMER items). Each call reads the clock once;
// a timer's value excludes the time it spent paused.
#include "runtime/zrruntime.h"

void ZR_TimerInit(zrtimer *timer, int64_t ms) {
    if (!timer)
        return;
    zrtime now = ZR_ClockNow();
    timer->start = now - uint64_t(ZR_MsToTime(ms, 0));
    timer->pausedAt = 0;
    timer->accumulated = 0;
    timer->running = 1;
    timer->flag = 1;
}

void ZR_TimerPause(zrtimer *timer) {
    if (!timer || !timer->running)
        return;
    timer->pausedAt = ZR_ClockNow();
    timer->running = 0;
}

void ZR_TimerResume(zrtimer *timer) {
    if (!timer || timer->running)
        return;
    timer->accumulated += ZR_ClockNow() - timer->pausedAt;
    timer->pausedAt = 0;
    timer->running = 1;
}

zrtime ZR_TimerElapsed(const zrtimer *timer) {
    if (!timer)
        return 0;
    zrtime end = timer->running ? ZR_ClockNow() : timer->pausedAt;
    return end - timer->start - timer->accumulated;
}
