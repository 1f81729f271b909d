// Upper-case hexadecimal text of bytes and of 16-bit words.
#include "runtime/zrruntime.h"

// Indexed by a nibble, 0 to 15.
static const char kHexDigits[] = "0123456789ABCDEF";

// out needs 2 * len + 1 chars, and it gets a terminator even for null or empty input. For example,
// {0x1F, 0xA0} gives "1FA0" and returns 4.
int64_t ZR_HexEncode(char *out, const void *in, int64_t len) {
    const uint8_t *p = static_cast<const uint8_t *>(in);
    if (p == nullptr || len < 1) {
        out[0] = 0;
        return 0;
    }
    for (int64_t i = 0; i < len; ++i) {
        out[2 * i] = kHexDigits[p[i] >> 4];
        out[2 * i + 1] = kHexDigits[p[i] & 15];
    }
    out[2 * len] = 0;
    return 2 * len;
}

// Each word gives four digits, high nibble first, so 0x0A3C gives "0A3C". out needs 4 * count + 1
// chars.
int64_t ZR_HexEncode16(char *out, const uint16_t *in, int64_t count) {
    if (in == nullptr || count < 1) {
        out[0] = 0;
        return 0;
    }
    for (int64_t i = 0; i < count; ++i) {
        uint32_t w = in[i];
        out[4 * i] = kHexDigits[w >> 12];
        out[4 * i + 1] = kHexDigits[(w >> 8) & 15];
        out[4 * i + 2] = kHexDigits[(w >> 4) & 15];
        out[4 * i + 3] = kHexDigits[w & 15];
    }
    out[4 * count] = 0;
    return 4 * count;
}
