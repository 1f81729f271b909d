// Windows-1252 case mapping and the C-runtime text extras.
#include <cstring>

#include "platform/crt.h"
#include "platform/internal.h"

namespace {

// Letters of Windows-1252 that have a one-byte partner of the other case:
// A-Z, the accented capitals C0-DE except the multiplication sign D7, and
// the four pairs outside those ranges. Sharp s, micro, the ordinals and
// the division sign have none and map to themselves.
constexpr zrcasetables MakeCaseTables() {
    // Starts every byte as its own partner in both tables, so digits, punctuation and letters
    // without a pair map to themselves.
    zrcasetables t{};
    for (int i = 0; i < 256; ++i) {
        t.lower[i] = static_cast<unsigned char>(i);
        t.upper[i] = static_cast<unsigned char>(i);
    }
    // Also fills upper for a-z, so 'a' (0x61) maps to 'A' (0x41) and 'A' maps to 'a'.
    for (int i = 0x41; i <= 0x5A; ++i) {
        t.lower[i] = static_cast<unsigned char>(i + 0x20);
        t.upper[i + 0x20] = static_cast<unsigned char>(i);
    }
    for (int i = 0xC0; i <= 0xDE; ++i) {
        if (i == 0xD7)
            continue;
        // Each capital sits 0x20 below its small letter, so 0xC9 lowers to 0xE9 and upper[0xE9]
        // becomes 0xC9.
        t.lower[i] = static_cast<unsigned char>(i + 0x20);
        t.upper[i + 0x20] = static_cast<unsigned char>(i);
    }
    const unsigned char pairs[4][2] = {{0x8A, 0x9A}, {0x8C, 0x9C}, {0x8E, 0x9E}, {0x9F, 0xFF}};
    for (const auto &p : pairs) {
        // Written from the pair list because these are not 0x20 apart; 0xFF, for instance, is past
        // the 0xE0-0xFE range of the loop above and takes its capital from here.
        t.lower[p[0]] = p[1];
        t.upper[p[1]] = p[0];
    }
    return t;
}

} // namespace

// Constant-initialised, so usable from other static initialisers.
extern const zrcasetables kPlatformCase = MakeCaseTables();

// Folds a copy byte by byte, so the result always has the input's length.
std::string PlatformFoldLower(const std::string &text) {
    std::string out(text);
    for (char &c : out)
        c = static_cast<char>(kPlatformCase.lower[static_cast<unsigned char>(c)]);
    return out;
}

// Stops at the first zero byte and returns the same pointer it was given.
LPSTR CharLowerA(LPSTR text) {
    for (unsigned char *p = reinterpret_cast<unsigned char *>(text); *p; ++p)
        *p = kPlatformCase.lower[*p];
    return text;
}

LPSTR CharUpperA(LPSTR text) {
    for (unsigned char *p = reinterpret_cast<unsigned char *>(text); *p; ++p)
        *p = kPlatformCase.upper[*p];
    return text;
}

// Maps exactly length bytes, zero bytes included, and returns length unchanged.
DWORD CharLowerBuffA(LPSTR text, DWORD length) {
    unsigned char *p = reinterpret_cast<unsigned char *>(text);
    for (DWORD i = 0; i < length; ++i)
        p[i] = kPlatformCase.lower[p[i]];
    return length;
}

// Folds only ASCII A-Z, not the Windows-1252 tables, so 0xC9 and 0xE9 compare unequal. The result
// is the difference of the first folded bytes that differ; "ABC" against "abd" with n 3 gives 'c'
// - 'd' = -1. It stops early when both strings end together.
int _strnicmp(const char *a, const char *b, size_t n) {
    for (size_t i = 0; i < n; ++i) {
        int ca = static_cast<unsigned char>(a[i]);
        int cb = static_cast<unsigned char>(b[i]);
        if (ca >= 'A' && ca <= 'Z')
            ca += 0x20;
        if (cb >= 'A' && cb <= 'Z')
            cb += 0x20;
        if (ca != cb)
            return ca - cb;
        if (ca == 0)
            return 0;
    }
    return 0;
}

