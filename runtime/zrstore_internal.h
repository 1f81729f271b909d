// Item store internals shared by the store's sources and its tests.
#ifndef ZR_RUNTIME_ZRSTORE_INTERNAL_H
#define ZR_RUNTIME_ZRSTORE_INTERNAL_H

#include <atomic>
#include <cstdint>

#include "runtime/zrruntime.h"

// Bits 55..32 of a value: the item number a handle names.
inline uint32_t ZR_HandleNumber(zrvalue value) {
    return uint32_t(value >> 32) & ZR_ITEM_NUMBER_MAX;
}

inline bool ZR_HasHandleTag(zrvalue value) {
    return (value >> 62) == 1;
}

// Threads and the moving table. Lock 0 guards the store's structure, but
// the accessors and the reference counts work on records without it, each
// thread on items of its own. Growing or trimming the table (or a bucket
// array) reallocates it, so those accesses run in a read section: the move
// waits, holding lock 0, until no other thread is in one, and no section
// starts while it moves. A section must not take a lock or call anything
// that may move the table; sections nest within a thread.
struct zrtableguard {
    std::atomic<int32_t> readers;
    std::atomic<uint8_t> moving;
};
extern zrtableguard ZR_TableGuard;
extern thread_local int32_t ZR_TableReadDepth;

void ZR_TableWaitForMove(void);

inline void ZR_TableReadBegin(void) {
    if (ZR_TableReadDepth++ > 0)
        return;
    ZR_TableGuard.readers.fetch_add(1, std::memory_order_seq_cst);
    if (ZR_TableGuard.moving.load(std::memory_order_seq_cst))
        ZR_TableWaitForMove();
}

inline void ZR_TableReadEnd(void) {
    if (--ZR_TableReadDepth == 0)
        ZR_TableGuard.readers.fetch_sub(1, std::memory_order_release);
}

// A read section for the life of the object.
struct zrtableread {
    zrtableread() { ZR_TableReadBegin(); }
    ~zrtableread() { ZR_TableReadEnd(); }
    zrtableread(const zrtableread &) = delete;
    zrtableread &operator=(const zrtableread &) = delete;
};

// Moving a store array, lock 0 held: waits for the other threads' read
// sections to end and keeps new ones out until ZR_TableMoveEnd.
void ZR_TableMoveBegin(void);
void ZR_TableMoveEnd(void);

// The table pointer and the high-water mark as a thread outside lock 0
// reads them; the holder of lock 0 writes them with ZR_StoreHighWater and
// the move.
inline zritem *ZR_StoreTable(void) {
    return __atomic_load_n(&ZR_Items.table, __ATOMIC_ACQUIRE);
}

inline uint32_t ZR_StoreHighWater(void) {
    return __atomic_load_n(&ZR_Items.highWater, __ATOMIC_RELAXED);
}

inline void ZR_SetStoreHighWater(uint32_t n) {
    __atomic_store_n(&ZR_Items.highWater, n, __ATOMIC_RELAXED);
}

// The record of a live item, or NULL; to be used inside a read section (or
// under lock 0), and good only until it ends.
inline zritem *ZR_LiveRecord(zrvalue value) {
    zritem *table = ZR_StoreTable();
    if (!ZR_HasHandleTag(value) || !table)
        return nullptr;
    uint32_t n = ZR_HandleNumber(value);
    if (n == 0 || n > ZR_StoreHighWater())
        return nullptr;
    zritem *record = &table[n];
    return record->data ? record : nullptr;
}

// Reference counts. Interned items are shared between threads (two threads
// that make the same text hold one item), so every count changes atomically,
// also under lock 0, where the lookups that hand out references count. A
// count that falls to nothing does not free the item at once: the freeing
// checks again under lock 0 that no lookup has taken a reference since
// (ZR_ItemFreeUnreferenced), and takes the item out of the index there, so
// no lookup finds an item on its way out.
inline void ZR_RefAdd(zritem *record) {
    __atomic_fetch_add(&record->refCount, 1u, __ATOMIC_RELAXED);
}

// The count after dropping one reference.
inline int32_t ZR_RefDrop(zritem *record) {
    return int32_t(__atomic_sub_fetch(&record->refCount, 1u, __ATOMIC_ACQ_REL));
}

inline int32_t ZR_RefCount(const zritem *record) {
    return int32_t(__atomic_load_n(&record->refCount, __ATOMIC_ACQUIRE));
}

inline uint32_t ZR_StaticCount(const zritem *record) {
    return __atomic_load_n(&record->staticCount, __ATOMIC_ACQUIRE) & ZR_STATIC_COUNT_MASK;
}

// Adds delta to the static count's low 14 bits, wrapping within them; the
// top two bits stay. Returns the new count.
inline uint32_t ZR_StaticAdd(zritem *record, int32_t delta) {
    uint16_t old = __atomic_load_n(&record->staticCount, __ATOMIC_RELAXED);
    uint16_t next;
    do {
        next = uint16_t((old & ~ZR_STATIC_COUNT_MASK) | ((old + delta) & ZR_STATIC_COUNT_MASK));
    } while (!__atomic_compare_exchange_n(&record->staticCount, &old, next, true, __ATOMIC_ACQ_REL,
                                          __ATOMIC_RELAXED));
    return next & ZR_STATIC_COUNT_MASK;
}

inline bool ZR_Unreferenced(const zritem *record) {
    return ZR_RefCount(record) < 1 && ZR_StaticCount(record) == 0;
}

// ZR_ItemFree of an item whose last reference went, when under lock 0 it is
// still without one (and neither root nor on its way out already).
void ZR_ItemFreeUnreferenced(zrvalue handle);

// Scoped use of lock 0: take it unless the caller holds it already. The
// result is what ZR_StoreUnlock needs to know.
inline uint8_t ZR_StoreLock(uint8_t locked, const char *file, uint32_t line) {
    if (!locked)
        ZR_Lock(1, file, line);
    return locked;
}

inline void ZR_StoreUnlock(uint8_t wasLocked, const char *file, uint32_t line) {
    if (!wasLocked)
        ZR_Unlock(1, file, line);
}

// True when freeing an item of this type runs anything besides giving back
// its bytes and its record.
bool ZR_ItemTypeHasRelease(uint32_t type);

// Returns record n, taken by ZR_GetNextFree for an item whose bytes could not
// be had, to the free list as a freed record goes (cleared, pushed, trimmed).
// Caller holds lock 0; n is not indexed.
void ZR_ItemRecordGiveBack(uint32_t n);
// Drops the chunks of kept texts (ZR_ItemsKeepTexts); for the store's end.
void ZR_ItemKeptTextsFree(void);

#endif
