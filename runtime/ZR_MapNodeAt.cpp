// Positional access to the element map, and bulk mode.
#include "runtime/zrmap_impl.h"

zrelement *ZR_MapNodeAt(zrelementmap *map, int64_t n) {
    if (!map)
        return nullptr;
    zrmapnode<zrelement> *node = ZR_MapNodeAtPos(map, n);
    return node ? &node->payload : nullptr;
}

// Neither heights nor rotations while set: only sound around emptying the
// map, which is how it is used.
void ZR_MapSetBulk(zrelementmap *map, uint8_t flag) {
    if (!map)
        return;
    map->noRebalanceOnRemove = flag;
    map->noRebalanceOnInsert = flag;
}
