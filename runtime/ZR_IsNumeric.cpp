// Number-likeness of values: integers, MEMBUF items and integer or hex
// STRINGs are numeric; floats and fraction STRINGs are float-like.
#include "runtime/zrruntime.h"

bool ZR_IsNumeric(zrvalue value) {
    if (ZR_IsInteger(value))
        return true;
    switch (ZR_GetItemType(value)) {
    case ZR_TYPE_MEMBUF:
        return true;
    case ZR_TYPE_STRING:
        return ZR_IsNumberText(value, 1, 0);
    default:
        return false;
    }
}

bool ZR_IsFloatLike(zrvalue value) {
    if (ZR_IsFloat(value))
        return true;
    return ZR_GetItemType(value) == ZR_TYPE_STRING && ZR_IsNumberText(value, 0, 1);
}

bool ZR_IsNumberText(zrvalue handle, uint8_t allowIntegerOrHex, uint8_t allowFraction) {
    const char *text = ZR_ItemData(handle);
    return text && ZR_IsNumberBytes(text, allowIntegerOrHex, allowFraction);
}

bool ZR_CodeIsNumberText(zrcodeword code, uint8_t allowIntegerOrHex, uint8_t allowFraction) {
    return ZR_IsNumberText(ZR_RefCodeToValue(code), allowIntegerOrHex, allowFraction);
}
