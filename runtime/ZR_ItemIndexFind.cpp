// The index of interned items: an open-addressed hash table of item
// numbers with linear probing. A removed entry leaves a marker that searches
// pass over and inserts reuse, so no entry ever moves but when the table is
// rebuilt; the hash byte of each record is kept beside it.
#include <cstring>

#include "runtime/zrruntime.h"
#include "runtime/zrstore_internal.h"

namespace {

inline uint8_t RotL8(uint8_t x, unsigned k) {
    return uint8_t((x << k) | (x >> (8 - k)));
}

inline uint8_t HashMix(uint8_t a, uint8_t b, uint8_t c, uint8_t d) {
    return uint8_t(a ^ RotL8(b, 2) ^ RotL8(c, 4) ^ RotL8(d, 6));
}

inline uint64_t Mix(uint64_t h, uint64_t word) {
    h = (h ^ word) * 0xBF58476D1CE4E5B9ull;
    return h ^ (h >> 31);
}

inline uint32_t SlotNumber(uint64_t slot) {
    return uint32_t(slot);
}

inline uint32_t SlotHash(uint64_t slot) {
    return uint32_t(slot >> 32);
}

// One more entry keeps at most five eighths of the slots in use (entries and
// removal markers): searches stay short, and one empty slot always ends them.
bool Fits(uint32_t used, uint32_t slots) {
    return (uint64_t(used) + 1) * 8 <= uint64_t(slots) * 5;
}

// The slot a search for hash h ends in: the entry equal to the key, else the
// first removal marker passed, else the empty slot reached. found tells
// which.
uint32_t Probe(const zritem *key, uint32_t h, bool *found) {
    const uint64_t *index = ZR_Items.index;
    const zritem *table = ZR_Items.table;
    uint32_t mask = ZR_Items.indexSlots - 1;
    uint32_t i = h & mask;
    uint32_t reuse = UINT32_MAX;
    for (;;) {
        uint64_t slot = index[i];
        uint32_t n = SlotNumber(slot);
        if (n == 0) {
            *found = false;
            return reuse != UINT32_MAX ? reuse : i;
        }
        if (n == ZR_INDEX_REMOVED) {
            if (reuse == UINT32_MAX)
                reuse = i;
        } else if (SlotHash(slot) == h && ZR_ItemCompare(key, &table[n]) == 0) {
            *found = true;
            return i;
        }
        i = (i + 1) & mask;
    }
}

// Rebuilds the index in slots slots (a power of two), without its removal
// markers; each entry's record learns its new place. False, with the index
// as it was, when there is no memory for it. Lock 0 held.
bool Rebuild(uint32_t slots) {
    auto *fresh = static_cast<uint64_t *>(ZR_MemAlloc(uint64_t(slots) * sizeof(uint64_t)));
    if (!fresh)
        return false;
    uint64_t *old = ZR_Items.index;
    uint32_t mask = slots - 1;
    for (uint32_t j = 0; old && j < ZR_Items.indexSlots; j++) {
        uint32_t n = SlotNumber(old[j]);
        if (n == 0 || n == ZR_INDEX_REMOVED)
            continue;
        uint32_t i = SlotHash(old[j]) & mask;
        while (fresh[i])
            i = (i + 1) & mask;
        fresh[i] = old[j];
        ZR_Items.table[n].bucketPos = i + 1;
    }
    ZR_TableMoveBegin();
    __atomic_store_n(&ZR_Items.index, fresh, __ATOMIC_RELEASE);
    ZR_Items.indexSlots = slots;
    ZR_Items.indexRemoved = 0;
    ZR_TableMoveEnd();
    ZR_MemFree(old);
    return true;
}

} // namespace

uint32_t ZR_ItemKeyHash(const void *data, uint64_t length, uint32_t type) {
    const unsigned char *bytes = static_cast<const unsigned char *>(data);
    uint64_t h = Mix(0x9E3779B97F4A7C15ull ^ type, length);
    uint64_t i = 0;
    for (; i + 8 <= length; i += 8) {
        uint64_t word;
        memcpy(&word, bytes + i, sizeof word);
        h = Mix(h, word);
    }
    if (i < length) {
        uint64_t word = 0;
        memcpy(&word, bytes + i, size_t(length - i));
        h = Mix(h, word);
    }
    h *= 0x94D049BB133111EBull;
    return uint32_t(h ^ (h >> 32));
}

