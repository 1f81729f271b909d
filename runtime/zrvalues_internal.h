// Helpers shared by the value conversions and value text, and by their
// tests.
#ifndef ZR_RUNTIME_ZRVALUES_INTERNAL_H
#define ZR_RUNTIME_ZRVALUES_INTERNAL_H

#include <cstdint>

#include "runtime/zrruntime.h"
#include "runtime/zrstore_internal.h"

// Truncation toward zero; INT64_MIN outside the i64 range and for NaN.
int64_t ZR_TruncateToInt64(double x);
// The first u64 of an item's data (a DLL's module handle); 0 when shorter.
uint64_t ZR_ItemFirstWord(zrvalue handle);
// The packed number of a COLOR item; 0 for anything else.
uint32_t ZR_ItemColorNumber(zrvalue handle);
// A new unique item of size zero bytes (+1); the null handle without memory.
zrvalue ZR_ItemNewZero(uint64_t size, uint32_t type);
// A handle of item number 0, whatever its kind bits.
inline bool ZR_IsNullHandleKind(zrvalue value) {
    return (value >> 62) == 1 && ZR_HandleNumber(value) == 0;
}

#endif
