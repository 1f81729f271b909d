// The STRING of a value: items by type, floats through the number
// formatter, integers as decimal text. The caller gets one reference.
#include "runtime/zrruntime.h"

zrvalue ZR_ValueToString(zrinstance *instance, zrvalue value) {
    if (ZR_IsInteger(value))
        return ZR_ItemAddInt(static_cast<int64_t>(value));
    if (ZR_IsFloat(value))
        return ZR_DoubleToString(instance, ZR_NumUnpack64(value));
    return ZR_ItemToString(instance, value);
}

zrvalue ZR_ValueToStringItem(zrinstance *instance, zrvalue *slot) {
    if (!slot)
        return ZR_NULL_HANDLE;
    return ZR_ValueToString(instance, *slot);
}

zrvalue ZR_DoubleToString(zrinstance *instance, double x) {
    return ZR_RefCodeToValue(ZR_DoubleToStringCode(instance, x));
}

zrcodeword ZR_DoubleToStringCode(zrinstance *instance, double x) {
    char text[ZR_NUMBER_TEXT_MAX];
    int64_t length = ZR_FormatNumber(instance, x, text, sizeof text, 14);
    return ZR_StringTextCode(text, length, 0);
}
