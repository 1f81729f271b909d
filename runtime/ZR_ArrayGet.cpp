// Finding elements by key; nothing here creates one.
#include "runtime/zrruntime.h"

zrelement *ZR_ArrayFindKey(zrarray *record, zrvalue key, zrelement **out) {
    if (out)
        *out = nullptr;
    if (!record)
        return nullptr;
    zrelement *element = ZR_MapElemFind(&record->elements, key);
    if (out)
        *out = element;
    return element;
}

zrelement *ZR_ArrayGet(zrvalue *slot, zrvalue key, uint8_t strict) {
    if (!slot)
        return nullptr;
    zrarray *record = ZR_SlotArrayData(slot);
    if (record)
        return ZR_MapElemFind(&record->elements, key);
    // A plain value reads as element 0 of itself; an element's address is
    // its value slot, so the slot can stand in for one. Only the integer 0
    // counts, not 0.0.
    if (key == ZR_ZeroValue() && !strict)
        return reinterpret_cast<zrelement *>(slot);
    return nullptr;
}

zrvalue *ZR_ArrayGetAttrib(zrvalue *slot, zrvalue key) {
    zrarray *record = ZR_SlotArrayData(slot);
    if (!record)
        return nullptr;
    zrelement *element = ZR_MapElemFind(&record->elements, key);
    return element ? &element->attribute : nullptr;
}
