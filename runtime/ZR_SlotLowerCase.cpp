// Case mapping of a slot's text. The slot is turned into its text first:
// copying the bytes of an ARRAY or any other item that owns references
// would give two items owning the same ones.
#include "platform/win32.h"
#include "runtime/zrruntime.h"
#include "runtime/zrstore_internal.h"

namespace {

zrvalue *MapCase(zrinstance *instance, zrvalue *slot, LPSTR(WINAPI *map)(LPSTR)) {
    if (!ZR_SlotText(instance, slot))
        return slot;
    ZR_SlotMakeUnique(slot);
    // Interned bytes must never change in place: without a unique copy (no
    // memory) the text stays as it is.
    bool uniqueText;
    {
        zrtableread section;
        const zritem *record = ZR_LiveRecord(*slot);
        uniqueText = record && record->type == ZR_TYPE_STRING && (record->flags & ZR_ITEM_UNIQUE) &&
                     record->bucketPos == 0;
    }
    if (!uniqueText)
        return slot;
    map(ZR_SlotData(slot));
    ZR_SlotIntern(slot);
    return slot;
}

} // namespace

zrvalue *ZR_SlotLowerCase(zrinstance *instance, zrvalue *slot) {
    return MapCase(instance, slot, CharLowerA);
}

zrvalue *ZR_SlotUpperCase(zrinstance *instance, zrvalue *slot) {
    return MapCase(instance, slot, CharUpperA);
}
