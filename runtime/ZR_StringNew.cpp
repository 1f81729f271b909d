// New unique zero-filled items: STRINGs of n bytes and BSTRINGs of n units.
#include <cstring>

#include "runtime/zrruntime.h"
#include "runtime/zrvalues_internal.h"

zrvalue ZR_ItemNewZero(uint64_t size, uint32_t type) {
    if (size > ZR_MEM_MAX_SIZE)
        return ZR_NULL_HANDLE;
    // Without data the store zero-fills the new item.
    return ZR_ItemAddUniq(nullptr, static_cast<int64_t>(size), type, 0);
}

zrvalue ZR_StringNew(uint64_t n) {
    return ZR_ItemNewZero(n, ZR_TYPE_STRING);
}

zrvalue ZR_BStringNew(const uint16_t *source, uint64_t n) {
    // 2n + 6 may not wrap: anything near that is far beyond the heap's limit.
    if (n > ZR_MEM_MAX_SIZE / 2)
        return ZR_NULL_HANDLE;
    zrvalue handle = ZR_ItemNewZero(2 * n + 6, ZR_TYPE_BSTRING);
    zrbstring *record = reinterpret_cast<zrbstring *>(ZR_ItemData(handle));
    if (!record)
        return handle;
    record->length = static_cast<uint32_t>(n);
    if (source && n)
        memcpy(ZR_BStringUnits(record), source, 2 * n);
    return handle;
}
