// Removal by key from the three map instances. A remove during a clear is
// refused and still answers 1.
#include "runtime/zrmap_impl.h"

int ZR_MapElemRemove(zrelementmap *map, zrvalue key, zrmapcallback onKey, zrmapcallback onValue) {
    return ZR_MapRemove(map, key, onKey, onValue);
}

int ZR_MapU32Remove(zru32map *map, zrvalue key, zrmapcallback onKey, zrmapcallback onValue) {
    return ZR_MapRemove(map, key, onKey, onValue);
}

int ZR_MapU64Remove(zru64map *map, zrvalue key, zrmapcallback onKey, zrmapcallback onValue) {
    return ZR_MapRemove(map, key, onKey, onValue);
}
