// The looser test of the player's commands whether a text looks like a
// number: optional sign, "0x" or "#" hex, at most 19 digits, one '.', and
// after a '.' a short exponent; blanks around it allowed.
#include "runtime/zrascii.h"
#include "runtime/zrruntime.h"

namespace {

const char *SkipSpaces(const char *p) {
    while (*p == ' ' || *p == '\t')
        ++p;
    return p;
}

} // namespace

bool ZR_IsNumberBytes(const char *text, uint8_t allowIntegerOrHex, uint8_t allowFraction) {
    if (text == nullptr)
        return false;
    const char *p = SkipSpaces(text);
    if (*p == '-')
        ++p;
    bool hex = false;
    if (p[0] == '0' && (p[1] == 'x' || p[1] == 'X')) {
        if (!allowIntegerOrHex)
            return false;
        hex = true;
        p += 2;
    }
    if (*p == '#') {
        if (!allowIntegerOrHex)
            return false;
        hex = true;
        ++p;
    }
    int count = 0;
    bool dot = false;
    // The '.' is not counted among the 20.
    while (count < 20) {
        if (ZR_IsAsciiDigit(*p) || (hex && ZR_IsAsciiLetter(*p))) {
            ++count;
        } else if (*p == '.') {
            if (!allowFraction || dot)
                return false;
            dot = true;
        } else {
            break;
        }
        ++p;
    }
    if (count == 0 || count >= 20)
        return false;
    if (!dot && !allowIntegerOrHex)
        return false;
    if (dot && (*p == 'e' || *p == 'E')) {
        ++p;
        if (*p == '-')
            ++p;
        int exponentDigits = 0;
        while (exponentDigits < 4 && ZR_IsAsciiDigit(*p)) {
            ++exponentDigits;
            ++p;
        }
        p = SkipSpaces(p);
        return exponentDigits >= 1 && exponentDigits <= 3 && *p == '\0';
    }
    return *SkipSpaces(p) == '\0';
}
