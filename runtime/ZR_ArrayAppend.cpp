// Adding an element after the last numeric key or before the first key.
// At the very ends of the number range the next key is not new (the largest
// integer plus one wraps to 0; 2^53 + 1.0 is 2^53): the element there is
// overwritten. Scripts never get that far.
#include "runtime/zrruntime.h"

namespace {

zrvalue NextAfter(zrvalue key) {
    if (ZR_IsFloat(key))
        return ZR_NumPack64(ZR_NumUnpack64(key) + 1.0);
    return ZR_MakeInt(static_cast<int64_t>(key + 1));
}

zrvalue NextBefore(zrvalue key) {
    if (ZR_IsFloat(key))
        return ZR_NumPack64(ZR_NumUnpack64(key) - 1.0);
    return ZR_MakeInt(static_cast<int64_t>(key - 1));
}

bool IsNumberKey(zrvalue key) {
    return ZR_IsInteger(key) || ZR_IsFloat(key);
}

} // namespace

zrelement *ZR_ArrayAppend(zrvalue *slot, zrvalue value, zrvalue attribute) {
    if (!slot)
        return nullptr;
    zrarray *record = ZR_SlotArrayEnsure(slot);
    if (!record)
        return nullptr;
    // Numbers sort before handles, so walking back from the end meets the
    // greatest numeric key first, after only the handle keys.
    zrvalue key = ZR_MakeInt(record->count);
    for (int64_t position = record->count - 1; position >= 0; position--) {
        zrelement *element = ZR_ArrayRecAt(record, position);
        if (element && IsNumberKey(element->key)) {
            key = NextAfter(element->key);
            break;
        }
    }
    return ZR_ArraySetValueAttrib(slot, key, value, attribute);
}

zrelement *ZR_ArrayPrepend(zrvalue *slot, zrvalue value, zrvalue attribute) {
    if (!slot)
        return nullptr;
    zrarray *record = ZR_SlotArrayEnsure(slot);
    if (!record)
        return nullptr;
    zrvalue key = ZR_MakeInt(0);
    zrelement *first = ZR_ArrayFirstElement(record);
    if (first && IsNumberKey(first->key))
        key = NextBefore(first->key);
    return ZR_ArraySetValueAttrib(slot, key, value, attribute);
}
