// Changing an item's length. A sole holder changes the item in place;
// shared interned items, fixed and root items are copied instead.
#include <cstring>

#include "runtime/zrruntime.h"
#include "runtime/zrruntime_internal.h"
#include "runtime/zrstore_internal.h"

namespace {

// Whether the item may change in place: a sole holder's item (or a unique
// one) that is neither fixed nor root, with bytes of a heap block of its own
// (kept texts, ZR_ItemsKeepTexts, are not).
bool ChangesInPlace(const zritem *record) {
    return !(record->bits & (ZR_ITEM_FIXED | ZR_ITEM_ROOT)) &&
           (ZR_RefCount(record) <= 1 || (record->flags & ZR_ITEM_UNIQUE)) &&
           ZR_MemIsLive(record->data);
}

} // namespace

zrvalue ZR_ItemResize(zrvalue value, uint64_t newLength) {
    uint32_t type;
    {
        zrtableread section;
        zritem *record = ZR_LiveRecord(value);
        if (!record)
            return value;
        type = record->type;
    }
    // Also keeps newLength + 4 from wrapping.
    if (newLength > ZR_MEM_MAX_SIZE - 4)
        return ZR_NullHandle();
    uint32_t n = ZR_HandleNumber(value);

    // Decided under lock 0: another thread may find an interned item and
    // take a reference until it leaves the index.
    const uint32_t line = __LINE__;
    ZR_Lock(1, __FILE__, line);
    zritem *record = &ZR_Items.table[n];
    if (ChangesInPlace(record)) {
        uint64_t oldLength = record->length;
        char *moved = static_cast<char *>(ZR_MemRealloc(record->data, newLength + 4));
        if (!moved) {
            // The item stays as it was; the caller's reference with it.
            ZR_Unlock(1, __FILE__, line);
            return ZR_NullHandle();
        }
        record->data = moved;
        // Its key changes: an interned item leaves the index and from now
        // on is unique.
        if (!(record->flags & ZR_ITEM_UNIQUE)) {
            ZR_ItemIndexRemove(n);
            record->flags |= ZR_ITEM_UNIQUE;
            record->hash = 0;
        }
        memset(moved + (oldLength < newLength ? oldLength : newLength), 0, 4);
        record->length = newLength;
        ZR_Unlock(1, __FILE__, line);
        return value;
    }
    ZR_Unlock(1, __FILE__, line);

    zrvalue copy = ZR_ItemAddUniq(nullptr, int64_t(newLength), type, 0);
    if (ZR_ValueIsNull(copy))
        return copy;
    uint64_t length = ZR_ItemLength(value);
    memcpy(ZR_ItemData(copy), ZR_ItemData(value), length < newLength ? length : newLength);
    ZR_ItemRelease(value);
    return copy;
}
