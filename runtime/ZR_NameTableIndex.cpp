// Name tables looked up through an ARRAY that maps each name to its slot,
// built at the first lookup and cached in slot 0.
//
// The cached ARRAY lives in the item store, and the store is made anew for
// every source file. So that a cache left over from an earlier store is
// never followed, each table whose slot 0 was filled is listed with the
// store generation it was filled in; a slot 0 without a current entry
// counts as empty.
#include <cstring>
#include <mutex>
#include <new>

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

// Whether item number holds exactly the root name text: interning then
// finds it and adding it as a root changes nothing.
bool IsRootNamed(uint32_t number, const char *text) {
    zrtableread section;
    zritem *table = ZR_StoreTable();
    if (!table || number == 0 || number > ZR_StoreHighWater())
        return false;
    const zritem &record = table[number];
    if (!record.data || !(record.bits & ZR_ITEM_ROOT) || record.type != ZR_TYPE_STRING ||
        record.bucketPos == 0)
        return false;
    // A root keeps the caller's bytes: the same text at the same address
    // (the linker merges equal literals) needs no compare.
    if (record.data == text)
        return true;
    size_t length = strlen(text);
    return record.length == length && memcmp(record.data, text, length) == 0;
}

// BuildDictionary's effect on the store without the elements: the ARRAY,
// the names as roots, and the append keys the first put of a store interns
// (right after the first name).
zrarray *BuildEmptyDictionary(zrnametable table, int64_t n) {
    zrvalue dictionary = ZR_ArrayNew();
    if (!ZR_ArrayData(dictionary))
        return nullptr;
    bool put = false;
    for (int64_t i = 1; i < n; i++) {
        if (!table[i])
            continue;
        // A table that starts with the runtime commands finds most of its
        // names at their own numbers, already roots.
        if (!IsRootNamed(uint32_t(i), table[i]))
            ZR_ItemAddRootName(table[i], 0);
        if (!put) {
            ZR_ArrayEnsureAppendKeys();
            put = true;
        }
    }
    return ZR_ArrayData(dictionary);
}

// The table's dictionary of the current store, built when there is none.
zrarray *Dictionary(zrnametable table, int64_t n, bool fill = true) {
    zrarray *record = CachedRecord(table);
    if (!record) {
        record = fill ? BuildDictionary(table, n) : BuildEmptyDictionary(table, n);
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

namespace {

std::mutex indexMutex;

// "+" and "-" are the append keys: put into an ARRAY they append and
// prepend, so the dictionary never holds them as names.
bool IsAppendKey(const char *text) {
    return (text[0] == '+' || text[0] == '-') && text[1] == 0;
}

// The index, made under indexMutex at its first use; a later duplicate
// takes the place of the earlier one, as in the dictionary.
bool EnsureTextIndex(zrnametable table, int64_t n, zrnametextindex *index) {
    if (__atomic_load_n(&index->slots, __ATOMIC_ACQUIRE))
        return true;
    std::lock_guard<std::mutex> hold(indexMutex);
    if (index->slots)
        return true;
    if (n > int64_t(UINT32_MAX / 4))
        return false;
    uint32_t capacity = 16;
    while (capacity < uint32_t(n) * 2)
        capacity *= 2;
    uint32_t *slots = new (std::nothrow) uint32_t[capacity]();
    if (!slots)
        return false;
    uint32_t mask = capacity - 1;
    for (int64_t i = 1; i < n; i++) {
        if (!table[i] || IsAppendKey(table[i]))
            continue;
        uint32_t place = ZR_NameTextHash(table[i]) & mask;
        while (slots[place] && strcmp(table[slots[place]], table[i]) != 0)
            place = (place + 1) & mask;
        slots[place] = uint32_t(i);
    }
    index->mask = mask;
    __atomic_store_n(&index->slots, slots, __ATOMIC_RELEASE);
    return true;
}

int64_t TextSlot(zrnametable table, const char *text, const zrnametextindex *index) {
    uint32_t place = ZR_NameTextHash(text) & index->mask;
    while (uint32_t slot = index->slots[place]) {
        if (strcmp(table[slot], text) == 0)
            return slot;
        place = (place + 1) & index->mask;
    }
    return 0;
}

} // namespace

void ZR_NameTextIndexFree(zrnametextindex *index) {
    std::lock_guard<std::mutex> hold(indexMutex);
    delete[] index->slots;
    index->slots = nullptr;
    index->mask = 0;
}

int64_t ZR_NameTableLookupText(zrnametable table, int64_t n, const char *text,
                               zrnametextindex *index) {
    if (n < 1 || !table || !text || !index || !EnsureTextIndex(table, n, index))
        return 0;
    // As ZR_NameTableLookup: the first lookup of a store and any of "0" or
    // "1" intern the text around the making of the dictionary.
    if (!CachedRecord(table) || ((text[0] == '0' || text[0] == '1') && text[1] == 0)) {
        zrvalue name = ZR_ItemAddCString(text, 0);
        int64_t slot = 0;
        if (Dictionary(table, n, false) && ZR_IsItemValue(name))
            slot = TextSlot(table, text, index);
        ZR_ItemRelease(name);
        return slot;
    }
    // Every name is a root item of the store now, so a text the store does
    // not hold is no name either.
    return TextSlot(table, text, index);
}