void ZR_ItemIndexResize(uint8_t locked) {
    const uint32_t line = __LINE__;
    uint8_t wasLocked = ZR_StoreLock(locked, __FILE__, line);
    uint32_t used = ZR_Items.indexCount + ZR_Items.indexRemoved;
    if (!ZR_Items.index || !Fits(used, ZR_Items.indexSlots)) {
        // Room for twice the entries: half full at most after the rebuild.
        uint32_t slots = ZR_INDEX_MIN_SLOTS;
        while (slots < (uint64_t(ZR_Items.indexCount) + 1) * 2)
            slots *= 2;
        // A failed rebuild keeps the index; the next insert tries again,
        // and only an index without an empty slot to spare ends the process.
        if (!Rebuild(slots) && (!ZR_Items.index || uint64_t(used) + 2 > ZR_Items.indexSlots))
            ZR_RuntimeOutOfMemory();
    }
    ZR_StoreUnlock(wasLocked, __FILE__, line);
}

uint8_t ZR_ItemHash(const void *data, uint64_t length) {
    if (length == 0 || !data)
        return HashMix(0, 0, 0, 0);
    const uint8_t *bytes = static_cast<const uint8_t *>(data);
    return HashMix(bytes[0], bytes[length / 2], bytes[length - 1], uint8_t(length % 256));
}

int ZR_ItemCompare(const zritem *key, const zritem *record) {
    if (key->type != record->type)
        return key->type < record->type ? -1 : 1;
    if (key->length != record->length)
        return key->length < record->length ? -1 : 1;
    // Items may hold zero bytes: compare the whole length, never as strings.
    if (key->length == 0)
        return 0;
    int order = memcmp(key->data, record->data, key->length);
    return order < 0 ? -1 : order > 0 ? 1 : 0;
}

int64_t ZR_ItemIndexFind(const zritem *key) {
    zrtableread section;
    if (!ZR_StoreTable())
        return 0;
    if (!ZR_Items.index)
        return -1;
    bool found;
    uint32_t i = Probe(key, ZR_ItemKeyHash(key->data, key->length, key->type), &found);
    return found ? int64_t(SlotNumber(ZR_Items.index[i])) : -(int64_t(i) + 1);
}

int64_t ZR_ItemFind(const void *data, int64_t length, uint32_t type, zritem *key) {
    memset(key, 0, sizeof *key);
    uint64_t n = length > 0 ? uint64_t(length) : 0;
    key->data = static_cast<char *>(const_cast<void *>(data));
    key->length = n;
    key->type = type;
    key->hash = ZR_ItemHash(data, n);
    return ZR_ItemIndexFind(key);
}

void ZR_ItemIndexInsert(int64_t hint, uint32_t number, const zritem *key, uint8_t locked) {
    const uint32_t line = __LINE__;
    uint8_t wasLocked = ZR_StoreLock(locked, __FILE__, line);
    ZR_ItemIndexResize(1);
    uint32_t h = ZR_ItemKeyHash(key->data, key->length, key->type);
    // The hint (where the search ended) is not trusted: the index may have
    // been rebuilt since, and the search again costs little.
    (void)hint;
    bool found;
    uint32_t i = Probe(key, h, &found);
    if (SlotNumber(ZR_Items.index[i]) == ZR_INDEX_REMOVED)
        ZR_Items.indexRemoved--;
    if (!found)
        ZR_Items.indexCount++;
    ZR_Items.index[i] = (uint64_t(h) << 32) | number;

    zritem *record = &ZR_Items.table[number];
    record->length = key->length;
    record->refCount = 0;
    record->type = key->type;
    record->bits &= uint8_t(~(ZR_ITEM_FIXED | ZR_ITEM_ROOT));
    record->staticCount &= uint16_t(~ZR_STATIC_COUNT_MASK);
    record->flags &= uint8_t(~ZR_ITEM_UNIQUE);
    record->bucketPos = i + 1;
    record->hash = ZR_ItemHash(key->data, key->length);

    ZR_ItemArrayResize(-2, 1);
    ZR_StoreUnlock(wasLocked, __FILE__, line);
}

void ZR_ItemIndexRemove(uint32_t number) {
    zritem *record = &ZR_Items.table[number];
    uint32_t pos = record->bucketPos;
    if (pos == 0)
        return;
    ZR_Items.index[pos - 1] = ZR_INDEX_REMOVED;
    ZR_Items.indexCount--;
    ZR_Items.indexRemoved++;
    record->bucketPos = 0;
}

bool ZR_IsNativeName(const char *text) {
    if (!text)
        return false;
    // Under lock 0, so that the item found is not freed while it is read.
    const uint32_t line = __LINE__;
    ZR_Lock(1, __FILE__, line);
    zritem key;
    int64_t n = ZR_ItemFind(text, int64_t(strlen(text)), ZR_TYPE_STRING, &key);
    bool native = n > 0 && (ZR_StoreTable()[n].flags & ZR_ITEM_NATIVE_NAME) != 0;
    ZR_Unlock(1, __FILE__, line);
    return native;
}
