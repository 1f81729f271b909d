// Lookup by key in the three map instances.
#include "runtime/zrmap_impl.h"

namespace {

// Null map and absent key both give nullptr, so callers cannot tell them apart; a hit gives the
// address of the payload held inside the found node.
template <typename P> P *PayloadOf(const zrmap<P> *map, zrvalue key) {
    if (!map)
        return nullptr;
    zrmapnode<P> *node = ZR_MapFindNode(map, key);
    return node ? &node->payload : nullptr;
}

} // namespace

zrelement *ZR_MapElemFind(zrelementmap *map, zrvalue key) {
    return PayloadOf(map, key);
}

uint32_t *ZR_MapFind(zru32map *map, zrvalue key) {
    return PayloadOf(map, key);
}

uint64_t *ZR_MapFind(zru64map *map, zrvalue key) {
    return PayloadOf(map, key);
}
