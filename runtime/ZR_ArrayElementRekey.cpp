// Moving an element to another key. The references stay with the element,
// so no count changes.
#include "runtime/zrruntime.h"

zrelement *ZR_ArrayElementRekey(zrarray *record, zrelement *element, zrvalue newKey) {
    if (!record || !element)
        return nullptr;
    zrvalue oldKey = element->key;
    if (newKey == oldKey)
        return element;
    zrelement copy = *element;
    copy.key = newKey;
    // A key already present (or no memory for the node) leaves the element
    // where it was.
    zrelement *moved = ZR_MapElemInsertCopy(&record->elements, newKey, &copy);
    if (!moved)
        return nullptr;
    ZR_MapElemRemove(&record->elements, oldKey, nullptr, nullptr);
    return moved;
}
