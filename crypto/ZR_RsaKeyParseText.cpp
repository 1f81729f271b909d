// RSA keys from text: "name: value" entries, names in any letter case,
// values in the big-number forms of ZR_ParseBigNumber, '#' comments.
#include <cstring>

#include "crypto/zrrsakey.h"
#include "platform/win32.h"
#include "runtime/zrascii.h"
#include "runtime/zrruntime.h"

namespace {

enum {
    kCoefficient = 1,
    kExponent1,
    kExponent2,
    kModulus,
    kPrime1,
    kPrime2,
    kPrivateExponent,
    kPublicExponent,
    kSlots
};

const char *const kFieldNames[kSlots] = {
    nullptr,  "coefficient", "exponent1",       "exponent2",      "modulus",
    "prime1", "prime2",      "privateexponent", "publicexponent",
};

// Longer names are no field: they are dropped after their colon.
const int64_t kMaxName = 63;

bool IsNameChar(unsigned char ch) {
    return ZR_IsAsciiLetter(ch) || (ch >= '0' && ch <= '9');
}

bool IsBlank(const char *text, int64_t at) {
    return ZR_IsBlankChar(static_cast<unsigned char>(text[at]));
}

struct Destination {
    uint8_t *field;
    int64_t size;
};

// Where a slot's value goes; no field when its record is not given.
Destination FieldOf(int64_t slot, RsaPublicKey *pub, RsaPrivateKey *priv) {
    if (priv != nullptr) {
        switch (slot) {
        case kCoefficient:
            return {priv->coefficient, sizeof priv->coefficient};
        case kExponent1:
            return {priv->exponent1, sizeof priv->exponent1};
        case kExponent2:
            return {priv->exponent2, sizeof priv->exponent2};
        case kModulus:
            return {priv->modulus, sizeof priv->modulus};
        case kPrime1:
            return {priv->prime1, sizeof priv->prime1};
        case kPrime2:
            return {priv->prime2, sizeof priv->prime2};
        case kPrivateExponent:
            return {priv->privateExponent, sizeof priv->privateExponent};
        case kPublicExponent:
            return {priv->publicExponent, sizeof priv->publicExponent};
        default:
            return {nullptr, 0};
        }
    }
    if (slot == kModulus)
        return {pub->modulus, sizeof pub->modulus};
    if (slot == kPublicExponent)
        return {pub->exponent, sizeof pub->exponent};
    return {nullptr, 0};
}

bool IsDecimalRun(const char *text, int64_t length) {
    for (int64_t i = 0; i < length; i++)
        if (text[i] < '0' || text[i] > '9')
            return false;
    return true;
}

bool IsHexRun(const char *text, int64_t length) {
    for (int64_t i = 0; i < length; i++)
        if (!ZR_IsHexDigit(static_cast<unsigned char>(text[i])))
            return false;
    return true;
}

// Reads a value into its field. A value the field cannot hold whole (a
// modulus over 4096 bits) or that could be misread returns -1: the key
// cannot be read.
int64_t ReadValue(const Destination &dest, const char *text, int64_t length) {
    // 20 or more decimal digits: the number reader takes such text for
    // base64, so a key written in decimal would be read as another number.
    bool decimal = IsDecimalRun(text, length);
    if (decimal && length >= 20)
        return -1;
    // Bare hex digits (as openssl prints a modulus) are base64 to the number
    // reader: two readings, so none.
    bool prefixed = length >= 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 's');
    if (!prefixed && !decimal && IsHexRun(text, length))
        return -1;
    char upperHex[2 + 2 * RSA_MAX_BYTES + 2];
    if (length >= 2 && text[0] == '0' && text[1] == 'X') {
        // "0X" is hex as "0x" is; the number reader knows only the latter.
        // Anything but hex digits after it could as well be base64.
        int64_t at = 2;
        if (!IsHexRun(text + at, length - at))
            return -1;
        while (at < length && text[at] == '0')
            at++;
        if (length - at > 2 * dest.size)
            return -1;
        upperHex[0] = '0';
        upperHex[1] = 'x';
        memcpy(upperHex + 2, text + at, size_t(length - at));
        length = 2 + (length - at);
        text = upperHex;
    }
    uint8_t wide[RSA_MAX_BYTES + 1];
    int64_t significant = ZR_ParseBigNumber(wide, dest.size + 1, text, length);
    if (significant > dest.size)
        return -1;
    memcpy(dest.field, wide + 1, size_t(dest.size));
    return significant;
}

