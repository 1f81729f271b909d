// Big numbers as key and signature texts write them: decimal, "0x"
// hexadecimal or base64 ("0s" or recognised by its characters), read into a
// big-endian buffer and right-aligned.
#include "runtime/zrruntime.h"

#include <cstring>

// An odd count of digits after "0x" reads as if a '0' stood in front, so
// "0x10001" is 65537; the pair reader alone would drop the last digit.
static int64_t DecodeHexNumber(uint8_t *out, int64_t outLen, const char *text, int64_t len) {
    int64_t digitsEnd = len;
    while (digitsEnd > 0 && ZR_IsBlankChar(static_cast<unsigned char>(text[digitsEnd - 1])))
        --digitsEnd;
    bool allDigits = true;
    for (int64_t i = 0; i < digitsEnd && allDigits; ++i)
        allDigits = ZR_IsHexDigit(static_cast<unsigned char>(text[i]));
    if (!allDigits || digitsEnd % 2 == 0)
        return ZR_HexDecode(out, outLen, text, len);
    out[0] = uint8_t(ZR_HexDigitValue(static_cast<unsigned char>(text[0])));
    return 1 + ZR_HexDecode(out + 1, outLen - 1, text + 1, len - 1);
}

enum NumberForm { kFormNone, kFormDecimal, kFormBase64 };

static NumberForm ClassifyNumber(const char *text, int64_t len) {
    bool allDecimal = true;
    for (int64_t i = 0; i < len; ++i) {
        int ch = static_cast<unsigned char>(text[i]);
        if (ZR_IsBlankChar(ch))
            continue;
        if (ch >= '0' && ch <= '9')
            continue;
        // Every hexadecimal digit is also a base64 character.
        if (!ZR_IsBase64Char(ch))
            return kFormNone;
        allDecimal = false;
    }
    // A u64 holds every 19-digit number; longer digit strings are base64.
    return allDecimal && len < 20 ? kFormDecimal : kFormBase64;
}

int64_t ZR_ParseBigNumber(uint8_t *out, int64_t outLen, const char *text, int64_t textLen) {
    if (outLen < 1)
        return 0;
    if (text == nullptr)
        textLen = 0;
    while (textLen > 0 && ZR_IsBlankChar(static_cast<unsigned char>(*text))) {
        ++text;
        --textLen;
    }
    memset(out, 0, size_t(outLen));

    int64_t decoded;
    if (textLen >= 2 && text[0] == '0' && text[1] == 'x') {
        decoded = DecodeHexNumber(out, outLen, text + 2, textLen - 2);
    } else if (textLen >= 2 && text[0] == '0' && text[1] == 's') {
        decoded = ZR_Base64Decode(out, outLen, text + 2, textLen - 2);
    } else {
        NumberForm form = ClassifyNumber(text, textLen);
        if (form == kFormNone)
            return 0;
        if (form == kFormBase64) {
            decoded = ZR_Base64Decode(out, outLen, text, textLen);
        } else {
            uint64_t value = 0;
            for (int64_t i = 0; i < textLen; ++i)
                if (text[i] >= '0' && text[i] <= '9')
                    value = value * 10 + uint64_t(text[i] - '0');
            // Lowest byte last; shifting by 8 each step empties the value
            // after 8 bytes, whatever outLen is.
            for (int64_t i = outLen - 1; i >= 0; --i) {
                out[i] = uint8_t(value);
                value >>= 8;
            }
            decoded = outLen;
        }
    }

    if (decoded < outLen) {
        memmove(out + (outLen - decoded), out, size_t(decoded));
        memset(out, 0, size_t(outLen - decoded));
    }
    int64_t leadingZeros = 0;
    while (leadingZeros < outLen && out[leadingZeros] == 0)
        ++leadingZeros;
    int64_t significant = outLen - leadingZeros;
    return significant < 1 ? 1 : significant;
}
