// The colour dictionary: each colour name (a root STRING) mapped to a COLOR
// item of the current store, made again for every store.
#include "runtime/zrruntime.h"

zrvalue ZR_ColorDictionary = ZR_NULL_HANDLE;

zrvalue ZR_ColorItemCreate(const zrcolor *record) {
    return ZR_ItemAddUniq(record, sizeof(zrcolor), ZR_TYPE_COLOR, 0);
}

void ZR_ColorsRegister(void) {
    // Whatever the slot holds belongs to a freed store; in this one the
    // number may name a live item that is not ours to release.
    ZR_ColorDictionary = ZR_NULL_HANDLE;
    for (int i = 1; i <= ZR_COLOR_COUNT; i++) {
        // The dictionary's reference comes on top of the making one, which
        // stays until the store is freed.
        zrvalue item = ZR_ColorItemCreate(&ZR_ColorTable[i]);
        zrvalue name = ZR_ItemAddRootName(ZR_ColorNames[i], 0);
        ZR_ArraySetValue(&ZR_ColorDictionary, name, item);
    }
}

bool ZR_ColorLookup(zrvalue *slot) {
    if (!slot)
        return false;
    zrelement *element = ZR_ArrayGet(&ZR_ColorDictionary, *slot, 1);
    if (!element)
        return false;
    ZR_SlotStoreRef(slot, element->value);
    return true;
}
