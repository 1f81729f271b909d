// Growth of the item table and the bucket arrays: steps of 1,024 entries,
// keeping between 256 and 1,792 spare, so runs of additions or removals do
// not reallocate each time and a record can always be taken without a test.
// A bucket of fewer than 511 entries (each of most stores' buckets) takes a
// power of two from 16 entries instead: a fresh store's 256 buckets then
// take a few pages, not a megabyte written at every start.
#include "platform/win32.h"
#include "runtime/zrruntime.h"
#include "runtime/zrstore_internal.h"

zrtableguard ZR_TableGuard;
thread_local int32_t ZR_TableReadDepth;

namespace {

void Pause() {
    Sleep(0);
}

} // namespace

void ZR_TableWaitForMove(void) {
    // Step out while the table moves, then in again.
    for (;;) {
        ZR_TableGuard.readers.fetch_sub(1, std::memory_order_seq_cst);
        while (ZR_TableGuard.moving.load(std::memory_order_acquire))
            Pause();
        ZR_TableGuard.readers.fetch_add(1, std::memory_order_seq_cst);
        if (!ZR_TableGuard.moving.load(std::memory_order_seq_cst))
            return;
    }
}

void ZR_TableMoveBegin(void) {
    ZR_TableGuard.moving.store(1, std::memory_order_seq_cst);
    int32_t own = ZR_TableReadDepth > 0 ? 1 : 0;
    while (ZR_TableGuard.readers.load(std::memory_order_seq_cst) > own)
        Pause();
}

void ZR_TableMoveEnd(void) {
    ZR_TableGuard.moving.store(0, std::memory_order_release);
}

namespace {

uint32_t SteppedCapacity(uint32_t old, uint32_t count) {
    uint32_t wanted = old;
    while (wanted <= count + 256)
        wanted += 1024;
    while (wanted >= count + 1792)
        wanted -= 1024;
    if (wanted < 1024)
        wanted = 1024;
    return wanted;
}

// A small bucket keeps its size while positions 1 to count + 1 fit and it is
// more than a quarter used; otherwise it takes the smallest power of two
// that holds them. Growing one entry at a time thus ends where growing at
// once does. Past 512 entries it goes to the steps, never back.
uint32_t BucketCapacity(uint32_t old, uint32_t count) {
    if (old <= 512 && count + 2 <= 512) {
        if (old >= count + 2 && (old == 16 || (count + 2) * 4 > old))
            return old;
        uint32_t wanted = 16;
        while (wanted < count + 2)
            wanted *= 2;
        return wanted;
    }
    return SteppedCapacity(old < 1024 ? 1024 : old, count);
}

void ResizeArray(void **array, uint32_t *count, uint32_t *capacity, uint32_t elementSize,
                 uint32_t wanted) {
    uint32_t old = *capacity;
    uint64_t bytes = uint64_t(wanted) * elementSize;
    if (*array) {
        // A failed resize keeps the array as it is; the next resize tries
        // again, and only an array without a free entry ends the process.
        if (wanted != old) {
            ZR_TableMoveBegin();
            void *moved = ZR_MemRealloc(*array, bytes);
            if (moved) {
                __atomic_store_n(array, moved, __ATOMIC_RELEASE);
                *capacity = wanted;
            }
            ZR_TableMoveEnd();
        }
    } else {
        void *made = ZR_MemAlloc(bytes);
        __atomic_store_n(array, made, __ATOMIC_RELEASE);
        if (*array) {
            *capacity = wanted;
        } else {
            *count = 0;
            *capacity = 0;
        }
    }
}

} // namespace

void ZR_ItemListResizeOne(void **array, uint32_t *count, uint32_t *capacity, uint32_t elementSize,
                          uint8_t locked) {
    const uint32_t line = __LINE__;
    uint8_t wasLocked = ZR_StoreLock(locked, __FILE__, line);
    ResizeArray(array, count, capacity, elementSize, SteppedCapacity(*capacity, *count));
    ZR_StoreUnlock(wasLocked, __FILE__, line);
}

void ZR_ItemBucketResize(int32_t bucket, uint8_t locked) {
    if (bucket < 0 || bucket >= ZR_ITEM_BUCKETS)
        return;
    const uint32_t line = __LINE__;
    uint8_t wasLocked = ZR_StoreLock(locked, __FILE__, line);
    ResizeArray(reinterpret_cast<void **>(&ZR_Items.bucket[bucket]), &ZR_Items.bucketCount[bucket],
                &ZR_Items.bucketCapacity[bucket], sizeof(uint32_t),
                BucketCapacity(ZR_Items.bucketCapacity[bucket], ZR_Items.bucketCount[bucket]));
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
        ZR_ItemBucketResize(b, 1);
    ZR_StoreUnlock(wasLocked, __FILE__, line);
}
