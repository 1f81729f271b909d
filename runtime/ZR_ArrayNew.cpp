// Making ARRAY items and finding the ARRAY a slot holds.
#include "runtime/zrruntime.h"

zrvalue ZR_ArrayNew(void) {
    zrvalue handle = ZR_ItemAddUniq(nullptr, sizeof(zrarray), ZR_TYPE_ARRAY, 0);
    zrarray *record = ZR_ArrayData(handle);
    if (!record)
        return ZR_NULL_HANDLE;
    record->handle = handle;
    record->label = ZR_NULL_HANDLE;
    record->value2 = ZR_NULL_HANDLE;
    return handle;
}

zrvalue ZR_ArrayNewRange(int64_t start, int64_t n) {
    zrvalue handle = ZR_ArrayNew();
    if (!ZR_ArrayData(handle))
        return handle;
    for (int64_t i = 0; i < n; i++) {
        // Unsigned, so a range running past the largest integer wraps
        // instead of overflowing.
        int64_t key = static_cast<int64_t>(static_cast<uint64_t>(start) + static_cast<uint64_t>(i));
        if (!ZR_ArraySetValue(&handle, ZR_MakeInt(key), ZR_NULL_HANDLE))
            break; // out of memory: count tells how many were made
    }
    return handle;
}

zrvalue ZR_ArrayNewSized(int64_t n) {
    return ZR_ArrayNewRange(0, n);
}

zrarray *ZR_SlotArrayEnsure(zrvalue *slot) {
    if (!slot)
        return nullptr;
    zrarray *record = ZR_SlotArrayData(slot);
    if (record)
        return record;
    // The old value goes before the new ARRAY is made: a stale handle in the
    // slot may name the very number the new item is about to take.
    ZR_SlotRelease(slot);
    *slot = ZR_ArrayNew();
    return ZR_SlotArrayData(slot);
}

int64_t ZR_ArrayCount(zrvalue value) {
    zrarray *record = ZR_ArrayData(value);
    return record ? record->count : 0;
}
