// Clock internals shared between the clock sources and their tests.
#ifndef ZR_RUNTIME_ZRCLOCK_INTERNAL_H
#define ZR_RUNTIME_ZRCLOCK_INTERNAL_H

#include <cstdint>

#include "runtime/zrclock.h"

// Process-wide, unguarded: the library runs its clock from one thread.
struct zrclockstate {
    uint32_t frequency;   // low 32 bits of the counter frequency
    uint64_t baseCounter; // counter at the last initialisation
    zrtime baseTime;      // local time at the last initialisation
    uint8_t pending;      // 1 at start-up: the first ZR_ClockNow initialises again
};
extern zrclockstate ZR_ClockState;

// Month lengths, January first.
extern const uint32_t ZR_MonthDaysLeap[12];
extern const uint32_t ZR_MonthDaysCommon[12];

inline bool ZR_IsLeapYear(uint32_t year) {
    return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
}

#endif
