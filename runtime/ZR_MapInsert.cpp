// The insert calls of the three map instances. Each clears the cursor cache,
// also when the key is already there.
#include <cstring>

#include "runtime/zrmap_impl.h"

// Unlike the other inserts, this passes ZR_MapInsert's answer and the payload it reported straight
// back; a null map answers 0 and leaves *out nullptr.
int ZR_MapElemFindOrInsert(zrelementmap *map, zrvalue key, zrelement **out) {
    zrelement *payload = nullptr;
    int existed = map ? ZR_MapInsert(map, key, &payload) : 0;
    if (out)
        *out = payload;
    return existed;
}

// A nonzero answer from ZR_MapInsert or a missing payload returns nullptr before any write, so an
// existing entry keeps its contents; a null element leaves the new payload as inserted.
zrelement *ZR_MapElemInsertCopy(zrelementmap *map, zrvalue key, const zrelement *element) {
    zrelement *payload = nullptr;
    if (!map || ZR_MapInsert(map, key, &payload) || !payload)
        return nullptr;
    if (element)
        memcpy(payload, element, sizeof *payload);
    return payload;
}

uint32_t *ZR_MapU32Insert(zru32map *map, zrvalue key, uint32_t value) {
    uint32_t *payload = nullptr;
    if (!map || ZR_MapInsert(map, key, &payload) || !payload)
        return nullptr;
    *payload = value;
    return payload;
}

uint32_t *ZR_MapU32InsertKey(zru32map *map, zrvalue key) {
    return ZR_MapU32Insert(map, key, 0);
}

// Refuses an existing key the same way as the u32 form.
uint64_t *ZR_MapU64Insert(zru64map *map, zrvalue key, uint64_t value) {
    uint64_t *payload = nullptr;
    if (!map || ZR_MapInsert(map, key, &payload) || !payload)
        return nullptr;
    *payload = value;
    return payload;
}
