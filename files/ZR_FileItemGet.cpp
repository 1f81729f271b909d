// Small calls on values and items the file layer reads and writes through.
#include "files/zrfile.h"
#include "files/zrfile_internal.h"
#include "runtime/zrstore_internal.h"

// Both 0 and ZR_NULL_HANDLE count as no value.
bool ZR_HandleIsEmpty(zrvalue v) {
    return v == 0 || v == ZR_NULL_HANDLE;
}

zrfile *ZR_FileItemGet(zrvalue v) {
    // The length check makes sure the item holds a whole zrfile record before its data is cast.
    if (ZR_GetItemType(v) != ZR_TYPE_FILE || ZR_ItemLength(v) < sizeof(zrfile))
        return nullptr;
    return reinterpret_cast<zrfile *>(ZR_ItemData(v));
}

char *ZR_FileDataGet(zrvalue v) {
    return ZR_GetItemType(v) == ZR_TYPE_FILEDATA ? ZR_ItemData(v) : nullptr;
}

// Integers pass through unchanged. Any other value is converted without an instance.
uint64_t ZR_HandleToOs(zrvalue v) {
    if (ZR_IsInteger(v))
        return v;
    return uint64_t(ZR_ValueToInt(nullptr, v));
}

bool ZR_IsFileItem(zrvalue v) {
    return ZR_GetItemType(v) == ZR_TYPE_FILE;
}

bool ZR_IsFileDataItem(zrvalue v) {
    return ZR_GetItemType(v) == ZR_TYPE_FILEDATA;
}

bool ZR_IsMemBufItem(zrvalue v) {
    return ZR_GetItemType(v) == ZR_TYPE_MEMBUF;
}

void *ZR_MemBufGet(zrvalue v) {
    return ZR_GetItemType(v) == ZR_TYPE_MEMBUF ? ZR_ItemData(v) : nullptr;
}

bool ZR_IsTextItem(zrvalue v) {
    uint32_t type = ZR_GetItemType(v);
    // The handle tag is required as well as a string type.
    return ZR_HasHandleTag(v) && (type == ZR_TYPE_STRING || type == ZR_TYPE_BSTRING);
}

uint16_t *ZR_TextItemWide(zrvalue *slot) {
    return ZR_SlotBStringChars(nullptr, slot);
}

// Returns the bytes left from offset to the item's end. For example, length 100 with offset 40
// gives 60. Offset 100, or any negative offset, gives 0.
uint64_t ZR_FileMemoryRoom(zrvalue underlying, int64_t offset) {
    uint64_t length = ZR_ItemLength(underlying);
    return offset >= 0 && uint64_t(offset) < length ? length - uint64_t(offset) : 0;
}

bool ZR_FileItemIsInterned(zrvalue item) {
    zrtableread section;
    zritem *record = ZR_LiveRecord(item);
    // True only for a live record without ZR_ITEM_UNIQUE.
    return record && !(record->flags & ZR_ITEM_UNIQUE);
}
