// Value slots: a cell that owns one reference of the item it holds. Every
// operation accepts a NULL slot and then does nothing.
#include "runtime/zrruntime.h"
#include "runtime/zrstore_internal.h"

zrvalue *ZR_SlotAssign(zrvalue *slot, zrvalue value) {
    if (!slot)
        return nullptr;
    zrvalue old = *slot;
    *slot = value;
    ZR_ItemRelease(old);
    return slot;
}

zrvalue *ZR_SlotStoreRef(zrvalue *slot, zrvalue value) {
    if (!slot)
        return nullptr;
    if (*slot != value) {
        // The new reference first: releasing the old value may free what
        // the new one is reached through.
        ZR_ItemAddRef(value);
        zrvalue old = *slot;
        *slot = value;
        ZR_ItemRelease(old);
    }
    return slot;
}

// The slot is emptied before the release, so a cycle that comes back to it
// finds nothing to release twice.
void ZR_SlotRelease(zrvalue *slot) {
    if (!slot)
        return;
    zrvalue old = *slot;
    *slot = ZR_NULL_HANDLE;
    ZR_ItemRelease(old);
}

void ZR_SlotFree(zrvalue *slot) {
    if (!slot)
        return;
    zrvalue old = *slot;
    *slot = ZR_NULL_HANDLE;
    ZR_ItemFree(old);
}

void ZR_SlotValueRelease(zrvalue *slot) {
    if (slot)
        ZR_ItemRelease(*slot);
}

zrvalue ZR_SlotValueRef(zrvalue *slot) {
    if (!slot || !ZR_IsItemValue(*slot))
        return ZR_NULL_HANDLE;
    return ZR_ItemAddRef(*slot);
}

bool ZR_SlotIsItem(const zrvalue *slot) {
    return slot && ZR_IsItemValue(*slot);
}

bool ZR_SlotIsEmpty(const zrvalue *slot) {
    return !slot || *slot == ZR_NULL_HANDLE;
}

bool ZR_SlotIsZeroOrEmpty(const zrvalue *slot) {
    return !slot || *slot == 0 || *slot == ZR_NULL_HANDLE;
}

uint32_t ZR_SlotType(const zrvalue *slot) {
    return slot ? ZR_GetItemType(*slot) : 0;
}

uint64_t ZR_SlotLength(const zrvalue *slot) {
    return slot ? ZR_ItemLength(*slot) : 0;
}

char *ZR_SlotData(const zrvalue *slot) {
    return slot ? ZR_ItemData(*slot) : nullptr;
}

bool ZR_SlotIsString(const zrvalue *slot) {
    return slot && ZR_IsString(*slot);
}

bool ZR_SlotIsArray(const zrvalue *slot) {
    return slot && ZR_IsArray(*slot);
}

bool ZR_SlotIsArrayIndex(const zrvalue *slot) {
    return slot && ZR_IsArrayIndex(*slot);
}

zrarray *ZR_SlotArrayData(const zrvalue *slot) {
    return slot ? ZR_ArrayData(*slot) : nullptr;
}

zrarrayindex *ZR_SlotArrayIndexData(const zrvalue *slot) {
    return slot ? ZR_ArrayIndexData(*slot) : nullptr;
}

// Copying bytes is a copy only for items that own nothing besides them: an
// item with a release (an ARRAY owns map nodes and references) stays as it
// is. When the copy cannot be had the slot keeps its value.
namespace {

// The bytes, length and type of the item in the slot, when it owns nothing
// besides its bytes.
bool PlainItem(const zrvalue *slot, const char **data, uint64_t *length, uint32_t *type) {
    zrtableread section;
    zritem *record = slot ? ZR_LiveRecord(*slot) : nullptr;
    if (!record || ZR_ItemTypeHasRelease(record->type))
        return false;
    *data = record->data;
    *length = record->length;
    *type = record->type;
    return true;
}

} // namespace

void ZR_SlotMakeUnique(zrvalue *slot) {
    const char *data;
    uint64_t length;
    uint32_t type;
    if (!PlainItem(slot, &data, &length, &type))
        return;
    zrvalue copy = ZR_ItemAddUniq(data, int64_t(length), type, 0);
    if (!ZR_ValueIsNull(copy))
        ZR_SlotAssign(slot, copy);
}

void ZR_SlotIntern(zrvalue *slot) {
    const char *data;
    uint64_t length;
    uint32_t type;
    if (!PlainItem(slot, &data, &length, &type))
        return;
    zrvalue interned = ZR_ItemAdd(data, int64_t(length), type, 0);
    if (!ZR_ValueIsNull(interned))
        ZR_SlotAssign(slot, interned);
}

zrvalue ZR_StackBadValue(void) {
    return ZR_NULL_HANDLE;
}

zrvalue *ZR_StackBadSlot(void) {
    return nullptr;
}
