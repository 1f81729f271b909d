// Hexadecimal text to bytes. Only two adjacent digits make a byte: any other
// character drops a half-read pair, and so does the end of the text.
#include "runtime/zrruntime.h"

int64_t ZR_HexDecode(void *out, int64_t capacity, const char *text, int64_t len) {
    if (text == nullptr || len < 1)
        return 0;
    uint8_t *dest = static_cast<uint8_t *>(out);
    int64_t stored = 0;
    uint32_t value = 0;
    int count = 0;
    for (int64_t i = 0; i < len; ++i) {
        int ch = static_cast<unsigned char>(text[i]);
        if (!ZR_IsHexDigit(ch)) {
            value = 0;
            count = 0;
            continue;
        }
        value = value * 16 + uint32_t(ZR_HexDigitValue(ch));
        if (++count == 2) {
            if (stored < capacity)
                dest[stored++] = uint8_t(value);
            value = 0;
            count = 0;
        }
    }
    return stored;
}
