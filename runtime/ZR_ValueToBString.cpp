// BSTRING (UTF-16) items: any other value's text is widened from the ANSI
// code page into a new one. The slot calls convert the slot in place.
#include "platform/win32.h"
#include "runtime/zrruntime.h"

zrvalue ZR_ValueToBString(zrinstance *instance, zrvalue value) {
    if (ZR_IsBString(value))
        return ZR_ItemAddRef(value);
    zrvalue text = ZR_ValueToString(instance, value);
    uint64_t n = ZR_ItemLength(text);
    zrvalue wide = ZR_BStringNew(nullptr, n);
    zrbstring *record = reinterpret_cast<zrbstring *>(ZR_ItemData(wide));
    // The item's 16-bit units are the API's WCHAR (wchar_t on Windows).
    static_assert(sizeof(WCHAR) == sizeof(uint16_t), "UTF-16 units");
    if (record && n)
        MultiByteToWideChar(CP_ACP, 0, ZR_ItemData(text), static_cast<int>(n),
                            reinterpret_cast<LPWSTR>(ZR_BStringUnits(record)), static_cast<int>(n));
    ZR_ItemRelease(text);
    return wide;
}

bool ZR_IsBString(zrvalue value) {
    return ZR_GetItemType(value) == ZR_TYPE_BSTRING;
}

bool ZR_SlotIsBString(const zrvalue *slot) {
    return slot && ZR_IsBString(*slot);
}

namespace {

// The BSTRING record the slot holds after converting it, or NULL (a NULL
// slot, the null handle, no memory, or an item too short for its record).
zrbstring *SlotBString(zrinstance *instance, zrvalue *slot) {
    if (!slot || *slot == ZR_NULL_HANDLE)
        return nullptr;
    if (!ZR_IsBString(*slot))
        ZR_SlotAssign(slot, ZR_ValueToBString(instance, *slot));
    if (!ZR_IsBString(*slot) || ZR_SlotLength(slot) < sizeof(zrbstring))
        return nullptr;
    return reinterpret_cast<zrbstring *>(ZR_SlotData(slot));
}

} // namespace

uint64_t ZR_SlotBStringLength(zrinstance *instance, zrvalue *slot) {
    zrbstring *record = SlotBString(instance, slot);
    return record ? record->length : 0;
}

uint16_t *ZR_SlotBStringChars(zrinstance *instance, zrvalue *slot) {
    zrbstring *record = SlotBString(instance, slot);
    return record ? ZR_BStringUnits(record) : nullptr;
}
