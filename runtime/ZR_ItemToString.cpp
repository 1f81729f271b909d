// The STRING of an item, by type (+1 reference). Types without a text of
// their own show the address of their data.
#include <cstring>

#include "runtime/zrruntime.h"
#include "runtime/zrvalues_internal.h"

namespace {

// Formats into a 1024-byte stack buffer, passing its size as the bound, then makes a text item
// from the length the formatter returned.
zrvalue FormattedText(zrinstance *instance, zrvalue handle) {
    char text[1024];
    int64_t length = ZR_ValueFormat(instance, text, handle, sizeof text);
    return ZR_ItemAddText(text, length, 0);
}

// One byte per UTF-16 unit, its low 8 bits.
zrvalue NarrowedText(zrvalue handle) {
    char *data = ZR_ItemData(handle);
    uint64_t size = ZR_ItemLength(handle);
    uint64_t n = 0;
    // The stored unit count is clamped to the units the bytes after the header can hold: with 10
    // bytes after it, room is 5, so a count of 8 yields 5 characters. An item shorter than the
    // header gives an empty string.
    if (size >= sizeof(zrbstring)) {
        n = reinterpret_cast<zrbstring *>(data)->length;
        uint64_t room = (size - sizeof(zrbstring)) / 2;
        if (n > room)
            n = room;
    }
    zrvalue text = ZR_StringNew(n);
    char *out = ZR_ItemData(text);
    // A new string without data is returned as it is, with nothing copied.
    if (!out)
        return text;
    const uint16_t *units = ZR_BStringUnits(reinterpret_cast<zrbstring *>(data));
    for (uint64_t i = 0; i < n; i++) {
        uint16_t unit;
        // Each unit is copied out with memcpy rather than read through the pointer, so no 2-byte
        // alignment is assumed.
        memcpy(&unit, units + i, sizeof unit);
        out[i] = static_cast<char>(unit & 0xFF);
    }
    return text;
}

} // namespace

zrvalue ZR_ItemToString(zrinstance *instance, zrvalue handle) {
    if (ZR_IsNullHandleKind(handle))
        return ZR_NULL_HANDLE;
    switch (ZR_GetItemType(handle)) {
    case ZR_TYPE_STRING:
        return ZR_ItemAddRef(handle);
    case ZR_TYPE_ARRAYINDEX:
    case ZR_TYPE_TIMER:
    case ZR_TYPE_MEASURE:
    case ZR_TYPE_COLOR:
        return FormattedText(instance, handle);
    case ZR_TYPE_DLL:
        return ZR_ItemAddInt(static_cast<int64_t>(ZR_MakeInt(ZR_ValueToInt64(instance, handle))));
    case ZR_TYPE_BSTRING:
        return NarrowedText(handle);
    default: {
        uintptr_t address = reinterpret_cast<uintptr_t>(ZR_ItemData(handle));
        return ZR_ItemAddInt(static_cast<int64_t>(ZR_MakeInt(static_cast<int64_t>(address))));
    }
    }
}
