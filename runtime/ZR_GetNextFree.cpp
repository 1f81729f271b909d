// Record allocation: the newest free record first, else the one above the
// high-water mark. The order decides item numbers, and with them the bytes
// of compiled scripts.
#include <cstring>

#include "runtime/zrruntime.h"
#include "runtime/zrstore_internal.h"

uint32_t ZR_GetNextFree(uint8_t locked) {
    const uint32_t line = __LINE__;
    uint8_t wasLocked = ZR_StoreLock(locked, __FILE__, line);
    uint32_t n = 0;
    if (!ZR_Items.table) {
        // No store: no record.
    } else if (ZR_Items.freeHead) {
        n = ZR_Items.freeHead;
        zritem *record = &ZR_Items.table[n];
        ZR_Items.freeHead = uint32_t(record->length);
        if (ZR_Items.freeHead)
            ZR_Items.table[ZR_Items.freeHead].type = 0;
        memset(record, 0, sizeof *record);
        ZR_Items.liveCount++;
    } else if (ZR_Items.highWater < ZR_ITEM_NUMBER_MAX) {
        // Item numbers have 24 bits: beyond them a number would alias the
        // null handle. Normally the table keeps spare records; after a
        // failed growth it may have none, and one more try decides.
        if (ZR_Items.highWater + 1 >= ZR_Items.itemCapacity) {
            ZR_ItemArrayResize(-2, 1);
            if (ZR_Items.highWater + 1 >= ZR_Items.itemCapacity)
                ZR_RuntimeOutOfMemory();
        }
        n = ZR_Items.highWater + 1;
        ZR_SetStoreHighWater(n);
        ZR_Items.liveCount++;
    }
    ZR_StoreUnlock(wasLocked, __FILE__, line);
    return n;
}