// Scans text into exactly one record (the other is null) and returns bits;
// 0 when a field's value cannot be read.
uint32_t ParseInto(RsaPublicKey *pub, RsaPrivateKey *priv, const char *text, int64_t length) {
    const int wanted = priv != nullptr ? 8 : 2;
    bool filled[kSlots] = {};
    int filledCount = 0;
    int64_t longest = 0;
    int64_t modulusLength = 0; // of the modulus stored last; 0: none read

    int64_t at = 0;
    while (at < length) {
        unsigned char ch = static_cast<unsigned char>(text[at]);
        if (ZR_IsBlankChar(ch)) {
            at++;
            continue;
        }
        if (ch == '#') {
            while (at < length && text[at] != '\r' && text[at] != '\n')
                at++;
            continue;
        }
        if (filledCount >= wanted)
            break;
        if (!ZR_IsAsciiLetter(ch)) {
            at++;
            continue;
        }

        int64_t nameStart = at;
        while (at < length && IsNameChar(static_cast<unsigned char>(text[at])))
            at++;
        int64_t nameLength = at - nameStart;
        while (at < length && IsBlank(text, at))
            at++;
        if (length - at < 3)
            break;
        if (text[at] != ':')
            continue;
        at++;
        if (nameLength > kMaxName)
            continue;

        char name[kMaxName + 1];
        memcpy(name, text + nameStart, size_t(nameLength));
        name[nameLength] = '\0';
        CharLowerBuffA(name, DWORD(nameLength));
        int64_t slot = ZR_NameTableFind(const_cast<zrnametable>(kFieldNames), kSlots, name);

        while (at < length && IsBlank(text, at))
            at++;
        int64_t valueStart = at;
        while (at < length && !IsBlank(text, at))
            at++;

        Destination dest = FieldOf(slot, pub, priv);
        if (dest.field == nullptr)
            continue;
        if (!filled[slot]) {
            filled[slot] = true;
            filledCount++;
        }
        int64_t significant = ReadValue(dest, text + valueStart, at - valueStart);
        if (significant < 0)
            return 0;
        if (significant > longest)
            longest = significant;
        if (slot == kModulus)
            modulusLength = significant > 0 ? significant : 1;
    }

    // The modulus fixes the block size; rounding to whole kilobits would
    // give keys of other sizes blocks longer than their modulus.
    if (modulusLength > 0)
        return uint32_t(modulusLength * 8);
    return uint32_t((longest * 8 + 1023) / 1024 * 1024);
}

} // namespace

uint32_t ZR_RsaKeyParseText(RsaPublicKey *publicKey, RsaPrivateKey *privateKey, const char *text,
                            int64_t length) {
    if (publicKey != nullptr)
        memset(publicKey, 0, sizeof *publicKey);
    if (privateKey != nullptr)
        memset(privateKey, 0, sizeof *privateKey);
    if (text == nullptr || length < 1 || (publicKey == nullptr && privateKey == nullptr))
        return 0;

    uint32_t bits =
        ParseInto(privateKey != nullptr ? nullptr : publicKey, privateKey, text, length);
    if (bits == 0) {
        // Nothing half read stays behind.
        if (publicKey != nullptr)
            memset(publicKey, 0, sizeof *publicKey);
        if (privateKey != nullptr)
            memset(privateKey, 0, sizeof *privateKey);
        return 0;
    }
    if (privateKey != nullptr) {
        privateKey->bits = bits;
        if (publicKey != nullptr) {
            memcpy(publicKey->modulus, privateKey->modulus, sizeof publicKey->modulus);
            memcpy(publicKey->exponent, privateKey->publicExponent, sizeof publicKey->exponent);
        }
    }
    if (publicKey != nullptr)
        publicKey->bits = bits;
    return bits;
}
