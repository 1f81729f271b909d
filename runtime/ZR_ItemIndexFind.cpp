// The index of interned items: 256 buckets chosen by a hash byte, each a
// 1-based array of item numbers sorted by key (type, length, bytes).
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

} // namespace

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
    // Lookups by content also run without lock 0 (ZR_ItemFindRef).
    zrtableread section;
    if (!ZR_StoreTable())
        return 0;
    const uint32_t *entries = ZR_Items.bucket[key->hash];
    uint32_t lo = 0, hi = ZR_Items.bucketCount[key->hash];
    uint32_t probe = hi / 2;
    while (lo < hi) {
        probe = (lo + hi) / 2;
        uint32_t n = entries[probe + 1];
        int order = ZR_ItemCompare(key, &ZR_Items.table[n]);
        if (order == 0)
            return n;
        if (order > 0)
            lo = probe + 1;
        else
            hi = probe;
    }
    return -int64_t(probe + 1);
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
    uint8_t b = key->hash;
    // Positions 1..count + 1 must exist. Growth keeps spare entries; after a
    // failed one there may be none, and one more try decides.
    if (!ZR_Items.bucket[b] || ZR_Items.bucketCount[b] + 1 >= ZR_Items.bucketCapacity[b]) {
        ZR_ItemBucketResize(b, 1);
        if (!ZR_Items.bucket[b] || ZR_Items.bucketCount[b] + 1 >= ZR_Items.bucketCapacity[b])
            ZR_RuntimeOutOfMemory();
    }
    uint32_t *entries = ZR_Items.bucket[b];
    uint32_t count = ZR_Items.bucketCount[b];

    // The hint is the last probe of the search; the place is at or after it.
    int64_t start = hint - 2;
    if (start < 1)
        start = 1;
    if (start > int64_t(count) + 1)
        start = int64_t(count) + 1;
    uint32_t pos = uint32_t(start);
    while (pos <= count && entries[pos] != 0 &&
           ZR_ItemCompare(key, &ZR_Items.table[entries[pos]]) > 0)
        pos++;

    count++;
    ZR_Items.bucketCount[b] = count;
    for (uint32_t i = count; i > pos; i--) {
        entries[i] = entries[i - 1];
        ZR_Items.table[entries[i]].bucketPos++;
    }
    entries[pos] = number;

    zritem *record = &ZR_Items.table[number];
    record->length = key->length;
    record->refCount = 0;
    record->type = key->type;
    record->bits &= uint8_t(~(ZR_ITEM_FIXED | ZR_ITEM_ROOT));
    record->staticCount &= uint16_t(~ZR_STATIC_COUNT_MASK);
    record->flags &= uint8_t(~ZR_ITEM_UNIQUE);
    record->bucketPos = pos;
    record->hash = b;

    ZR_ItemArrayResize(b, 1);
    ZR_StoreUnlock(wasLocked, __FILE__, line);
}

void ZR_ItemIndexRemove(uint32_t number) {
    zritem *record = &ZR_Items.table[number];
    uint32_t pos = record->bucketPos;
    if (pos == 0)
        return;
    uint8_t b = record->hash;
    uint32_t *entries = ZR_Items.bucket[b];
    uint32_t count = ZR_Items.bucketCount[b];
    for (uint32_t i = pos; i < count; i++) {
        entries[i] = entries[i + 1];
        ZR_Items.table[entries[i]].bucketPos--;
    }
    entries[count] = 0;
    ZR_Items.bucketCount[b] = count - 1;
    record->bucketPos = 0;
}

bool ZR_IsNativeName(const char *text) {
    if (!text)
        return false;
    zritem key;
    int64_t n = ZR_ItemFind(text, int64_t(strlen(text)), ZR_TYPE_STRING, &key);
    zrtableread section;
    return n > 0 && (ZR_StoreTable()[n].flags & ZR_ITEM_NATIVE_NAME) != 0;
}
