// Item store internals shared by the store's sources and its tests.
#ifndef ZR_RUNTIME_ZRSTORE_INTERNAL_H
#define ZR_RUNTIME_ZRSTORE_INTERNAL_H

#include <cstdint>

#include "runtime/zrruntime.h"

// Bits 55..32 of a value: the item number a handle names.
inline uint32_t ZR_HandleNumber(zrvalue value) {
    return uint32_t(value >> 32) & ZR_ITEM_NUMBER_MAX;
}

inline bool ZR_HasHandleTag(zrvalue value) {
    return (value >> 62) == 1;
}

// The record of a live item, or NULL. The pointer is good only until the
// next call that may grow the table.
inline zritem *ZR_LiveRecord(zrvalue value) {
    if (!ZR_HasHandleTag(value) || !ZR_Items.table)
        return nullptr;
    uint32_t n = ZR_HandleNumber(value);
    if (n == 0 || n > ZR_Items.highWater)
        return nullptr;
    zritem *record = &ZR_Items.table[n];
    return record->data ? record : nullptr;
}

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

#endif