char *_itoa(int value, char *buffer, int radix) {
    if (radix < 2 || radix > 36) {
        buffer[0] = '\0';
        return buffer;
    }
    char digits[40];
    size_t count = 0;
    // Only radix 10 prints a sign; other radixes print the 32-bit pattern, so -1 in radix 16 gives
    // "ffffffff".
    bool negative = radix == 10 && value < 0;
    // Negate in unsigned arithmetic so INT_MIN works.
    unsigned magnitude =
        negative ? 0u - static_cast<unsigned>(value) : static_cast<unsigned>(value);
    // Digits come out least significant first and are reversed below; 255 in radix 16 yields 'f',
    // 'f' for "ff". Radix 2 needs at most 32 digits, which fits the 40-byte array.
    do {
        unsigned d = magnitude % static_cast<unsigned>(radix);
        digits[count++] = static_cast<char>(d < 10 ? '0' + d : 'a' + d - 10);
        magnitude /= static_cast<unsigned>(radix);
    } while (magnitude != 0);
    char *out = buffer;
    if (negative)
        *out++ = '-';
    while (count > 0)
        *out++ = digits[--count];
    *out = '\0';
    return buffer;
}

namespace {

// Windows-1252 0x80-0x9F; the five bytes the code page leaves undefined
// (0x81, 0x8D, 0x8F, 0x90, 0x9D) map to the C1 control of the same value.
constexpr WCHAR kWindows1252High[32] = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178,
};

} // namespace

int MultiByteToWideChar(UINT codePage, DWORD flags, LPCSTR src, int srcLength, LPWSTR dst,
                        int dstLength) {
    if ((codePage != CP_ACP && codePage != 1252) || flags != 0 || src == nullptr ||
        srcLength == 0 || srcLength < -1 || dstLength < 0 || (dstLength > 0 && dst == nullptr)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    // With -1 the zero byte is counted, so the output ends in a zero unit.
    size_t count = srcLength == -1 ? strlen(src) + 1 : static_cast<size_t>(srcLength);
    // The count is returned as an int, so a longer input is refused.
    if (count > INT32_MAX) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    // A zero dstLength only reports the count and never touches dst.
    if (dstLength == 0)
        return static_cast<int>(count);
    if (static_cast<size_t>(dstLength) < count) {
        SetLastError(ERROR_INSUFFICIENT_BUFFER);
        return 0;
    }
    const unsigned char *bytes = reinterpret_cast<const unsigned char *>(src);
    for (size_t i = 0; i < count; ++i) {
        unsigned char b = bytes[i];
        // Only 0x80-0x9F differ from the code point of the same value; 0x80 becomes 0x20AC through
        // the table.
        dst[i] = b >= 0x80 && b < 0xA0 ? kWindows1252High[b - 0x80] : static_cast<WCHAR>(b);
    }
    return static_cast<int>(count);
}

int PlatformNarrowUnit1252(WCHAR unit) {
    // Units below 0x80 and in 0xA0-0xFF come back as the same byte; any other unit is searched for
    // in the table, so 0x20AC gives 0x80.
    if (unit < 0x80 || (unit >= 0xA0 && unit < 0x100))
        return unit;
    for (int i = 0; i < 32; ++i)
        if (kWindows1252High[i] == unit)
            return 0x80 + i;
    return -1;
}

bool PlatformNarrow1252(const WCHAR *text, std::string *out) {
    // On failure out keeps the bytes converted before the unit the code page lacks.
    out->clear();
    for (; *text; ++text) {
        int byte = PlatformNarrowUnit1252(*text);
        if (byte < 0)
            return false;
        out->push_back(static_cast<char>(byte));
    }
    return true;
}
