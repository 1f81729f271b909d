// The general put and the set and touch calls built on it.
#include "runtime/zrarray_internal.h"
#include "runtime/zrruntime.h"
#include "runtime/zrstore_internal.h"

namespace {

// The "+" and "-" keys belong to the store they were interned in; a new
// store interns them again at its first put (the moment decides their item
// numbers, so it must not move).
struct AppendKeys {
    uint8_t made;
    uint32_t generation;
    zrvalue plus;
    zrvalue minus;
};
AppendKeys appendKeys;

} // namespace

void ZR_ArrayEnsureAppendKeys(void) {
    uint32_t generation = ZR_ItemsGeneration();
    if (appendKeys.made && appendKeys.generation == generation)
        return;
    if (!ZR_StoreTable())
        return;
    appendKeys.plus = ZR_ItemAddRootName("+", 0);
    appendKeys.minus = ZR_ItemAddRootName("-", 0);
    appendKeys.generation = generation;
    appendKeys.made = 1;
}

zrelement *ZR_ArrayPut(zrvalue *slot, zrarray *record, zrvalue key, zrvalue value, uint8_t setValue,
                       zrvalue attribute, uint8_t setAttribute) {
    ZR_ArrayEnsureAppendKeys();
    if (appendKeys.made && appendKeys.generation == ZR_ItemsGeneration()) {
        if (key == appendKeys.plus)
            return ZR_ArrayAppend(slot, value, attribute);
        if (key == appendKeys.minus)
            return ZR_ArrayPrepend(slot, value, attribute);
    }
    if (!record)
        return nullptr;
    // New references first, so a value put over itself stays alive.
    if (setValue)
        ZR_ItemAddRef(value);
    if (setAttribute)
        ZR_ItemAddRef(attribute);
    zrelement *element;
    int existed = ZR_MapElemFindOrInsert(&record->elements, key, &element);
    if (!element) {
        if (setValue)
            ZR_ItemRelease(value);
        if (setAttribute)
            ZR_ItemRelease(attribute);
        return nullptr;
    }
    zrvalue oldValue = ZR_NULL_HANDLE;
    zrvalue oldAttribute = ZR_NULL_HANDLE;
    if (existed) {
        if (setValue)
            oldValue = element->value;
        if (setAttribute)
            oldAttribute = element->attribute;
    } else {
        element->key = ZR_ItemAddRef(key);
        element->value = ZR_NULL_HANDLE;
        element->attribute = ZR_NULL_HANDLE;
        record->count++;
    }
    if (setValue)
        element->value = value;
    if (setAttribute)
        element->attribute = attribute;
    // The old ones go once the element holds the new ones, so a release that
    // reaches this array again sees a consistent element.
    ZR_ItemRelease(oldValue);
    ZR_ItemRelease(oldAttribute);
    return element;
}

zrelement *ZR_ArraySetValue(zrvalue *slot, zrvalue key, zrvalue value) {
    zrarray *record = ZR_SlotArrayEnsure(slot);
    if (!record)
        return nullptr;
    return ZR_ArrayPut(slot, record, key, value, 1, ZR_NULL_HANDLE, 0);
}

zrelement *ZR_ArraySetAttrib(zrvalue *slot, zrvalue key, zrvalue attribute) {
    zrarray *record = ZR_SlotArrayEnsure(slot);
    if (!record)
        return nullptr;
    return ZR_ArrayPut(slot, record, key, ZR_NULL_HANDLE, 0, attribute, 1);
}

zrelement *ZR_ArraySetValueAttrib(zrvalue *slot, zrvalue key, zrvalue value, zrvalue attribute) {
    zrarray *record = ZR_SlotArrayEnsure(slot);
    if (!record)
        return nullptr;
    return ZR_ArrayPut(slot, record, key, value, 1, attribute, 1);
}

zrelement *ZR_ArrayTouch(zrvalue *slot, zrvalue key) {
    zrarray *record = ZR_SlotArrayData(slot);
    if (!record)
        return nullptr;
    return ZR_ArrayPut(slot, record, key, ZR_NULL_HANDLE, 0, ZR_NULL_HANDLE, 0);
}

zrelement *ZR_ArrayTouchEnsure(zrvalue *slot, zrvalue key) {
    if (!ZR_SlotArrayEnsure(slot))
        return nullptr;
    return ZR_ArrayTouch(slot, key);
}

zrelement *ZR_ArrayTouchSub(zrvalue *slot, zrvalue key) {
    zrarray *record = ZR_SlotArrayData(slot);
    if (!record)
        return nullptr;
    zrelement *element = ZR_MapElemFind(&record->elements, key);
    if (element)
        return element;
    // The element ends up holding the sub-ARRAY's only reference.
    zrvalue sub = ZR_ArrayNew();
    element = ZR_ArrayPut(slot, record, key, sub, 1, ZR_NULL_HANDLE, 0);
    ZR_ItemRelease(sub);
    return element;
}

zrelement *ZR_ArrayTouchSubEnsure(zrvalue *slot, zrvalue key) {
    if (!ZR_SlotArrayEnsure(slot))
        return nullptr;
    return ZR_ArrayTouchSub(slot, key);
}

zrvalue *ZR_ArrayElementSlot(zrvalue *slot, zrvalue key) {
    zrelement *element = ZR_ArrayTouchEnsure(slot, key);
    return element ? &element->value : nullptr;
}

zrvalue *ZR_ArrayAttribSlot(zrvalue *slot, zrvalue key) {
    zrelement *element = ZR_ArrayTouchEnsure(slot, key);
    return element ? &element->attribute : nullptr;
}
