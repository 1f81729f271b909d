// Slots turned into their canonical form: the literal rule (number word or
// interned STRING), or a number when a STRING reads as one.
#include "runtime/zrruntime.h"

void ZR_SlotCanonical(zrinstance *instance, zrvalue *slot) {
    if (!ZR_SlotIsItem(slot))
        return;
    zrcodeword word =
        ZR_CodeFromText(instance, ZR_SlotData(slot), static_cast<int64_t>(ZR_SlotLength(slot)));
    // Out of memory: the slot keeps what it has rather than losing it.
    if (word == ZR_NULL_CODE)
        return;
    // The word's reference (for a STRING) passes to the slot.
    ZR_SlotAssign(slot, ZR_CodeToValue(instance, word));
}

zrvalue ZR_SlotToNumber(zrinstance *instance, zrvalue *slot) {
    if (!slot)
        return ZR_NULL_HANDLE;
    if (ZR_SlotIsString(slot)) {
        zrvalue number = ZR_ValueNumberFromText(instance, ZR_SlotData(slot),
                                                static_cast<int64_t>(ZR_SlotLength(slot)));
        if (number != ZR_NULL_HANDLE)
            ZR_SlotAssign(slot, number);
    }
    return *slot;
}
