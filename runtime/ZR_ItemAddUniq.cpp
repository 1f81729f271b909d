// Unique items: never indexed, never found by content (arrays, colours,
// buffers, and copies that are about to change).
#include <cstring>

#include "runtime/zrruntime.h"
#include "runtime/zrstore_internal.h"

namespace {

// Record n holds block (length bytes, then at least four zero bytes) from
// now on.
void FillRecord(uint32_t n, char *block, uint64_t length, uint32_t type) {
    zritem *record = &ZR_Items.table[n];
    record->data = block;
    record->length = length;
    // One reference, the caller's, and no static count; neither fixed nor root, so the item goes
    // like any other.
    record->refCount = 1;
    record->type = type;
    record->bits &= uint8_t(~(ZR_ITEM_FIXED | ZR_ITEM_ROOT));
    record->flags |= ZR_ITEM_UNIQUE;
    // Unique items are never indexed, so bucketPos and hash stay zero.
    record->bucketPos = 0;
    record->hash = 0;
    // Which is -2, not -1, so only the table is resized and the index is left alone.
    ZR_ItemArrayResize(-2, 1);
}

} // namespace

zrvalue ZR_ItemAddUniq(const void *data, int64_t length, uint32_t type, uint8_t locked) {
    if (!ZR_StoreTable())
        return ZR_NullHandle();
    const uint32_t line = __LINE__;
    uint8_t wasLocked = ZR_StoreLock(locked, __FILE__, line);
    // A negative length counts as zero, so the block still holds its four trailing bytes.
    uint64_t n64 = length > 0 ? uint64_t(length) : 0;
    uint32_t n = ZR_GetNextFree(1);
    if (n) {
        // With null data the block is allocated uncopied; either way it has four bytes beyond the
        // length.
        char *copy =
            static_cast<char *>(data ? ZR_MemAllocCopy(data, n64, n64 + 4) : ZR_MemAlloc(n64 + 4));
        if (copy) {
            FillRecord(n, copy, n64, type);
        } else {
            // Without memory the record is given back and the handle made from number 0 is
            // returned.
            ZR_ItemRecordGiveBack(n);
            n = 0;
        }
    }
    ZR_StoreUnlock(wasLocked, __FILE__, line);
    return ZR_MakeHandle(n);
}

zrvalue ZR_ItemAdoptUniq(void *block, int64_t length, uint32_t type, uint8_t locked) {
    if (!ZR_StoreTable() || !block)
        return ZR_NullHandle();
    uint64_t n64 = length > 0 ? uint64_t(length) : 0;
    // The caller's block must have room for length plus four bytes; this zeroes the four beyond
    // the data.
    memset(static_cast<char *>(block) + n64, 0, 4);
    const uint32_t line = __LINE__;
    uint8_t wasLocked = ZR_StoreLock(locked, __FILE__, line);
    uint32_t n = ZR_GetNextFree(1);
    if (n)
        FillRecord(n, static_cast<char *>(block), n64, type);
    ZR_StoreUnlock(wasLocked, __FILE__, line);
    return ZR_MakeHandle(n);
}
