// Handles and reference words: an item handle carries the 24-bit item
// number in bits 55..32 under the tag 01; its high word is the item's
// reference word.
#include "runtime/zrruntime.h"

zrcodeword ZR_IndexCode(uint32_t number) {
    return ZR_NULL_CODE | (number & ZR_ITEM_NUMBER_MAX);
}

zrvalue ZR_MakeHandle(uint32_t number) {
    return zrvalue(ZR_IndexCode(number)) << 32;
}

zrcodeword ZR_ValueCode(zrvalue value) {
    return zrcodeword(value >> 32);
}

zrvalue ZR_RefCodeToValue(zrcodeword code) {
    return zrvalue(code) << 32;
}

zrvalue ZR_NullHandle(void) {
    return ZR_NULL_HANDLE;
}

zrcodeword ZR_NullCode(void) {
    return ZR_NULL_CODE;
}

zrcodeword ZR_ZeroCode(void) {
    return 0;
}
