// Renumbering the integer keys of an ARRAY around an insertion or a
// deletion. Only integer keys move (in 64 bits); a key that cannot move
// because its new key is taken stays, and nothing is stored over it.
#include "runtime/zrruntime.h"

namespace {

void Move(zrarray *record, zrelement *element, int64_t by) {
    if (!element || !ZR_IsInteger(element->key))
        return;
    int64_t key = ZR_ValueToInt64(nullptr, element->key), moved;
    if (__builtin_add_overflow(key, by, &moved))
        return;
    ZR_ArrayElementRekey(record, element, ZR_MakeInt(moved));
}

void ShiftKeys(zrvalue *array, zrarray *record, int64_t at, int64_t n, zrarray *source) {
    zrelement *anchor = ZR_ArrayFindKey(record, ZR_MakeInt(at), nullptr);
    if (!anchor)
        return;
    int64_t q = ZR_ArrayPositionOfKey(record, anchor);

    if (n > 0) {
        if (source && n > source->count)
            n = source->count;
        for (int64_t pos = record->count - 1; pos >= q; pos--)
            Move(record, ZR_ArrayRecAt(record, pos), n);
        for (int64_t i = 0; i < n; i++) {
            int64_t key;
            if (__builtin_add_overflow(at, i, &key))
                break;
            if (ZR_ArrayFindKey(record, ZR_MakeInt(key), nullptr))
                continue; // an element that could not move keeps its place
            zrelement *from = source ? ZR_ArrayRecAt(source, i) : nullptr;
            if (from)
                ZR_ArraySetValueAttrib(array, ZR_MakeInt(key), from->value, from->attribute);
            else
                ZR_ArraySetValue(array, ZR_MakeInt(key), ZR_NULL_HANDLE);
        }
        return;
    }
    ZR_ArrayDeleteAt(nullptr, record, q, n == INT64_MIN ? INT64_MAX : -n);
    for (int64_t pos = q; pos < record->count; pos++)
        Move(record, ZR_ArrayRecAt(record, pos), n);
}

} // namespace

void ZR_ArrayShiftKeys(zrvalue *slot, int64_t at, int64_t n, zrarray *source) {
    zrarray *record = ZR_SlotArrayData(slot);
    if (!record || n == 0 || record->count == 0)
        return;
    // The slot may be an element of the ARRAY itself (a[1] holding a), and
    // moving or deleting that element frees its node: the work goes through
    // a held copy of the handle.
    zrvalue array = ZR_ItemAddRef(*slot);
    ShiftKeys(&array, record, at, n, source);
    ZR_ItemRelease(array);
}
