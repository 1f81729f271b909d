// Deleting elements: by element, position or key, and from either end.
#include "runtime/zrarray_internal.h"
#include "runtime/zrruntime.h"

bool ZR_ArrayElementDetach(zrinstance *instance, zrarray *record, zrelement *element,
                           zrvalue out[3]) {
    if (!record || !element)
        return false;
    // An element that is not this array's own would leave count and the map
    // disagreeing.
    if (ZR_MapElemFind(&record->elements, element->key) != element)
        return false;
    zrvalue key = element->key;
    zrvalue value = element->value;
    out[0] = key;
    out[1] = value;
    out[2] = element->attribute;
    element->key = ZR_NULL_HANDLE;
    element->value = ZR_NULL_HANDLE;
    element->attribute = ZR_NULL_HANDLE;
    record->count--;
    // The node's memory, and the element with it, is gone after this.
    ZR_MapElemRemove(&record->elements, key, nullptr, nullptr);
    // The variable named by the key gets the value before the element's
    // references go.
    if (record->restoreOnDelete)
        ZR_VarAssign(instance, key, value);
    return true;
}

bool ZR_ArrayElementDelete(zrinstance *instance, zrarray *record, zrelement *element) {
    zrvalue held[3];
    if (!ZR_ArrayElementDetach(instance, record, element, held))
        return false;
    ZR_ItemRelease(held[0]);
    ZR_ItemRelease(held[1]);
    ZR_ItemRelease(held[2]);
    return true;
}

void ZR_ArrayDeleteAt(zrinstance *instance, zrarray *record, int64_t position, int64_t n) {
    if (!record)
        return;
    for (int64_t i = 0; i < n; i++) {
        zrelement *element = ZR_ArrayRecAt(record, position);
        if (!element)
            return;
        ZR_ArrayElementDelete(instance, record, element);
    }
}

bool ZR_ArrayRecordDeleteKey(zrinstance *instance, zrarray *record, zrvalue key) {
    zrelement *element = ZR_ArrayFindKey(record, key, nullptr);
    if (!element)
        return false;
    return ZR_ArrayElementDelete(instance, record, element);
}

namespace {

// The ARRAY the slot holds when it has at least one element.
zrarray *NonEmptyArray(zrvalue *slot) {
    zrarray *record = ZR_SlotArrayData(slot);
    return record && record->count > 0 ? record : nullptr;
}

} // namespace

bool ZR_ArrayDeleteKey(zrinstance *instance, zrvalue *slot, zrvalue key) {
    zrarray *record = NonEmptyArray(slot);
    if (!record)
        return false;
    return ZR_ArrayRecordDeleteKey(instance, record, key);
}

bool ZR_ArrayDeletePositions(zrinstance *instance, zrvalue *slot, int64_t position, int64_t n) {
    zrarray *record = NonEmptyArray(slot);
    if (!record || position < 0)
        return false;
    ZR_ArrayDeleteAt(instance, record, position, n);
    return true;
}

void ZR_ArrayPop(zrinstance *instance, zrvalue *slot) {
    zrarray *record = NonEmptyArray(slot);
    if (record)
        ZR_ArrayDeleteAt(instance, record, record->count - 1, 1);
}

void ZR_ArrayShift(zrinstance *instance, zrvalue *slot) {
    zrarray *record = NonEmptyArray(slot);
    if (record)
        ZR_ArrayDeleteAt(instance, record, 0, 1);
}
