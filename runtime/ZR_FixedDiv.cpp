// v * 2^32 / d in sign-magnitude, at 2^-24 resolution: (|v| << 24) / d, then
// shifted up by 8. |v| of 2^40 and more wraps.
#include "runtime/zrruntime.h"

int64_t ZR_FixedDiv(int64_t v, uint32_t d, uint8_t rounding) {
    if (d == 0)
        return 0;
    uint64_t magnitude = v < 0 ? 0 - uint64_t(v) : uint64_t(v);
    uint64_t quotient = ((magnitude << 24) + (rounding ? d / 2 : 0u)) / d;
    uint64_t result = quotient << 8;
    return v < 0 ? int64_t(0 - result) : int64_t(result);
}

// Milliseconds as a 32.32 duration; 1 ms is 4,294,912 units, not 4,294,967,
// for the 2^-24 resolution.
int64_t ZR_MsToTime(int64_t ms, uint8_t rounding) {
    return ZR_FixedDiv(ms, 1000, rounding);
}
