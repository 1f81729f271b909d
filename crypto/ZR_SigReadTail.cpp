// The verifier reads only the fixed lines at the very end of the plaintext,
// in their fixed order and case. A reader that takes a field from anywhere
// lets a comment or a re-ordered block supply it.
#include <cstring>

#include "crypto/zrsig.h"
#include "runtime/zrascii.h"

namespace {

// Steps back over "\r\n" ending at *end.
bool TakeLineEnd(const char *text, int64_t *end) {
    if (*end < 2 || text[*end - 2] != '\r' || text[*end - 1] != '\n')
        return false;
    *end -= 2;
    return true;
}

bool TakeLabel(const char *text, int64_t *end, const char *label) {
    int64_t length = int64_t(strlen(label));
    if (*end < length || memcmp(text + *end - length, label, size_t(length)) != 0)
        return false;
    *end -= length;
    return true;
}

// The hex digits ending at *end, an even count of at most 2 x size, into
// field right-aligned.
bool TakeHex(const char *text, int64_t *end, uint8_t *field, int64_t size) {
    int64_t start = *end;
    while (start > 0 && ZR_IsHexDigit(static_cast<unsigned char>(text[start - 1])) &&
           *end - start <= 2 * size)
        --start;
    int64_t digits = *end - start;
    if (digits % 2 != 0 || digits > 2 * size)
        return false;
    uint8_t *out = field + size - digits / 2;
    for (int64_t i = 0; i < digits; i += 2)
        *out++ = uint8_t(ZR_HexDigitValue(static_cast<unsigned char>(text[start + i])) << 4 |
                         ZR_HexDigitValue(static_cast<unsigned char>(text[start + i + 1])));
    *end = start;
    return true;
}

// 1 to 20 decimal digits ending at *end, with a value below 2^64.
bool TakeDecimal(const char *text, int64_t *end, uint64_t *value) {
    int64_t start = *end;
    while (start > 0 && text[start - 1] >= '0' && text[start - 1] <= '9' && *end - start <= 20)
        --start;
    int64_t digits = *end - start;
    if (digits < 1 || digits > 20)
        return false;
    uint64_t v = 0;
    for (int64_t i = start; i < *end; ++i) {
        uint64_t digit = uint64_t(text[i] - '0');
        if (v > (UINT64_MAX - digit) / 10)
            return false;
        v = v * 10 + digit;
    }
    *value = v;
    *end = start;
    return true;
}

} // namespace

bool ZR_SigReadTail(zrsigdigest *digest, const char *text, int64_t length) {
    zrsigdigest read;
    memset(&read, 0, sizeof read);
    if (!text || length < 0)
        return false;
    int64_t end = length;
    uint64_t count = 0;
    if (!TakeLineEnd(text, &end) || !TakeHex(text, &end, read.md5, 16) ||
        !TakeLabel(text, &end, "MD5: 0x") || !TakeLineEnd(text, &end) ||
        !TakeHex(text, &end, read.sha256, 32) || !TakeLabel(text, &end, "SHA256: 0x") ||
        !TakeLineEnd(text, &end) || !TakeDecimal(text, &end, &count) ||
        !TakeLabel(text, &end, "Bytes: "))
        return false;
    // The Begin marker comes first; the tail cannot reach into it.
    if (end < ZR_SIG_BEGIN_LENGTH)
        return false;
    for (int i = 7; i >= 0; --i, count >>= 8)
        read.length[i] = uint8_t(count);
    if (digest)
        *digest = read;
    return true;
}
