// Arrays and references reached through an argument: the value itself, or
// the variable it names.
#include "runtime/zrruntime.h"

zrarray *ZR_ArrayOfValueOrName(zrinstance *instance, zrvalue value) {
    if (zrarray *record = ZR_ArrayData(value))
        return record;
    return ZR_SlotArrayData(ZR_VarFind(instance, value, 0, 0, 0));
}

zrvalue *ZR_SlotArrayResolve(zrinstance *instance, zrvalue *slot, uint8_t flagA, uint8_t flagB) {
    if (ZR_SlotIsZeroOrEmpty(slot))
        return nullptr;
    zrarrayindex *reference = ZR_SlotArrayIndexData(slot);
    if (reference && reference->stepCount == 0 && ZR_IsArray(reference->base))
        return &reference->base;
    if (ZR_SlotIsArray(slot))
        return slot;
    zrvalue *found = ZR_VarFind(instance, *slot, flagA, flagB, 0);
    return ZR_SlotIsArray(found) ? found : nullptr;
}

// The slot's old value is released after the new one is stored, so with
// out == slot the slot ends holding the reference; a separate out leaves the
// slot empty rather than holding a released value.
zrarrayindex *ZR_SlotArrayIndexMake(zrinstance *instance, zrvalue *slot, zrvalue *out) {
    if (!slot || !out)
        return nullptr;
    if (zrarrayindex *reference = ZR_SlotArrayIndexData(slot)) {
        *out = *slot;
        return reference;
    }
    zrvalue made;
    // The variable's own slot: following its reference would never end at
    // one.
    zrvalue *variable = ZR_VarFind(instance, *slot, 0, 1, 0);
    if (variable && ZR_IsArrayIndex(*variable)) {
        made = ZR_ItemAddRef(*variable);
    } else {
        made = ZR_ArrayIndexNew(ZR_SlotToNumber(instance, slot));
        if (!ZR_IsArrayIndex(made))
            return nullptr;
    }
    zrvalue old = *slot;
    *slot = ZR_NULL_HANDLE;
    *out = made;
    ZR_ItemRelease(old);
    return ZR_ArrayIndexData(made);
}
