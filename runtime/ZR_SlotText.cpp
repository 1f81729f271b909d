// The text of a slot: anything but a STRING is replaced in the slot by its
// STRING (the old value released), so the text lives as long as the slot.
#include "runtime/zrruntime.h"

char *ZR_SlotText(zrinstance *instance, zrvalue *slot) {
    if (!slot || *slot == ZR_NULL_HANDLE)
        return nullptr;
    if (!ZR_SlotIsString(slot))
        ZR_SlotAssign(slot, ZR_ValueToString(instance, *slot));
    return ZR_SlotData(slot);
}

char *ZR_SlotTextNoInstance(zrvalue *slot) {
    return ZR_SlotText(nullptr, slot);
}

uint64_t ZR_SlotTextLength(zrinstance *instance, zrvalue *slot) {
    if (!ZR_SlotText(instance, slot))
        return 0;
    return ZR_SlotLength(slot);
}
