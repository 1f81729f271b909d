// Canonical number literals: the texts that the literal encoder may store as
// numbers, because formatting the number gives the same text back.
#include "runtime/zrruntime.h"

int ZR_ClassifyNumberText(const char *text, int64_t length) {
    if (text == nullptr || length <= 0 || length >= 21)
        return 0;
    const char *p = text;
    const char *end = text + length;
    bool hex = false;
    if (length > 1 && p[0] == '#' && ZR_IsHexDigit(static_cast<unsigned char>(p[1]))) {
        hex = true;
        ++p;
    } else {
        if (*p == '-')
            ++p;
        if (p == end)
            return 0;
        if (end - p > 2 && p[0] == '0' && (p[1] == 'x' || p[1] == 'X')) {
            hex = true;
            p += 2;
        }
    }
    if (hex) {
        for (; p < end; ++p)
            if (!ZR_IsHexDigit(static_cast<unsigned char>(*p)))
                return 0;
        return 2;
    }
    if (*p == '0') {
        if (end - p == 1)
            return 1;
        if (end - p == 2 && p[1] == '.')
            return -1;
        return 0;
    }
    bool digit = false;
    bool dot = false;
    for (; p < end; ++p) {
        if (*p >= '0' && *p <= '9') {
            digit = true;
        } else if (*p == '.' && !dot) {
            dot = true;
        } else {
            return 0;
        }
    }
    if (!digit)
        return 0;
    if (!dot)
        return 1;
    // A trailing zero after the '.' would not come back from the formatter.
    return end[-1] == '0' ? 0 : -1;
}
