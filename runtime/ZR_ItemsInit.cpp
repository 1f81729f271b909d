// Making and freeing the item store. Every store starts with the runtime
// command names as root items in command order, so that item n is command n.
#include <atomic>
#include <cstring>
#include <memory>
#include <new>

#include "runtime/zrcommandnames.h"
#include "runtime/zrruntime.h"
#include "runtime/zrstore_internal.h"

zritemstore ZR_Items;
zritemconstants ZR_ItemConstants;

namespace {

// Outside the store state, which every make and free zeroes.
std::atomic<uint32_t> storeGeneration{0};

} // namespace

uint32_t ZR_ItemsGeneration(void) {
    return storeGeneration.load(std::memory_order_acquire);
}

namespace {

// A command name on its way into the store, and its item number.
struct PlacedName {
    const char *data;
    uint32_t length;
    uint32_t number;
};

// The order of the index (ZR_ItemCompare) between a name and a record.
int CompareToRecord(const PlacedName &name, const zritem &record) {
    if (record.type != ZR_TYPE_STRING)
        return ZR_TYPE_STRING < record.type ? -1 : 1;
    if (name.length != record.length)
        return name.length < record.length ? -1 : 1;
    return name.length ? memcmp(name.data, record.data, name.length) : 0;
}

int CompareNames(const PlacedName &a, const PlacedName &b) {
    if (a.length != b.length)
        return a.length < b.length ? -1 : 1;
    return a.length ? memcmp(a.data, b.data, a.length) : 0;
}

// The command names placed at once, with lock 0 held, exactly as adding
// them one by one as roots would leave the store: records in order above
// the high-water mark and every bucket in key order, grown as the inserts
// would have grown it. False, with the store untouched, when that way does
// not apply (free records to reuse, a name equal to another or to an item
// already there); the caller then adds them one by one.
bool PlaceCommandNames(void) {
    const uint32_t count = ZR_RUNTIME_COMMAND_COUNT;
    const uint32_t first = ZR_Items.highWater + 1;
    if (!ZR_Items.table || ZR_Items.freeHead || uint64_t(first) + count > ZR_ITEM_NUMBER_MAX)
        return false;
    std::unique_ptr<PlacedName[]> names(new (std::nothrow) PlacedName[count]);
    std::unique_ptr<uint32_t[]> merged(new (std::nothrow) uint32_t[count + ZR_Items.highWater]);
    if (!names || !merged)
        return false;

    // The names grouped by bucket, in order within each.
    uint32_t added[ZR_ITEM_BUCKETS] = {};
    uint32_t start[ZR_ITEM_BUCKETS + 1] = {};
    std::unique_ptr<uint8_t[]> hashes(new (std::nothrow) uint8_t[count]);
    if (!hashes)
        return false;
    for (uint32_t i = 0; i < count; i++) {
        const char *text = RuntimeCommandTable[i + 1];
        size_t length = strlen(text);
        hashes[i] = ZR_ItemHash(text, length);
        added[hashes[i]]++;
    }
    for (int b = 0; b < ZR_ITEM_BUCKETS; b++)
        start[b + 1] = start[b] + added[b];
    uint32_t fill[ZR_ITEM_BUCKETS];
    memcpy(fill, start, sizeof fill);
    for (uint32_t i = 0; i < count; i++) {
        const char *text = RuntimeCommandTable[i + 1];
        PlacedName name{text, uint32_t(strlen(text)), first + i};
        // Insertion into the bucket's group, which stays short.
        uint32_t at = fill[hashes[i]]++;
        while (at > start[hashes[i]] && CompareNames(name, names[at - 1]) < 0) {
            names[at] = names[at - 1];
            at--;
        }
        if (at > start[hashes[i]] && CompareNames(name, names[at - 1]) == 0)
            return false;
        names[at] = name;
    }

    // Each bucket's entries after the inserts, the items there already
    // merged in; an equal pair means the one-by-one way.
    uint32_t mergedStart[ZR_ITEM_BUCKETS + 1] = {};
    for (int b = 0; b < ZR_ITEM_BUCKETS; b++) {
        const uint32_t *entries = ZR_Items.bucket[b];
        uint32_t old = ZR_Items.bucketCount[b];
        uint32_t out = mergedStart[b], i = start[b], j = 1;
        while (i < start[b + 1] || j <= old) {
            if (j > old) {
                merged[out++] = names[i++].number;
                continue;
            }
            if (i == start[b + 1]) {
                merged[out++] = entries[j++];
                continue;
            }
            int order = CompareToRecord(names[i], ZR_Items.table[entries[j]]);
            if (order == 0)
                return false;
            merged[out++] = order < 0 ? names[i++].number : entries[j++];
        }
        mergedStart[b + 1] = out;
    }

    // Everything fits: the records, then the buckets.
    ZR_SetStoreHighWater(first + count - 1);
    ZR_ItemArrayResize(-2, 1);
    if (ZR_Items.highWater + 1 >= ZR_Items.itemCapacity)
        ZR_RuntimeOutOfMemory();
    ZR_Items.liveCount += count;
    for (uint32_t i = 0; i < count; i++) {
        const PlacedName &name = names[i];
        zritem *record = &ZR_Items.table[name.number];
        memset(record, 0, sizeof *record);
        record->data = const_cast<char *>(name.data);
        record->length = name.length;
        record->type = ZR_TYPE_STRING;
        record->bits = ZR_ITEM_ROOT;
        record->hash = hashes[name.number - first];
    }
    for (int b = 0; b < ZR_ITEM_BUCKETS; b++) {
        if (!added[b])
            continue;
        uint32_t total = mergedStart[b + 1] - mergedStart[b];
        ZR_Items.bucketCount[b] = total;
        ZR_ItemBucketResize(b, 1);
        if (!ZR_Items.bucket[b] || total + 1 >= ZR_Items.bucketCapacity[b])
            ZR_RuntimeOutOfMemory();
        uint32_t *entries = ZR_Items.bucket[b];
        for (uint32_t pos = 1; pos <= total; pos++) {
            entries[pos] = merged[mergedStart[b] + pos - 1];
            ZR_Items.table[entries[pos]].bucketPos = pos;
        }
    }
    return true;
}

} // namespace

