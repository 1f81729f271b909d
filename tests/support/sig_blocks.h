// Signature blocks for tests: the throw-away keys of the rsa_test_keys
// fixture, blocks made with ZR_SigMake under a fixed clock, and blocks of
// any plaintext enciphered here block by block with the RSA library, so that
// tests can build what no signer would.
#ifndef ZR_TESTS_SUPPORT_SIG_BLOCKS_H
#define ZR_TESTS_SUPPORT_SIG_BLOCKS_H

#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "crypto/rsa/rsa.h"
#include "crypto/zrrsakey.h"
#include "crypto/zrsig.h"
#include "platform/testing.h"
#include "runtime/zrruntime.h"
#include "tests/support/test_keys.h"

namespace sigtest {

const std::string kBegin = "# Begin Morvenlith Signature\r\n";
const std::string kEnd = "# End Morvenlith Signature\r\n";

// The plaintext of a 1024-bit key's block over "abc" with the comment
// "Test" CR LF, made at NewYear2023().
const std::string kAbcPlaintext =
    "# Begin Morvenlith Signature\r\n"
    "# 1024 bits, Sun Jan  1 00:00:00 2023\r\n"
    "Test\r\n"
    "Bytes: 3\r\n"
    "SHA256: 0xba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad\r\n"
    "MD5: 0x900150983cd24fb0d6963f7d28e17f72\r\n"
    "# End Morvenlith Signature\r\n";

struct KeyPair {
    RsaPrivateKey priv;
    RsaPublicKey pub;
    uint32_t bits;
};

// Both records of fixture key kN ("k1" ... "k10"), read once per process.
inline const KeyPair &Key(const std::string &name) {
    static std::map<std::string, std::unique_ptr<KeyPair>> keys;
    std::unique_ptr<KeyPair> &slot = keys[name];
    if (!slot) {
        slot.reset(new KeyPair());
        std::string text = ReadTestKeyFile(name + ".key");
        EXPECT_FALSE(text.empty()) << "missing " << TestKeyFile(name + ".key");
        slot->bits = ZR_RsaKeyParseText(&slot->pub, &slot->priv, text.data(), int64_t(text.size()));
    }
    return *slot;
}

// Sunday 2023-01-01 00:00:00 UTC.
inline PlatformFakeClock NewYear2023() {
    PlatformFakeClock clock = {};
    clock.frequency = 1000;
    clock.utc = {2023, 1, 0, 1, 0, 0, 0, 0};
    clock.local = clock.utc;
    return clock;
}

inline const uint8_t *Bytes(const std::string &text) {
    // Empty data is still data: never hand over a null pointer for it.
    static const uint8_t none = 0;
    return text.empty() ? &none : reinterpret_cast<const uint8_t *>(text.data());
}

// ZR_SigMake over data; "" when it refuses (its output then must be empty).
inline std::string Make(const RsaPrivateKey &key, const std::string &data, const char *comment,
                        uint64_t *signedLength = nullptr) {
    std::vector<char> out(ZR_SIG_TEXT_SIZE, 'Z');
    int64_t n =
        ZR_SigMake(&key, out.data(), Bytes(data), int64_t(data.size()), 0, comment, signedLength);
    EXPECT_EQ(size_t(n), strlen(out.data()));
    return std::string(out.data(), size_t(n));
}

// ZR_SigVerify over data followed by block, in one heap block of exactly
// that size; the verifier finds the block itself.
inline int32_t Verify(const RsaPublicKey *key, const std::string &data, const std::string &block) {
    std::vector<uint8_t> bytes(data.begin(), data.end());
    bytes.insert(bytes.end(), block.begin(), block.end());
    return ZR_SigVerify(key, bytes.empty() ? nullptr : bytes.data(), int64_t(bytes.size()), 0,
                        nullptr, 0);
}

inline std::string HexLower(const uint8_t *bytes, size_t count) {
    static const char digits[] = "0123456789abcdef";
    std::string out;
    for (size_t i = 0; i < count; ++i) {
        out += digits[bytes[i] >> 4];
        out += digits[bytes[i] & 15];
    }
    return out;
}

inline std::string StripZeroPairs(std::string hex) {
    while (hex.compare(0, 2, "00") == 0)
        hex.erase(0, 2);
    return hex;
}

// The plaintext of a signature written out here line by line: the header
// of the fixed clock, the comment as given (no line end added), and the
// field lines of data with the given labels.
struct PlainParts {
    std::string comment = "Test\r\n";
    std::string bytesLabel = "Bytes: ";
    std::string shaLabel = "SHA256: 0x";
    std::string md5Label = "MD5: 0x";
    bool fieldsReversed = false;
    std::string afterFields;
};

inline PlainParts WithComment(const std::string &comment) {
    PlainParts parts;
    parts.comment = comment;
    return parts;
}

inline std::string Plain(uint32_t bits, const std::string &data, const PlainParts &parts = {}) {
    zrsigdigest digest;
    ZR_SigDigest(&digest, Bytes(data), int64_t(data.size()), 0, int64_t(data.size()));
    std::string bytesLine = parts.bytesLabel + std::to_string(data.size()) + "\r\n";
    std::string shaLine = parts.shaLabel + StripZeroPairs(HexLower(digest.sha256, 32)) + "\r\n";
    std::string md5Line = parts.md5Label + StripZeroPairs(HexLower(digest.md5, 16)) + "\r\n";
    std::string fields =
        parts.fieldsReversed ? md5Line + shaLine + bytesLine : bytesLine + shaLine + md5Line;
    return kBegin + "# " + std::to_string(bits) + " bits, Sun Jan  1 00:00:00 2023\r\n" +
           parts.comment + fields + parts.afterFields + kEnd;
}

// Enciphers plaintext with the private key, one type-1 block per chunk
// (chunks of k - 11 bytes unless sizes are given), and frames the base64.
inline std::string Encipher(const RsaPrivateKey &key, const std::string &plaintext,
                            std::vector<size_t> sizes = {}) {
    size_t k = (key.bits + 7) / 8;
    if (sizes.empty()) {
        size_t rest = plaintext.size();
        while (rest > k - 11) {
            sizes.push_back(k - 11);
            rest -= k - 11;
        }
        sizes.push_back(rest);
    }
    std::string rsa;
    size_t at = 0;
    for (size_t size : sizes) {
        uint8_t out[RSA_MAX_BYTES];
        uint64_t outLength = 0;
        EXPECT_EQ(RsaPrivateEncryptBlock(out, &outLength,
                                         reinterpret_cast<const uint8_t *>(plaintext.data()) + at,
                                         size, &key),
                  0u);
        rsa.append(reinterpret_cast<const char *>(out), size_t(outLength));
        at += size;
    }
    EXPECT_EQ(at, plaintext.size());
    std::vector<char> text(ZR_BASE64_TEXT_SIZE(rsa.size() + 1));
    int64_t n = ZR_Base64Encode(text.data(), rsa.data(), int64_t(rsa.size()));
    return kBegin + std::string(text.data(), size_t(n)) + "\r\n" + kEnd;
}

// The block with blanks inserted before its body's CR LF to make it size
// bytes long.
inline std::string PadBlock(const std::string &block, size_t size) {
    size_t at = block.size() - kEnd.size() - 2;
    return block.substr(0, at) + std::string(size - block.size(), ' ') + block.substr(at);
}

} // namespace sigtest

#endif
