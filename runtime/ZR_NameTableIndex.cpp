// Name tables looked up through an ARRAY that maps each name to its slot,
// built at the first lookup and cached in slot 0.
//
// The cached ARRAY lives in the item store, and the store is made anew for
// every source file. So that a cache left over from an earlier store is
// never followed, each table whose slot 0 was filled is listed with the
// store generation it was filled in; a slot 0 without a current entry
// counts as empty.
#include "runtime/zrarray_internal.h"
#include "runtime/zrruntime.h"

namespace {

struct CacheEntry {
    zrnametable table;
    uint32_t generation;
};

struct CacheList {
    CacheEntry entry[ZR_NAME_TABLE_CACHES];
    uint32_t count;
};
CacheList caches;

CacheEntry *FindEntry(zrnametable table) {
    for (uint32_t i = 0; i < caches.count; i++)
        if (caches.entry[i].table == table)
            return &caches.entry[i];
    return nullptr;
}

zrarray *CachedRecord(zrnametable table) {
    if (!table[0] || !ZR_Items.table)
        return nullptr;
    CacheEntry *entry = FindEntry(table);
    if (!entry || entry->generation != ZR_ItemsGeneration())
        return nullptr;
    return reinterpret_cast<zrarray *>(table[0]);
}

void RecordCache(zrnametable table) {
    uint32_t generation = ZR_ItemsGeneration();
    CacheEntry *entry = FindEntry(table);
    // An entry of an older store stands for an empty slot 0 either way, so
    // its room can go to another table.
    for (uint32_t i = 0; !entry && i < caches.count; i++)
        if (caches.entry[i].generation != generation)
            entry = &caches.entry[i];
    if (!entry) {
        if (caches.count == ZR_NAME_TABLE_CACHES)
            ZR_RuntimeInternalError("more name tables looked up than the cache list holds");
        entry = &caches.entry[caches.count++];
    }
    entry->table = table;
    entry->generation = generation;
}

zrarray *BuildDictionary(zrnametable table, int64_t n) {
    zrvalue dictionary = ZR_ArrayNew();
    if (!ZR_ArrayData(dictionary))
        return nullptr;
    // A name present twice ends with its later slot.
    for (int64_t i = 1; i < n; i++) {
        if (!table[i])
            continue;
        zrvalue name = ZR_ItemAddRootName(table[i], 0);
        ZR_ArraySetValue(&dictionary, name, ZR_MakeInt(i));
    }
    // The dictionary keeps its making reference for the life of the store.
    return ZR_ArrayData(dictionary);
}

} // namespace

int64_t ZR_NameTableIndex(zrnametable table, int64_t n, zrvalue name) {
    if (n < 1 || !table)
        return 0;
    zrarray *record = CachedRecord(table);
    if (!record) {
        record = BuildDictionary(table, n);
        if (!record)
            return 0;
        RecordCache(table);
        table[0] = reinterpret_cast<char *>(record);
    }
    zrvalue dictionary = record->handle;
    zrelement *element = ZR_ArrayGet(&dictionary, name, 0);
    if (!element)
        return 0;
    return static_cast<uint32_t>(element->value);
}

int64_t ZR_NameTableLookup(zrnametable table, int64_t n, const char *text) {
    zrvalue name = ZR_ItemAddCString(text, 0);
    int64_t slot = ZR_NameTableIndex(table, n, name);
    ZR_ItemRelease(name);
    return slot;
}
