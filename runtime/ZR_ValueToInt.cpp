// Values to integers. Integers are the word itself, floats truncate toward
// zero, and item handles convert by item type.
#include <cstring>

#include "runtime/zrruntime.h"
#include "runtime/zrvalues_internal.h"

// A double truncated toward zero; anything outside the i64 range (tested in
// double, so the conversion is never out of range) is INT64_MIN, as the
// hardware conversion answers there.
int64_t ZR_TruncateToInt64(double x) {
    if (!(x >= -9223372036854775808.0 && x < 9223372036854775808.0))
        return INT64_MIN;
    return static_cast<int64_t>(x);
}

// The first u64 of a record, 0 when the item is too short to hold one.
uint64_t ZR_ItemFirstWord(zrvalue handle) {
    const char *data = ZR_ItemData(handle);
    if (!data || ZR_ItemLength(handle) < sizeof(uint64_t))
        return 0;
    uint64_t word;
    memcpy(&word, data, sizeof word);
    return word;
}

int64_t ZR_ValueToInt(zrinstance *instance, zrvalue value) {
    if (ZR_IsInteger(value))
        return static_cast<int64_t>(value);
    if (ZR_IsFloat(value))
        return ZR_TruncateToInt64(ZR_NumUnpack64(value));
    switch (ZR_GetItemType(value)) {
    case ZR_TYPE_STRING:
        return ZR_TextToInt(ZR_ItemData(value), static_cast<uint32_t>(ZR_ItemLength(value)));
    case ZR_TYPE_TIMER:
        return ZR_FixedToMs(static_cast<int64_t>(ZR_TimerValue(value)), 0);
    case ZR_TYPE_DLL:
        return static_cast<int64_t>(ZR_ItemFirstWord(value));
    case ZR_TYPE_MEMBUF:
    case ZR_TYPE_POINTER:
        return static_cast<int64_t>(StubMemoryAddress(value));
    case ZR_TYPE_MEASURE: {
        double d = 0;
        zrvalue copy = value;
        StubMeasureValue(instance, &copy, &d);
        return ZR_TruncateToInt64(d);
    }
    case ZR_TYPE_COLOR:
        return ZR_ItemColorNumber(value);
    default:
        return static_cast<int64_t>(reinterpret_cast<uintptr_t>(ZR_ItemData(value)));
    }
}

int64_t ZR_ValueToInt64(zrinstance *instance, zrvalue value) {
    return ZR_ValueToInt(instance, value);
}

int32_t ZR_ValueToInt32(zrinstance *instance, zrvalue value) {
    return static_cast<int32_t>(static_cast<uint32_t>(ZR_ValueToInt(instance, value)));
}

int32_t ZR_ValueToInt32NoInstance(zrvalue value) {
    return ZR_ValueToInt32(nullptr, value);
}

uint32_t ZR_ItemColorNumber(zrvalue handle) {
    const zrcolor *record = ZR_ColorData(handle);
    return record ? ZR_ColorToNumber(record) : 0;
}
