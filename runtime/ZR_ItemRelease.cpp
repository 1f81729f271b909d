// Reference counting. Counts change atomically without lock 0; an item goes
// when its last ordinary and its last static reference are gone and, under
// the lock, no lookup has taken a new one.
#include "runtime/zrruntime.h"
#include "runtime/zrstore_internal.h"

bool ZR_IsItemValue(zrvalue value) {
    zrtableread section;
    return ZR_LiveRecord(value) != nullptr;
}

zrvalue ZR_ItemAddRef(zrvalue value) {
    zrtableread section;
    if (zritem *record = ZR_LiveRecord(value))
        ZR_RefAdd(record);
    return value;
}

void ZR_ItemRelease(zrvalue value) {
    bool gone;
    {
        // The read section ends before the free, which takes lock 0.
        zrtableread section;
        zritem *record = ZR_LiveRecord(value);
        if (!record)
            return;
        gone = ZR_RefDrop(record) < 1 && ZR_StaticCount(record) == 0;
    }
    if (gone)
        ZR_ItemFreeUnreferenced(value);
}

void ZR_ItemReleaseFixed(zrvalue value) {
    bool gone;
    {
        zrtableread section;
        zritem *record = ZR_LiveRecord(value);
        if (!record)
            return;
        gone = ZR_StaticAdd(record, -1) == 0 && ZR_RefCount(record) < 1;
    }
    if (gone)
        ZR_ItemFreeUnreferenced(value);
}
