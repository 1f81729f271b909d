// Reading integers from text. Accumulation is unsigned so
// that long texts wrap modulo 2^64 instead of overflowing.
#include "runtime/zrruntime.h"

int64_t ZR_TextToInt(const char *text, int64_t length) {
    if (text == nullptr || length <= 0)
        return 0;
    const char *p = text;
    const char *end = text + length;
    while (p < end && (*p == ' ' || *p == '\r' || *p == '\n' || *p == '\t'))
        ++p;
    bool negative = false;
    bool hex = false;
    // A '#' marks hex only when a hex digit follows it. "0x" needs at least one more character, so
    // a bare "0x" reads as 0.
    if (end - p >= 2 && p[0] == '#' && ZR_IsHexDigit(static_cast<unsigned char>(p[1]))) {
        // "#" forms take no sign.
        hex = true;
        ++p;
    } else {
        if (p < end && *p == '-') {
            negative = true;
            ++p;
        }
        if (end - p > 2 && p[0] == '0' && (p[1] == 'x' || p[1] == 'X')) {
            hex = true;
            p += 2;
        }
    }
    uint64_t v = 0;
    // Reading stops at the first byte that is not a digit of the chosen base.
    for (; p < end; ++p) {
        int ch = static_cast<unsigned char>(*p);
        if (hex && ZR_IsHexDigit(ch))
            v = v * 16 + static_cast<uint64_t>(ZR_HexDigitValue(ch));
        else if (!hex && ch >= '0' && ch <= '9')
            v = v * 10 + static_cast<uint64_t>(ch - '0');
        else
            break;
    }
    // Negating in unsigned arithmetic wraps: "-5" gives 2^64 - 5, which the cast turns back into
    // -5.
    if (negative)
        v = 0 - v;
    return static_cast<int64_t>(v);
}
