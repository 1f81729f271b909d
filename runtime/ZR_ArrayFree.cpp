// Release of an ARRAY item, run by the item store when its last reference
// goes: the label, then every element, from the last to the first.
#include "runtime/zrarray_internal.h"
#include "runtime/zrruntime.h"

uint32_t ZR_ArrayFreeStep(zrarray *record, uint32_t *stage, zrvalue out[3]) {
    if (!record)
        return 0;
    if (*stage == 0) {
        *stage = 1;
        out[0] = record->label;
        record->label = ZR_NULL_HANDLE;
        return 1;
    }
    if (*stage == 1) {
        // The map is emptied completely, so rebalancing on the way would be
        // wasted work; deleting from the tail finds each node in one step.
        *stage = 2;
        ZR_MapSetBulk(&record->elements, 1);
    }
    if (*stage == 2) {
        // Stop rather than spin should count and the map ever disagree.
        zrelement *element = record->count > 0 ? ZR_ArrayRecAt(record, record->count - 1) : nullptr;
        if (element && ZR_ArrayElementDetach(record->owner, record, element, out))
            return 3;
        *stage = 3;
        ZR_MapSetBulk(&record->elements, 0);
        StubOwnerDetach(&record->owner);
        StubArrayFreeHook(record);
    }
    return 0;
}

void ZR_ArrayFree(zrvalue handle) {
    zrarray *record = ZR_ArrayData(handle);
    uint32_t stage = 0;
    zrvalue held[3];
    while (uint32_t n = ZR_ArrayFreeStep(record, &stage, held))
        for (uint32_t i = 0; i < n; i++)
            ZR_ItemRelease(held[i]);
}
