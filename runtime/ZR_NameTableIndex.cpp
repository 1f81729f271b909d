// Name tables looked up through an ARRAY that maps each name to its slot,
// built at the first lookup and cached in slot 0.
//
// The cached ARRAY lives in the item store, and the store is made anew for
// every source file. So that a cache left over from an earlier store is
// never followed, each table whose slot 0 was filled is listed with the
// store generation it was filled in; a slot 0 without a current entry
// counts as empty.
#include <cstring>

#include "runtime/zrarray_internal.h"
#include "runtime/zrruntime.h"
#include "runtime/zrstore_internal.h"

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
    if (!table[0] || !ZR_StoreTable())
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

// The table's dictionary of the current store, built when there is none.
zrarray *Dictionary(zrnametable table, int64_t n) {
    zrarray *record = CachedRecord(table);
    if (!record) {
        record = BuildDictionary(table, n);
        if (!record)
            return nullptr;
        RecordCache(table);
        table[0] = reinterpret_cast<char *>(record);
    }
    return record;
}

} // namespace

int64_t ZR_NameTableIndex(zrnametable table, int64_t n, zrvalue name) {
    if (n < 1 || !table)
        return 0;
    zrarray *record = Dictionary(table, n);
    if (!record)
        return 0;
    zrvalue dictionary = record->handle;
    zrelement *element = ZR_ArrayGet(&dictionary, name, 0);
    if (!element)
        return 0;
    return static_cast<uint32_t>(element->value);
}

int64_t ZR_NameTableLookup(zrnametable table, int64_t n, const char *text) {
    if (n < 1 || !table || !text)
        return 0;
    int64_t length = int64_t(strlen(text));
    // The first lookup of a store interns the text before the dictionary and
    // its names, which decides their item numbers; "0" and "1" intern as the
    // store's constants, whatever their records.
    if (!CachedRecord(table) || (length == 1 && (text[0] == '0' || text[0] == '1'))) {
        zrvalue name = ZR_ItemAddCString(text, 0);
        int64_t slot = ZR_NameTableIndex(table, n, name);
        ZR_ItemRelease(name);
        return slot;
    }
    // Keys are interned texts: a text the store does not hold is no key,
    // and one it holds is looked up without a reference of its own (taking
    // and dropping one would leave the store as it was).
    const uint32_t line = __LINE__;
    uint8_t wasLocked = ZR_StoreLock(0, __FILE__, line);
    zritem key;
    int64_t found = ZR_ItemFind(text, length, ZR_TYPE_STRING, &key);
    ZR_StoreUnlock(wasLocked, __FILE__, line);
    return found > 0 ? ZR_NameTableIndex(table, n, ZR_MakeHandle(uint32_t(found))) : 0;
}
