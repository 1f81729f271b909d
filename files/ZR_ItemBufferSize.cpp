// Giving a value slot an item of a wanted length.
#include "files/zrfile.h"
#include "files/zrfile_internal.h"

zrvalue ZR_ItemResizeSlot(zrvalue *slot, uint64_t n) {
    if (!slot)
        return ZR_NullHandle();
    zrvalue resized = ZR_ItemResize(*slot, n);
    // A failed resize leaves the item (and the slot's reference) as it was;
    // storing the null handle over it would lose that reference.
    if (resized == ZR_NULL_HANDLE && ZR_IsItemValue(*slot))
        return resized;
    *slot = resized;
    return resized;
}

char *ZR_ItemBufferSize(zrinstance *inst, zrvalue *slot, uint64_t n) {
    if (!slot)
        return nullptr;
    if (ZR_GetItemType(*slot) == ZR_TYPE_STRING) {
        // Bytes shared through the index must not change under their holders.
        if (ZR_FileItemIsInterned(*slot))
            ZR_SlotMakeUnique(slot);
        ZR_ItemResizeSlot(slot, n);
    } else {
        // The text of any other item is shorter than the bytes asked for, so
        // the slot gets a fresh buffer instead.
        ZR_SlotAssign(slot, ZR_StringNew(n));
    }
    if (ZR_GetItemType(*slot) != ZR_TYPE_STRING || ZR_ItemLength(*slot) < n)
        return nullptr;
    return ZR_SlotText(inst, slot);
}
