// Growth of the item table and the bucket arrays: steps of 1,024 entries,
// keeping between 256 and 1,792 spare, so runs of additions or removals do
// not reallocate each time and a record can always be taken without a test.
#include "runtime/zrruntime.h"
#include "runtime/zrstore_internal.h"

void ZR_ItemListResizeOne(void **array, uint32_t *count, uint32_t *capacity, uint32_t elementSize,
                          uint8_t locked) {
    const uint32_t line = __LINE__;
    uint8_t wasLocked = ZR_StoreLock(locked, __FILE__, line);
    uint32_t old = *capacity;
    uint32_t wanted = old;
    while (wanted <= *count + 256)
        wanted += 1024;
    while (wanted >= *count + 1792)
        wanted -= 1024;
    if (wanted < 1024)
        wanted = 1024;
    uint64_t bytes = uint64_t(wanted) * elementSize;
    if (*array) {
        // A failed resize keeps the array as it is; the next resize tries
        // again, and only an array without a free entry ends the process.
        if (wanted != old) {
            void *moved = ZR_MemRealloc(*array, bytes);
            if (moved) {
                *array = moved;
                *capacity = wanted;
            }
        }
    } else {
        *array = ZR_MemAlloc(bytes);
        if (*array) {
            *capacity = wanted;
        } else {
            *count = 0;
            *capacity = 0;
        }
    }
    ZR_StoreUnlock(wasLocked, __FILE__, line);
}

void ZR_ItemArrayResize(int32_t bucket, uint8_t locked) {
    const uint32_t line = __LINE__;
    uint8_t wasLocked = ZR_StoreLock(locked, __FILE__, line);
    ZR_ItemListResizeOne(reinterpret_cast<void **>(&ZR_Items.table), &ZR_Items.highWater,
                         &ZR_Items.itemCapacity, sizeof(zritem), 1);
    int32_t first = bucket, last = bucket;
    if (bucket == -1) {
        first = 0;
        last = ZR_ITEM_BUCKETS - 1;
    } else if (bucket < 0 || bucket >= ZR_ITEM_BUCKETS) {
        last = first - 1;
    }
    for (int32_t b = first; b <= last; b++)
        ZR_ItemListResizeOne(reinterpret_cast<void **>(&ZR_Items.bucket[b]),
                             &ZR_Items.bucketCount[b], &ZR_Items.bucketCapacity[b],
                             sizeof(uint32_t), 1);
    ZR_StoreUnlock(wasLocked, __FILE__, line);
}
