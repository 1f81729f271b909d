// Reference counting. Counts change without lock 0; an item goes when its
// last ordinary and its last static reference are gone.
#include "runtime/zrruntime.h"
#include "runtime/zrstore_internal.h"

bool ZR_IsItemValue(zrvalue value) {
    zrtableread section;
    return ZR_LiveRecord(value) != nullptr;
}

zrvalue ZR_ItemAddRef(zrvalue value) {
    zrtableread section;
    if (zritem *record = ZR_LiveRecord(value))
        record->refCount++;
    return value;
}

namespace {

// Whether the item has no reference left; the read section ends before
// the free, which takes lock 0.
bool Unreferenced(const zritem *record) {
    return int32_t(record->refCount) < 1 && (record->staticCount & ZR_STATIC_COUNT_MASK) == 0;
}

} // namespace

void ZR_ItemRelease(zrvalue value) {
    bool gone;
    {
        zrtableread section;
        zritem *record = ZR_LiveRecord(value);
        if (!record)
            return;
        record->refCount--;
        gone = Unreferenced(record);
    }
    if (gone)
        ZR_ItemFree(value);
}

void ZR_ItemReleaseFixed(zrvalue value) {
    bool gone;
    {
        zrtableread section;
        zritem *record = ZR_LiveRecord(value);
        if (!record)
            return;
        // The count wraps within its 14 bits; the top two bits stay.
        record->staticCount = uint16_t((record->staticCount & ~ZR_STATIC_COUNT_MASK) |
                                       ((record->staticCount - 1) & ZR_STATIC_COUNT_MASK));
        gone = Unreferenced(record);
    }
    if (gone)
        ZR_ItemFree(value);
}
