// Growth of the item table: its capacity in steps of 1,024 records, keeping
// between 256 and 1,792 spare, so a record can always be taken without a
// test; its block in doublings (TableResize). The index grows on its
// own (ZR_ItemIndexResize).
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

// The table's capacity follows the steps of 1,024 records, but its block
// grows by doubling and shrinks only to half of an eighth: moving a large
// block costs the more the larger it is, so moving it every 1,024 records
// would make a long run of additions cost the square of their number. The
// records beyond the capacity read zero like those below it.
void TableResize(void) {
    uint32_t wanted = SteppedCapacity(ZR_Items.itemCapacity, ZR_Items.highWater);
    if (!ZR_Items.table) {
        ResizeArray(reinterpret_cast<void **>(&ZR_Items.table), &ZR_Items.highWater,
                    &ZR_Items.itemCapacity, sizeof(zritem), wanted);
        ZR_Items.tableRecords = ZR_Items.itemCapacity;
        return;
    }
    uint32_t records = ZR_Items.tableRecords;
    uint32_t target = records;
    if (wanted > records)
        target = wanted > records * 2 ? wanted : records * 2;
    else if (uint64_t(wanted) * 8 <= records)
        target = wanted * 2;
    if (target != records)
        ResizeArray(reinterpret_cast<void **>(&ZR_Items.table), &ZR_Items.highWater,
                    &ZR_Items.tableRecords, sizeof(zritem), target);
    // A failed growth keeps the capacity; the next resize tries again.
    if (wanted <= ZR_Items.tableRecords)
        ZR_Items.itemCapacity = wanted;
}

} // namespace

void ZR_ItemListResizeOne(void **array, uint32_t *count, uint32_t *capacity, uint32_t elementSize,
                          uint8_t locked) {
    const uint32_t line = __LINE__;
    uint8_t wasLocked = ZR_StoreLock(locked, __FILE__, line);
    ResizeArray(array, count, capacity, elementSize, SteppedCapacity(*capacity, *count));
    ZR_StoreUnlock(wasLocked, __FILE__, line);
}

void ZR_ItemArrayResize(int32_t which, uint8_t locked) {
    const uint32_t line = __LINE__;
    uint8_t wasLocked = ZR_StoreLock(locked, __FILE__, line);
    TableResize();
    // -1, the whole store: the index too.
    if (which == -1)
        ZR_ItemIndexResize(1);
    ZR_StoreUnlock(wasLocked, __FILE__, line);
}
