// Literal text to a code word or value: a number when the text is a
// canonical number that survives the word exactly, else the interned STRING.
#include "runtime/zrruntime.h"

// The reference of the interned text goes to the caller with the word. The
// null reference comes back for a text only when the store could not make
// the item.
zrcodeword ZR_CodeFromText(zrinstance *instance, const char *text, int64_t length) {
    if (!text)
        return ZR_NULL_CODE;
    zrcodeword word = ZR_CodeNumberFromText(instance, text, length);
    if (word != ZR_NULL_CODE)
        return word;
    return ZR_StringTextCode(text, length, 0);
}

zrvalue ZR_ValueFromText(zrinstance *instance, const char *text, int64_t length) {
    if (!text)
        return ZR_NULL_HANDLE;
    zrvalue value = ZR_ValueNumberFromText(instance, text, length);
    if (value != ZR_NULL_HANDLE)
        return value;
    return ZR_ItemAddText(text, length, 0);
}

zrvalue ZR_NumberFromCString(const char *text) {
    zrvalue slot = ZR_ItemAddCString(text, 0);
    ZR_SlotToNumber(nullptr, &slot);
    return slot;
}
