// v * m / 2^32 for 32.32 fixed-point values, in sign-magnitude so rounding
// is half away from zero. The magnitude is taken in unsigned arithmetic
// (INT64_MIN included); products beyond 64 bits wrap.
#include "runtime/zrruntime.h"

int64_t ZR_FixedScale(int64_t v, uint32_t m, uint8_t rounding) {
    uint64_t magnitude = v < 0 ? 0 - uint64_t(v) : uint64_t(v);
    // Dropping the low 8 bits first keeps (|v| >> 8) * m within 64 bits for
    // durations of decades.
    uint64_t result = ((magnitude >> 8) * m + (rounding ? 0x800000u : 0u)) >> 24;
    return v < 0 ? int64_t(0 - result) : int64_t(result);
}

// A 32.32 duration in milliseconds.
int64_t ZR_FixedToMs(int64_t v, uint8_t rounding) {
    return ZR_FixedScale(v, 1000, rounding);
}
