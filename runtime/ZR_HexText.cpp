// "0x" number text: at least 8 upper-case digits, more only when the value
// needs them.
#include "runtime/zrruntime.h"

int64_t ZR_HexText(char *out, uint64_t value) {
    static const char kHexDigits[] = "0123456789ABCDEF";
    char digits[16];
    int n = 0;
    do {
        digits[n++] = kHexDigits[value & 15];
        value >>= 4;
    } while (value != 0 || n < 8);
    out[0] = '0';
    out[1] = 'x';
    for (int i = 0; i < n; ++i)
        out[2 + i] = digits[n - 1 - i];
    out[2 + n] = 0;
    return 2 + n;
}

zrvalue ZR_HexString(uint64_t value) {
    char text[ZR_HEX_TEXT_SIZE];
    int64_t length = ZR_HexText(text, value);
    return ZR_ItemAddText(text, length, 0);
}