void ZR_RegisterCommandNames(void) {
    const uint32_t line = __LINE__;
    ZR_Lock(1, __FILE__, line);
    bool placed = PlaceCommandNames();
    ZR_Unlock(1, __FILE__, line);
    if (placed)
        return;
    for (uint32_t slot = 1; slot <= ZR_RUNTIME_COMMAND_COUNT; slot++)
        ZR_ItemAddRootName(RuntimeCommandTable[slot], 0);
}

void ZR_ItemsInit(uint8_t makeConstants) {
    // A store still there would otherwise be dropped with everything in it.
    if (ZR_Items.table)
        ZR_ItemsFree();
    storeGeneration.fetch_add(1, std::memory_order_acq_rel);

    const uint32_t line = __LINE__;
    ZR_Lock(1, __FILE__, line);
    memset(&ZR_Items, 0, sizeof ZR_Items);
    ZR_ItemArrayResize(-1, 1);
    // Without a table there is no store, and the command numbering the
    // compiled output depends on could not be made.
    if (!ZR_Items.table)
        ZR_RuntimeOutOfMemory();

    memset(&ZR_ItemConstants, 0, sizeof ZR_ItemConstants);
    ZR_ItemConstants.made = makeConstants;
    if (makeConstants) {
        ZR_ItemConstants.zeroHandle = ZR_ItemAddRootName("0", 1);
        ZR_ItemConstants.oneHandle = ZR_ItemAddRootName("1", 1);
        ZR_ItemConstants.zeroCode = ZR_ValueCode(ZR_ItemConstants.zeroHandle);
        ZR_ItemConstants.oneCode = ZR_ValueCode(ZR_ItemConstants.oneHandle);
    }
    ZR_RegisterCommandNames();
    ZR_Unlock(1, __FILE__, line);

    // The colours make items of their own, which take the lock themselves.
    ZR_ColorsRegister();
}

void ZR_ItemsFree(void) {
    const uint32_t line = __LINE__;
    ZR_Lock(1, __FILE__, line);
    // The index goes first, whole: no item is looked up while the store is
    // dropped, and taking each entry out of its sorted bucket one at a time
    // would shift half a bucket per item.
    for (uint32_t n = 1; n <= ZR_Items.highWater; n++)
        ZR_Items.table[n].bucketPos = 0;
    for (int b = 0; b < ZR_ITEM_BUCKETS; b++)
        ZR_Items.bucketCount[b] = 0;
    // Releases may free items above the one being freed; ZR_ItemFree skips
    // numbers that are free or trimmed away by then.
    for (uint32_t n = ZR_Items.highWater; n >= 1; n--)
        ZR_ItemFreeIndex(ZR_IndexCode(n));
    ZR_ItemKeptTextsFree();
    ZR_MemFreeNull(reinterpret_cast<void **>(&ZR_Items.table));
    for (int b = 0; b < ZR_ITEM_BUCKETS; b++)
        ZR_MemFreeNull(reinterpret_cast<void **>(&ZR_Items.bucket[b]));
    memset(&ZR_Items, 0, sizeof ZR_Items);
    StubItemsFreeHook(0);
    ZR_Unlock(1, __FILE__, line);
}
