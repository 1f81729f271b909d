// Emptying a u32 or u64 map; the element map is only ever emptied by
// removing its keys one by one.
#include "runtime/zrmap_impl.h"

void ZR_MapClear(zru32map *map, zrmapcallback onKey, zrmapcallback onValue) {
    ZR_MapClearAll(map, onKey, onValue);
}

void ZR_MapClear(zru64map *map, zrmapcallback onKey, zrmapcallback onValue) {
    ZR_MapClearAll(map, onKey, onValue);
}
