// Values and items to doubles, by the same item-type table as the integer
// conversion; types without a number read as 0.0.
#include "runtime/zrruntime.h"
#include "runtime/zrvalues_internal.h"

// Reads the number by item type. Strings are parsed as text, timers go through ZR_FixedToMs, DLL
// items give their first word, memory buffers and pointers give their address, and colours give
// their colour number; any other type gives 0.0.
double ZR_ItemToDouble(zrinstance *instance, zrvalue handle) {
    switch (ZR_GetItemType(handle)) {
    case ZR_TYPE_STRING:
        return ZR_TextToDouble(ZR_ItemData(handle), static_cast<int64_t>(ZR_ItemLength(handle)));
    case ZR_TYPE_TIMER:
        return static_cast<double>(ZR_FixedToMs(static_cast<int64_t>(ZR_TimerValue(handle)), 0));
    case ZR_TYPE_DLL:
        return static_cast<double>(ZR_ItemFirstWord(handle));
    case ZR_TYPE_MEMBUF:
    case ZR_TYPE_POINTER:
        return static_cast<double>(StubMemoryAddress(handle));
    case ZR_TYPE_MEASURE: {
        double d = 0;
        zrvalue copy = handle;
        StubMeasureValue(instance, &copy, &d);
        return d;
    }
    case ZR_TYPE_COLOR:
        return static_cast<double>(ZR_ItemColorNumber(handle));
    default:
        return 0.0;
    }
}

// Integers and floats are converted straight from the value; only a value that is neither is read
// as an item.
double ZR_ValueToDouble(zrinstance *instance, zrvalue value) {
    if (ZR_IsInteger(value))
        return static_cast<double>(static_cast<int64_t>(value));
    if (ZR_IsFloat(value))
        return ZR_NumUnpack64(value);
    return ZR_ItemToDouble(instance, value);
}
