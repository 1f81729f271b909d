/*
 * Larger and smaller of two int32 values; a tie returns the shared value.
 */
#include "runtime/zrruntime.h"

int32_t ZR_MaxInt(int32_t a, int32_t b) {
    return a > b ? a : b;
}

int32_t ZR_MinInt(int32_t a, int32_t b) {
    return a < b ? a : b;
}
