// The instance's two tables keyed by item handles. The table holds one
// reference of each key (and, for values, of each value). A removal that the
// release of its key reaches again is ignored.
#include "runtime/zrruntime.h"

namespace {

uint8_t handleTableBusy;
uint8_t valueTableBusy;

} // namespace

uint32_t ZR_InstTableGet(zrinstance *instance, zrvalue key) {
    if (!instance || !ZR_IsItemValue(key))
        return 0;
    uint32_t *stored = ZR_MapFind(&instance->handleTable, key);
    return stored ? *stored : 0;
}

zrvalue ZR_InstTableSet(zrinstance *instance, zrvalue key, uint32_t number) {
    if (!instance || !ZR_IsItemValue(key))
        return ZR_NULL_HANDLE;
    if (uint32_t *stored = ZR_MapFind(&instance->handleTable, key)) {
        *stored = number;
        return key;
    }
    ZR_ItemAddRef(key);
    if (!ZR_MapU32Insert(&instance->handleTable, key, number)) {
        ZR_ItemRelease(key);
        return ZR_NULL_HANDLE;
    }
    return key;
}

void ZR_InstTableRemove(zrinstance *instance, zrvalue key) {
    if (!instance || !ZR_IsItemValue(key) || handleTableBusy ||
        !ZR_MapFind(&instance->handleTable, key))
        return;
    handleTableBusy = 1;
    ZR_ItemRelease(key);
    ZR_MapU32Remove(&instance->handleTable, key, nullptr, nullptr);
    handleTableBusy = 0;
}

zrvalue ZR_InstValueGet(zrinstance *instance, zrvalue key) {
    if (!instance || !ZR_IsItemValue(key))
        return ZR_ZeroValue();
    uint64_t *stored = ZR_MapFind(&instance->valueTable, key);
    return stored ? *stored : ZR_ZeroValue();
}

zrvalue ZR_InstValueSet(zrinstance *instance, zrvalue key, zrvalue value) {
    if (!instance || !ZR_IsItemValue(key))
        return ZR_NULL_HANDLE;
    ZR_ItemAddRef(value);
    if (uint64_t *stored = ZR_MapFind(&instance->valueTable, key)) {
        ZR_SlotAssign(stored, value);
        return key;
    }
    ZR_ItemAddRef(key);
    if (!ZR_MapU64Insert(&instance->valueTable, key, value)) {
        ZR_ItemRelease(key);
        ZR_ItemRelease(value);
        return ZR_NULL_HANDLE;
    }
    return key;
}

void ZR_InstValueRemove(zrinstance *instance, zrvalue key) {
    if (!instance || !ZR_IsItemValue(key) || valueTableBusy)
        return;
    uint64_t *stored = ZR_MapFind(&instance->valueTable, key);
    if (!stored)
        return;
    valueTableBusy = 1;
    ZR_ItemRelease(key);
    // The node stays until the removal below, so the payload's address holds.
    ZR_SlotRelease(stored);
    ZR_MapU64Remove(&instance->valueTable, key, nullptr, nullptr);
    valueTableBusy = 0;
}
