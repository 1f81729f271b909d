// Test helpers of the RSA library's tests: fixture files, hex text and the
// key fixtures (key text: one "name: 0xHEX" entry per line, '#' comments).
#ifndef ZR_TESTS_CRYPTO_RSA_TESTKEYS_H
#define ZR_TESTS_CRYPTO_RSA_TESTKEYS_H

#include <cstdint>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "crypto/rsa/rsa.h"

namespace testkeys {

typedef std::vector<uint8_t> Bytes;

inline std::string FixturePath(const std::string &name) {
    return std::string(ZR_TEST_FIXTURES) + "/crypto/" + name;
}

inline std::string ReadFixture(const std::string &name) {
    std::ifstream in(FixturePath(name), std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

inline int HexDigit(char c) {
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

// Hex digits to bytes; blanks between pairs are skipped. An odd digit count
// reads as if a 0 stood in front.
inline Bytes FromHex(const std::string &text) {
    std::string digits;
    for (char c : text) {
        if (HexDigit(c) >= 0)
            digits += c;
    }
    if (digits.size() % 2)
        digits.insert(digits.begin(), '0');
    Bytes out;
    for (size_t i = 0; i < digits.size(); i += 2)
        out.push_back((uint8_t)(HexDigit(digits[i]) * 16 + HexDigit(digits[i + 1])));
    return out;
}

inline std::string ToHex(const uint8_t *bytes, size_t length) {
    static const char digits[] = "0123456789abcdef";
    std::string out;
    for (size_t i = 0; i < length; i++) {
        out += digits[bytes[i] >> 4];
        out += digits[bytes[i] & 15];
    }
    return out;
}

inline std::string ToHex(const Bytes &bytes) {
    return ToHex(bytes.data(), bytes.size());
}

// Right-aligns value in a field of size bytes; false when it does not fit.
inline bool PutField(uint8_t *field, size_t size, const Bytes &value) {
    size_t start = 0;
    while (start < value.size() && value[start] == 0)
        start++;
    size_t length = value.size() - start;
    if (length > size)
        return false;
    memset(field, 0, size);
    memcpy(field + size - length, value.data() + start, length);
    return true;
}

// Bit length of a big-endian field.
inline uint32_t BitLength(const uint8_t *field, size_t size) {
    for (size_t i = 0; i < size; i++) {
        if (field[i] != 0) {
            uint32_t bits = 8;
            while (!(field[i] & (1u << (bits - 1))))
                bits--;
            return (uint32_t)((size - i - 1) * 8 + bits);
        }
    }
    return 0;
}

// Fills a private key record from key text; bits is the modulus's exact
// bit length. Returns the number of entries read, or -1 when an entry is
// unknown, malformed or too long for its field.
inline int ParsePrivateKey(const std::string &keyText, RsaPrivateKey *key) {
    memset(key, 0, sizeof *key);
    std::istringstream text(keyText);
    std::string line;
    int fields = 0;
    while (std::getline(text, line)) {
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        if (line.empty() || line[0] == '#')
            continue;
        size_t colon = line.find(':');
        if (colon == std::string::npos)
            return -1;
        std::string field = line.substr(0, colon);
        std::string value = line.substr(colon + 1);
        size_t x = value.find("0x");
        if (x == std::string::npos)
            return -1;
        Bytes bytes = FromHex(value.substr(x + 2));
        struct {
            const char *name;
            uint8_t *target;
            size_t size;
        } const table[] = {
            {"modulus", key->modulus, sizeof key->modulus},
            {"publicexponent", key->publicExponent, sizeof key->publicExponent},
            {"privateexponent", key->privateExponent, sizeof key->privateExponent},
            {"prime1", key->prime1, sizeof key->prime1},
            {"prime2", key->prime2, sizeof key->prime2},
            {"exponent1", key->exponent1, sizeof key->exponent1},
            {"exponent2", key->exponent2, sizeof key->exponent2},
            {"coefficient", key->coefficient, sizeof key->coefficient},
        };
        bool known = false;
        for (const auto &entry : table) {
            if (field == entry.name) {
                if (!PutField(entry.target, entry.size, bytes))
                    return -1;
                known = true;
                fields++;
            }
        }
        if (!known)
            return -1;
    }
    key->bits = BitLength(key->modulus, sizeof key->modulus);
    return fields;
}

// A key fixture by file name (under keys/); false unless all eight entries
// are there.
inline bool LoadPrivateKey(const std::string &name, RsaPrivateKey *key) {
    return ParsePrivateKey(ReadFixture("keys/" + name), key) == 8;
}

inline void PublicOf(const RsaPrivateKey &key, RsaPublicKey *pub) {
    memset(pub, 0, sizeof *pub);
    pub->bits = key.bits;
    memcpy(pub->modulus, key.modulus, sizeof pub->modulus);
    memcpy(pub->exponent, key.publicExponent, sizeof pub->exponent);
}

inline uint32_t KeyBytes(uint32_t bits) {
    return (bits + 7) / 8;
}

// The pool of the tests: Init, then 256 zero bytes mixed in ("seeded Z").
inline void SeedZ(RandomPool *pool) {
    uint8_t zeros[256] = {};
    RandomPoolInit(pool);
    RandomPoolMix(pool, zeros, sizeof zeros);
}

} // namespace testkeys

#endif
