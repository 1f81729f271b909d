// Positional access in key order, through the element map's cursor cache.
#include "runtime/zrruntime.h"

// A null record gives null; anything else is left to the map's positional lookup.
zrelement *ZR_ArrayRecAt(zrarray *record, int64_t position) {
    if (!record)
        return nullptr;
    return ZR_MapNodeAt(&record->elements, position);
}

zrelement *ZR_ArrayElementAt(zrarray *record, int64_t position) {
    return ZR_ArrayRecAt(record, position);
}

zrvalue ZR_ArrayValueAt(zrarray *record, int64_t position) {
    zrelement *element = ZR_ArrayRecAt(record, position);
    // A missing element reads as the zero value, never as null.
    return element ? element->value : ZR_ZeroValue();
}

zrvalue ZR_ArrayFirstValue(zrarray *record) {
    return ZR_ArrayValueAt(record, 0);
}

zrelement *ZR_ArrayFirstElement(zrarray *record) {
    return ZR_ArrayRecAt(record, 0);
}

// Walks the node list from the first node and compares keys, not element addresses. A null
// element, or a key not found, gives count, one past the last position: with 3 elements, a miss
// returns 3.
int32_t ZR_ArrayPositionOfKey(zrarray *record, const zrelement *element) {
    if (!record)
        return 0;
    int32_t count = static_cast<int32_t>(record->count);
    if (!element)
        return count;
    int32_t position = 0;
    for (zrmapnode<zrelement> *node = record->elements.first; node; node = node->next, position++)
        if (node->payload.key == element->key)
            return position;
    return count;
}
