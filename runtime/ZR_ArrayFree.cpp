// Release of an ARRAY item, run by the item store when its last reference
// goes: every element is deleted, from the last to the first.
#include "runtime/zrruntime.h"

void ZR_ArrayFree(zrvalue handle) {
    zrarray *record = ZR_ArrayData(handle);
    if (!record)
        return;
    ZR_SlotRelease(&record->label);
    // The map is emptied completely, so rebalancing on the way would be
    // wasted work; deleting from the tail finds each node in one step.
    ZR_MapSetBulk(&record->elements, 1);
    while (record->count > 0) {
        // Stop rather than spin should count and the map ever disagree.
        zrelement *element = ZR_ArrayRecAt(record, record->count - 1);
        if (!element || !ZR_ArrayElementDelete(record->owner, record, element))
            break;
    }
    ZR_MapSetBulk(&record->elements, 0);
    StubOwnerDetach(&record->owner);
    StubArrayFreeHook(record);
}
