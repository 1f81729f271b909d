// The RSA operations: the PKCS #1 v1.5 vectors, block shapes, refusals and
// the private operation with keys whose primes come in either order.
#include <gtest/gtest.h>

#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "crypto/rsa/internal.h"
#include "crypto/rsa/rsa.h"
#include "crypto/testing.h"
#include "tests/crypto/rsa/testkeys.h"

using testkeys::Bytes;
using testkeys::FromHex;
using testkeys::KeyBytes;
using testkeys::LoadPrivateKey;
using testkeys::PublicOf;
using testkeys::SeedZ;
using testkeys::ToHex;

namespace {

// Sentinel for the length out: if it is still this value, the operation never set the length.
const uint64_t kUnset = 0xDEADBEEFDEADBEEFull;

// A private key, and the public key derived from it by PublicOf.
struct Keys {
    RsaPrivateKey priv;
    RsaPublicKey pub;
};

Keys Load(const char *name) {
    Keys k;
    // EXPECT rather than ASSERT: a key that fails to load is reported, and the test carries on
    // with whatever was filled in.
    EXPECT_TRUE(LoadPrivateKey(name, &k.priv)) << name;
    PublicOf(k.priv, &k.pub);
    return k;
}

// One operation's result: status, the bytes written and the length out.
struct Result {
    RsaError status;
    Bytes out;
    uint64_t length;
    bool untouched; // output still all 0xA5 and length out unset
};

// Runs one operation on a 600-byte buffer filled with 0xA5 and a length set to kUnset. untouched
// is true only if neither changed. out is trimmed to the length out only when that length was set
// and fits, so a refused call keeps all 600 bytes.
template <class Fn> Result Call(Fn fn) {
    Result r;
    r.out.assign(600, 0xA5);
    r.length = kUnset;
    r.status = fn(r.out.data(), &r.length);
    r.untouched = r.length == kUnset;
    for (uint8_t b : r.out)
        r.untouched = r.untouched && b == 0xA5;
    if (r.length != kUnset && r.length <= r.out.size())
        r.out.resize(r.length);
    return r;
}

Result PublicRaw(const Bytes &in, const RsaPublicKey &key) {
    return Call(
        [&](uint8_t *o, uint64_t *l) { return RsaPublicRaw(o, l, in.data(), in.size(), &key); });
}
Result PrivateRaw(const Bytes &in, const RsaPrivateKey &key, RandomPool *pool) {
    return Call([&](uint8_t *o, uint64_t *l) {
        return RsaPrivateRaw(o, l, in.data(), in.size(), &key, pool);
    });
}
Result PublicEncrypt(const Bytes &in, const RsaPublicKey &key, RandomPool *pool) {
    return Call([&](uint8_t *o, uint64_t *l) {
        return RsaPublicEncryptBlock(o, l, in.data(), in.size(), &key, pool);
    });
}
Result PublicDecrypt(const Bytes &in, const RsaPublicKey &key) {
    return Call([&](uint8_t *o, uint64_t *l) {
        return RsaPublicDecryptBlock(o, l, in.data(), in.size(), &key);
    });
}
Result PrivateEncrypt(const Bytes &in, const RsaPrivateKey &key) {
    return Call([&](uint8_t *o, uint64_t *l) {
        return RsaPrivateEncryptBlock(o, l, in.data(), in.size(), &key);
    });
}
Result PrivateDecrypt(const Bytes &in, const RsaPrivateKey &key, RandomPool *pool) {
    return Call([&](uint8_t *o, uint64_t *l) {
        return RsaPrivateDecryptBlock(o, l, in.data(), in.size(), &key, pool);
    });
}

Bytes Concat(std::initializer_list<Bytes> parts) {
    Bytes out;
    for (const Bytes &p : parts)
        out.insert(out.end(), p.begin(), p.end());
    return out;
}

Bytes Fill(size_t n, uint8_t value) {
    return Bytes(n, value);
}

// Bytes first, first + 1, and so on, wrapping at 256. For example, Counting(117) is 01 to 75.
Bytes Counting(size_t n, uint8_t first = 1) {
    Bytes out(n);
    for (size_t i = 0; i < n; i++)
        out[i] = (uint8_t)(first + i);
    return out;
}

Bytes Modulus(const RsaPublicKey &key) {
    uint32_t k = KeyBytes(key.bits);
    // Modulus fields are right-aligned in RSA_MAX_BYTES, so the key's k bytes are the last k. For
    // key 1 that is the last 128.
    return Bytes(key.modulus + RSA_MAX_BYTES - k, key.modulus + RSA_MAX_BYTES);
}

// ---- PKCS #1 v1.5 vector files -----------------------------------------

struct Labelled {
    // The label text with trailing spaces and colons removed.
    std::string label;
    Bytes data;
};

// The examples of a vector extract: per "# Example N" section, the labelled
// hex blocks in file order.
std::vector<std::pair<int, std::vector<Labelled>>> Sections(const std::string &file) {
    std::istringstream text(testkeys::ReadFixture(file));
    std::vector<std::pair<int, std::vector<Labelled>>> out;
    std::string line;
    // Lines before the first "# Example" are skipped. A "# " line starts a new labelled block. Any
    // other non-empty line that does not begin with '#' is hex, appended to the latest block. Hex
    // before a section's first label is dropped.
    while (std::getline(text, line)) {
        if (line.rfind("# Example ", 0) == 0) {
            // stoi reads the leading number of the text after "# Example "; this number picks the
            // key file below.
            out.push_back({std::stoi(line.substr(10)), {}});
        } else if (out.empty()) {
            continue;
        } else if (line.rfind("# ", 0) == 0) {
            std::string label = line.substr(2);
            while (!label.empty() && (label.back() == ' ' || label.back() == ':'))
                label.pop_back();
            out.back().second.push_back({label, {}});
        } else if (!line.empty() && line[0] != '#' && !out.back().second.empty()) {
            Bytes more = FromHex(line);
            Bytes &data = out.back().second.back().data;
            data.insert(data.end(), more.begin(), more.end());
        }
    }
    return out;
}

// Keys 14 and 15 have primes of 24 and 32 words: where the processor has
// AVX-512 IFMA their halves go through its products, unless the portable
// code is forced.
void CheckSignatureExamples() {
    // The digest fixture has one line per message, holding a key number and a SHA-1 hex digest, in
    // the same order as the signature examples. Lines starting with '#' are skipped.
    std::istringstream digests(testkeys::ReadFixture("rsa/pkcs1-sign-sha1.txt"));
    std::string line;
    // Fixed bytes put in front of each SHA-1 digest to form the data that was signed.
    const Bytes prefix = FromHex("3021300906052b0e03021a05000414");
    int checked = 0;
    for (const auto &section : Sections("rsa/pkcs1-sign.txt")) {
        // Example 3, for instance, loads pkcs1-key3.key.
        Keys k = Load(("pkcs1-key" + std::to_string(section.first) + ".key").c_str());
        for (size_t i = 0; i < section.second.size(); i++) {
            if (section.second[i].label != "Message to be signed")
                continue;
            do {
                std::getline(digests, line);
            } while (!line.empty() && line[0] == '#');
            std::istringstream fields(line);
            int keyNumber;
            std::string sha1;
            fields >> keyNumber >> sha1;
            ASSERT_EQ(keyNumber, section.first);
            // Each message must be directly followed by its signature block.
            ASSERT_EQ(section.second[i + 1].label, "Signature");
            const Bytes &signature = section.second[i + 1].data;
            Bytes data = Concat({prefix, FromHex(sha1)});
            SCOPED_TRACE("key " + std::to_string(section.first) + " signature " +
                         ToHex(signature).substr(0, 16));

            // Signing pads deterministically, so the block must equal the published signature, and
            // the public operation must recover the prefixed digest.
            Result signedBlock = PrivateEncrypt(data, k.priv);
            ASSERT_EQ(signedBlock.status, 0u);
            EXPECT_EQ(ToHex(signedBlock.out), ToHex(signature));
            Result recovered = PublicDecrypt(signature, k.pub);
            ASSERT_EQ(recovered.status, 0u);
            EXPECT_EQ(ToHex(recovered.out), ToHex(data));
            checked++;
        }
    }
    // Sixty messages across all the example keys.
    EXPECT_EQ(checked, 60);
}

TEST(RsaVectors, SignatureExamples) {
    CheckSignatureExamples();
}

TEST(RsaVectors, SignatureExamplesOnThePortablePath) {
    // A failing ASSERT inside the helper returns only from the helper, so the reset after it still
    // runs.
    ZR_CryptoForcePortableForTesting(true);
    CheckSignatureExamples();
    ZR_CryptoForcePortableForTesting(false);
}

TEST(RsaVectors, EncryptionExamples) {
    Keys k = Load("pkcs1-crypt-key1.key");
    int checked = 0;
    for (const auto &section : Sections("rsa/pkcs1-crypt.txt")) {
        const auto &items = section.second;
        // Only runs of Message, Seed and Encryption, in that order, are used; i + 2 < size keeps
        // all three indexes in range.
        for (size_t i = 0; i + 2 < items.size(); i++) {
            if (items[i].label != "Message" || items[i + 1].label != "Seed" ||
                items[i + 2].label != "Encryption")
                continue;
            const Bytes &message = items[i].data, &seed = items[i + 1].data,
                        &cipher = items[i + 2].data;
            SCOPED_TRACE("message " + ToHex(message));
            // The seed is the padding: the block made by hand, then raw.
            Bytes block = Concat({FromHex("0002"), seed, FromHex("00"), message});
            // The seed and message lengths plus the three fixed bytes must fill the 128-byte key
            // exactly.
            ASSERT_EQ(block.size(), 128u);
            Result raw = PublicRaw(block, k.pub);
            ASSERT_EQ(raw.status, 0u);
            EXPECT_EQ(ToHex(raw.out), ToHex(cipher));
            RandomPool pool;
            SeedZ(&pool);
            // The private decryption is checked both with a seeded pool and with none; both must
            // give the message.
            Result blinded = PrivateDecrypt(cipher, k.priv, &pool);
            ASSERT_EQ(blinded.status, 0u);
            EXPECT_EQ(ToHex(blinded.out), ToHex(message));
            Result plain = PrivateDecrypt(cipher, k.priv, nullptr);
            ASSERT_EQ(plain.status, 0u);
            EXPECT_EQ(ToHex(plain.out), ToHex(message));
            checked++;
        }
    }
    // Twenty examples in the extract.
    EXPECT_EQ(checked, 20);
}

TEST(RsaVectors, FirstEncryptionExample) {
    Keys k = Load("pkcs1-crypt-key1.key");
    const auto sections = Sections("rsa/pkcs1-crypt.txt");
    ASSERT_FALSE(sections.empty());
    const Bytes *cipher = nullptr;
    for (const auto &item : sections[0].second) {
        if (item.label == "Encryption") {
            cipher = &item.data;
            break;
        }
    }
    ASSERT_NE(cipher, nullptr);
    // Checks that the parser took the first Encryption block of the first section.
    EXPECT_EQ(ToHex(*cipher).substr(0, 8), "50b4c141");
    RandomPool pool;
    SeedZ(&pool);
    Result r = PrivateDecrypt(*cipher, k.priv, &pool);
    ASSERT_EQ(r.status, 0u);
    EXPECT_EQ(ToHex(r.out), "6628194e12073db03ba94cda9ef9532397d50dba79b987004afefe34");
}

// ---- Block shapes with key 1 -------------------------------------------

class RsaKey1 : public ::testing::Test {
  protected:
    void SetUp() override {
        k = Load("pkcs1-key1.key");
        // Key 1 has k = 128, and every length below assumes it.
        ASSERT_EQ(KeyBytes(k.pub.bits), 128u);
        SeedZ(&pool);
    }
    // The input whose public operation gives block (for the type-1 checks)
    // and the one whose private operation gives it (type 2).
    Bytes SignedFrom(const Bytes &block) {
        // The raw private result is an input whose public operation gives block. Every block here
        // starts with 00, so it is below 2^1016, while n is at least 2^1023.
        Result r = PrivateRaw(block, k.priv, nullptr);
        EXPECT_EQ(r.status, 0u);
        return r.out;
    }
    Bytes EncryptedFrom(const Bytes &block) {
        Result r = PublicRaw(block, k.pub);
        // The raw public result is an input whose private operation gives block.
        EXPECT_EQ(r.status, 0u);
        return r.out;
    }
    Keys k;
    RandomPool pool;
};

TEST_F(RsaKey1, EncryptionLengthLimit) {
    // 117 = 128 - 11: two header bytes, at least eight padding bytes and one separator. At 118
    // bytes both encryption and signing refuse and write nothing.
    Result ok = PublicEncrypt(Counting(117), k.pub, &pool);
    EXPECT_EQ(ok.status, 0u);
    EXPECT_EQ(ok.length, 128u);
    Result tooLong = PublicEncrypt(Counting(118), k.pub, &pool);
    EXPECT_EQ(tooLong.status, RSA_ERR_LEN);
    EXPECT_TRUE(tooLong.untouched);
    Result signTooLong = PrivateEncrypt(Counting(118), k.priv);
    EXPECT_EQ(signTooLong.status, RSA_ERR_LEN);
    EXPECT_TRUE(signTooLong.untouched);
    // A length near 2^64 must not wrap the check.
    Result huge = Call([&](uint8_t *o, uint64_t *l) {
        return RsaPublicEncryptBlock(o, l, ok.out.data(), ~0ull - 5, &k.pub, &pool);
    });
    EXPECT_EQ(huge.status, RSA_ERR_LEN);
}

TEST_F(RsaKey1, DecryptInputLongerThanTheKey) {
    // The block decryptions refuse any input longer than k, even with a leading zero byte. The raw
    // operations accept leading zeros (see LongInputsAreCheckedOverTheirWholeLength).
    Bytes input = Concat({Fill(1, 0), Counting(128)});
    Result pub = PublicDecrypt(input, k.pub);
    EXPECT_EQ(pub.status, RSA_ERR_LEN);
    EXPECT_TRUE(pub.untouched);
    Result priv = PrivateDecrypt(input, k.priv, &pool);
    EXPECT_EQ(priv.status, RSA_ERR_LEN);
    EXPECT_TRUE(priv.untouched);
}

TEST_F(RsaKey1, TypeOneShapes) {
    struct {
        const char *label;
        Bytes block;
        RsaError status;
        size_t dataLength;
    } const cases[] = {
        {"eight padding bytes", Concat({FromHex("0001"), Fill(8, 0xFF), Fill(1, 0), Counting(117)}),
         0, 117},
        {"seven padding bytes", Concat({FromHex("0001"), Fill(7, 0xFF), Fill(1, 0), Counting(118)}),
         RSA_ERR_DATA, 0},
        {"empty payload", Concat({FromHex("0001"), Fill(125, 0xFF), Fill(1, 0)}), 0, 0},
        {"no separator", Concat({FromHex("0001"), Fill(126, 0xFF)}), RSA_ERR_DATA, 0},
        {"padding stops on a non-zero byte",
         Concat({FromHex("0001"), Fill(10, 0xFF), Counting(116)}), RSA_ERR_DATA, 0},
        {"type 2", Concat({FromHex("0002"), Fill(8, 0xFF), Fill(1, 0), Counting(117)}),
         RSA_ERR_DATA, 0},
        {"byte 0 not zero", Concat({FromHex("0101"), Fill(8, 0xFF), Fill(1, 0), Counting(117)}),
         RSA_ERR_DATA, 0},
    };
    // Eight 0xFF bytes is the minimum padding. An empty payload after 125 0xFF bytes is accepted.
    // A missing separator, padding ended by a non-zero byte, a type-2 header or a non-zero first
    // byte each give RSA_ERR_DATA.
    for (const auto &c : cases) {
        ASSERT_EQ(c.block.size(), 128u) << c.label;
        Result r = PublicDecrypt(SignedFrom(c.block), k.pub);
        EXPECT_EQ(r.status, c.status) << c.label;
        if (c.status == 0) {
            EXPECT_EQ(r.length, c.dataLength) << c.label;
            // The payload comes back as the last dataLength bytes of the block.
            EXPECT_EQ(ToHex(r.out), ToHex(Bytes(c.block.end() - c.dataLength, c.block.end())))
                << c.label;
        } else {
            EXPECT_TRUE(r.untouched) << c.label;
        }
    }
}

struct Type2Case {
    const char *label;
    // A 128-byte block; valid tells whether type-2 parsing should accept it, and dataLength is its
    // payload length.
    Bytes block;
    bool valid;
    size_t dataLength;
};

std::vector<Type2Case> Type2Cases() {
    // Padding bytes are taken from 200 bytes of 0x5A, so the padding never contains the zero
    // separator.
    Bytes nonZero = Fill(200, 0x5A);
    auto padded = [&](size_t pad) { return Bytes(nonZero.begin(), nonZero.begin() + pad); };
    return {
        {"eight padding bytes", Concat({FromHex("0002"), padded(8), Fill(1, 0), Counting(117)}),
         true, 117},
        {"seven padding bytes", Concat({FromHex("0002"), padded(7), Fill(1, 0), Counting(118)}),
         false, 0},
        {"separator only at the last byte", Concat({FromHex("0002"), padded(125), Fill(1, 0)}),
         false, 0},
        {"one data byte", Concat({FromHex("0002"), padded(124), Fill(1, 0), Fill(1, 0x77)}), true,
         1},
        {"no zero at all", Concat({FromHex("0002"), padded(126)}), false, 0},
        {"byte 0 is 01", Concat({FromHex("0102"), padded(8), Fill(1, 0), Counting(117)}), false, 0},
        {"byte 1 is 01", Concat({FromHex("0001"), padded(8), Fill(1, 0), Counting(117)}), false, 0},
        {"zero data after the separator", Concat({FromHex("0002"), padded(20), Fill(106, 0)}), true,
         105},
    };
}

TEST_F(RsaKey1, TypeTwoShapes) {
    for (const auto &c : Type2Cases()) {
        ASSERT_EQ(c.block.size(), 128u) << c.label;
        uint32_t start = 0;
        // The result is a mask, all ones when the block is valid and 0 when not. start is the
        // index of the first data byte, e.g. 2 + 8 + 1 = 11 for 117 data bytes.
        uint32_t mask = RsaCheckType2(c.block.data(), 128, &start);
        EXPECT_EQ(mask, c.valid ? 0xFFFFFFFFu : 0u) << c.label;
        if (c.valid) {
            EXPECT_EQ(start, 128 - c.dataLength) << c.label;
        }
        Bytes input = EncryptedFrom(c.block);
        // The same outcome is expected with the seeded pool and with no pool.
        for (RandomPool *p : {&pool, (RandomPool *)nullptr}) {
            Result r = PrivateDecrypt(input, k.priv, p);
            EXPECT_EQ(r.status, c.valid ? 0u : RSA_ERR_DATA) << c.label;
            if (c.valid) {
                EXPECT_EQ(ToHex(r.out), ToHex(Bytes(c.block.end() - c.dataLength, c.block.end())))
                    << c.label;
            } else {
                EXPECT_TRUE(r.untouched) << c.label;
            }
        }
    }
}

TEST_F(RsaKey1, EmptyMessageDoesNotComeBack) {
    Result encrypted = PublicEncrypt(Bytes(), k.pub, &pool);
    ASSERT_EQ(encrypted.status, 0u);
    // Encrypting an empty message succeeds, but its block has an empty payload, which type-2
    // decryption refuses.
    EXPECT_EQ(PrivateDecrypt(encrypted.out, k.priv, &pool).status, RSA_ERR_DATA);
}

TEST_F(RsaKey1, InputsNotBelowTheModulus) {
    Bytes n = Modulus(k.pub), n1 = n;
    // Turns n1 into n + 1: each byte, last first, is incremented, and the carry continues only
    // while a byte wraps to zero.
    for (size_t i = n1.size(); i-- > 0 && ++n1[i] == 0;) {
    }
    // n, n + 1 and the all-0xFF input are all refused by both raw operations, with or without a
    // pool.
    for (const Bytes &input : {n, n1, Fill(128, 0xFF)}) {
        Result pub = PublicRaw(input, k.pub);
        EXPECT_EQ(pub.status, RSA_ERR_DATA);
        EXPECT_TRUE(pub.untouched);
        for (RandomPool *p : {&pool, (RandomPool *)nullptr}) {
            Result priv = PrivateRaw(input, k.priv, p);
            EXPECT_EQ(priv.status, RSA_ERR_DATA);
            EXPECT_TRUE(priv.untouched);
        }
    }
}

TEST_F(RsaKey1, LongInputsAreCheckedOverTheirWholeLength) {
    // 01 and 128 zero bytes is 2^1024: more than n, though its low 32 words
    // are zero.
    Bytes big = Concat({Fill(1, 1), Fill(128, 0)});
    EXPECT_EQ(PublicRaw(big, k.pub).status, RSA_ERR_DATA);
    EXPECT_EQ(PrivateRaw(big, k.priv, nullptr).status, RSA_ERR_DATA);
    // A non-zero byte in front of the last 516 bytes.
    Bytes front = Concat({Fill(1, 1), Fill(599, 0)});
    front.back() = 5;
    EXPECT_EQ(PublicRaw(front, k.pub).status, RSA_ERR_DATA);
    EXPECT_EQ(PrivateRaw(front, k.priv, nullptr).status, RSA_ERR_DATA);
    // Zero bytes in front are only a smaller number.
    Bytes zeros = Concat({Fill(600 - 3, 0), FromHex("010203")});
    // 597 zero bytes in front of 01 02 03 give the same 128-byte result as the three bytes alone.
    Result pub = PublicRaw(zeros, k.pub), shortForm = PublicRaw(FromHex("010203"), k.pub);
    ASSERT_EQ(pub.status, 0u);
    EXPECT_EQ(ToHex(pub.out), ToHex(shortForm.out));
}

TEST_F(RsaKey1, RoundTrips) {
    Bytes data = Counting(100, 0x30);
    Result sig = PrivateEncrypt(data, k.priv);
    ASSERT_EQ(sig.status, 0u);
    EXPECT_EQ(sig.length, 128u);
    Result back = PublicDecrypt(sig.out, k.pub);
    ASSERT_EQ(back.status, 0u);
    EXPECT_EQ(ToHex(back.out), ToHex(data));

    Result enc = PublicEncrypt(data, k.pub, &pool);
    ASSERT_EQ(enc.status, 0u);
    Result blinded = PrivateDecrypt(enc.out, k.priv, &pool);
    Result plain = PrivateDecrypt(enc.out, k.priv, nullptr);
    ASSERT_EQ(blinded.status, 0u);
    ASSERT_EQ(plain.status, 0u);
    EXPECT_EQ(ToHex(blinded.out), ToHex(data));
    EXPECT_EQ(ToHex(plain.out), ToHex(data));
}

TEST_F(RsaKey1, RandomPaddingDiffersSignaturesDoNot) {
    Bytes data = Counting(20);
    // Each encryption draws new padding from the pool, so two ciphertexts differ; signing uses no
    // pool and repeats.
    EXPECT_NE(ToHex(PublicEncrypt(data, k.pub, &pool).out),
              ToHex(PublicEncrypt(data, k.pub, &pool).out));
    EXPECT_EQ(ToHex(PrivateEncrypt(data, k.priv).out), ToHex(PrivateEncrypt(data, k.priv).out));
}

TEST_F(RsaKey1, SeededPoolGivesADeterministicBlock) {
    // Padding drawn one byte at a time from a seeded-Z pool, zeros redrawn.
    RandomPool model;
    SeedZ(&model);
    Bytes data = Counting(100);
    Bytes padding;
    // 128 - 3 - 100 = 25 padding bytes. The model pool starts in the same state as the fixture's
    // pool, which nothing in this test has used yet.
    while (padding.size() < 128 - 3 - data.size()) {
        uint8_t b;
        RandomPoolGenerate(&b, 1, &model);
        if (b != 0)
            padding.push_back(b);
    }
    Bytes block = Concat({FromHex("0002"), padding, Fill(1, 0), data});
    Result expected = PublicRaw(block, k.pub);
    Result encrypted = PublicEncrypt(data, k.pub, &pool);
    ASSERT_EQ(encrypted.status, 0u);
    // The library's padding must match this byte-at-a-time draw with zeros skipped.
    EXPECT_EQ(ToHex(encrypted.out), ToHex(expected.out));
}

TEST_F(RsaKey1, UnseededPoolWritesNothing) {
    RandomPool unseeded;
    RandomPoolInit(&unseeded);
    Bytes input = EncryptedFrom(Concat({FromHex("0002"), Fill(8, 9), Fill(1, 0), Counting(117)}));
    Result enc = PublicEncrypt(Counting(10), k.pub, &unseeded);
    Result dec = PrivateDecrypt(input, k.priv, &unseeded);
    Result raw = PrivateRaw(input, k.priv, &unseeded);
    for (const Result *r : {&enc, &dec, &raw}) {
        // A pool that is given but not seeded makes encryption, decryption and the raw private
        // operation all refuse, writing nothing.
        EXPECT_EQ(r->status, RSA_ERR_NEED_RANDOM);
        EXPECT_TRUE(r->untouched);
    }
    // Encryption also refuses with no pool at all. The private operations accept a null pool
    // elsewhere.
    Result noPool = PublicEncrypt(Counting(10), k.pub, nullptr);
    EXPECT_EQ(noPool.status, RSA_ERR_NEED_RANDOM);
    EXPECT_TRUE(noPool.untouched);
}

TEST_F(RsaKey1, ResultsAreRightAligned) {
    // A small input gives a result with zero bytes in front: still k bytes.
    Result r = PublicRaw(FromHex("02"), k.pub);
    ASSERT_EQ(r.status, 0u);
    EXPECT_EQ(r.length, 128u);
    Result one = PrivateRaw(FromHex("01"), k.priv, nullptr);
    ASSERT_EQ(one.status, 0u);
    // 1^d = 1, so the result is 127 zero bytes and then 01.
    EXPECT_EQ(ToHex(one.out), std::string(254, '0') + "01");
}

// ---- The private operation with either prime order ----------------------

TEST(RsaPrivate, SwappedPrimesWrapCase) {
    Keys k = Load("pkcs1-key1-swapped.key");
    // P the larger prime (now prime2), Q the smaller: c = 1 mod Q and
    // c = -1 mod P. Then c^d = c, since d is odd.
    const uint32_t L = 16, N = 32;
    // L = 16 words hold a prime of RSA_PRIME_BYTES, and N = 32 words hold the 1024-bit product.
    // The residue of c mod P, which is P - 1, lies far above its residue mod Q, which is 1.
    std::vector<uint32_t> P(BIG_WORDS), Q(BIG_WORDS), qInv(BIG_WORDS), t(BIG_WORDS),
        c(BIG_PRODUCT_WORDS);
    BigDecode(P.data(), L, k.priv.prime2, RSA_PRIME_BYTES);
    BigDecode(Q.data(), L, k.priv.prime1, RSA_PRIME_BYTES);
    // The key file must hold the larger prime as prime2.
    ASSERT_GT(BigCmp(P.data(), Q.data(), L), 0);
    BigModInv(qInv.data(), Q.data(), P.data(), L);
    std::vector<uint32_t> two(BIG_WORDS);
    two[0] = 2;
    BigSub(t.data(), P.data(), two.data(), L);               // P - 2 = (-1) - 1
    BigModMul(t.data(), t.data(), qInv.data(), P.data(), L); // t = (P - 2) / Q mod P
    BigMul(c.data(), t.data(), Q.data(), L);                 // Q t
    std::vector<uint32_t> one(BIG_PRODUCT_WORDS);
    one[0] = 1;
    BigAdd(c.data(), c.data(), one.data(), N); // c = 1 + Q t
    Bytes input(128);
    // The 32 words of c are written as a 128-byte input.
    BigEncode(input.data(), 128, c.data(), N);

    RandomPool pool;
    SeedZ(&pool);
    for (RandomPool *p : {&pool, (RandomPool *)nullptr}) {
        Result r = PrivateRaw(input, k.priv, p);
        ASSERT_EQ(r.status, 0u);
        // c^d = c, so the output must equal the input, with a pool and without one.
        EXPECT_EQ(ToHex(r.out), ToHex(input));
    }
}

TEST(RsaPrivate, CorruptedPrimeExponentIsCaught) {
    Keys k = Load("pkcs1-key1.key");
    // Flipping one bit of exponent1 gives a wrong result, which the library detects: it reports
    // RSA_ERR_DATA and writes nothing.
    k.priv.exponent1[RSA_PRIME_BYTES - 5] ^= 0x10;
    Bytes input = Counting(100);
    RandomPool pool;
    SeedZ(&pool);
    for (RandomPool *p : {&pool, (RandomPool *)nullptr}) {
        Result r = PrivateRaw(input, k.priv, p);
        EXPECT_EQ(r.status, RSA_ERR_DATA);
        EXPECT_TRUE(r.untouched);
    }
    Result sig = PrivateEncrypt(Counting(20), k.priv);
    EXPECT_EQ(sig.status, RSA_ERR_DATA);
    EXPECT_TRUE(sig.untouched);
}

TEST(RsaPrivate, WithoutPublicExponentTheResultStillHolds) {
    Keys k = Load("pkcs1-key1-swapped.key");
    Keys plain = Load("pkcs1-key1.key");
    // The swapped key, with its public exponent zeroed, must still give the same result as the
    // unswapped key.
    memset(k.priv.publicExponent, 0, sizeof k.priv.publicExponent);
    Bytes input = Counting(127, 3);
    Result a = PrivateRaw(input, k.priv, nullptr), b = PrivateRaw(input, plain.priv, nullptr);
    ASSERT_EQ(a.status, 0u);
    EXPECT_EQ(ToHex(a.out), ToHex(b.out));
}

TEST(RsaPrivate, UnevenPrimesRoundTrip) {
    Keys k = Load("uneven-primes.key");
    RandomPool pool;
    SeedZ(&pool);
    uint32_t n = KeyBytes(k.pub.bits);
    // n - 11 is the longest payload a block takes, for this key's k.
    Bytes data = Counting(n - 11, 0x40);
    Result sig = PrivateEncrypt(data, k.priv);
    ASSERT_EQ(sig.status, 0u);
    Result back = PublicDecrypt(sig.out, k.pub);
    ASSERT_EQ(back.status, 0u);
    EXPECT_EQ(ToHex(back.out), ToHex(data));
    Result enc = PublicEncrypt(data, k.pub, &pool);
    ASSERT_EQ(enc.status, 0u);
    for (RandomPool *p : {&pool, (RandomPool *)nullptr}) {
        Result dec = PrivateDecrypt(enc.out, k.priv, p);
        ASSERT_EQ(dec.status, 0u);
        EXPECT_EQ(ToHex(dec.out), ToHex(data));
    }
}

// Random inputs below n: the private operation inverts the public one, with
// the primes in either order and of different lengths.
TEST(RsaPrivate, GarnerSweep) {
    const char *names[] = {"pkcs1-key1-swapped.key", "uneven-primes.key"};
    Keys reference = Load("pkcs1-key1.key");
    // A fixed seed makes every round repeatable.
    std::mt19937 rng(4102);
    for (const char *name : names) {
        Keys k = Load(name);
        RandomPool pool;
        SeedZ(&pool);
        uint32_t n = KeyBytes(k.pub.bits);
        Bytes modulus = Modulus(k.pub);
        for (int round = 0; round < 500; round++) {
            Bytes x(n);
            for (uint8_t &b : x)
                b = (uint8_t)rng();
            // The top byte is drawn below n's top byte, so x < n whatever the other bytes are.
            x[0] = (uint8_t)(rng() % modulus[0]);
            // Odd rounds use the pool, even rounds do not.
            Result s = PrivateRaw(x, k.priv, round % 2 ? &pool : nullptr);
            ASSERT_EQ(s.status, 0u) << name << " round " << round;
            Result back = PublicRaw(s.out, k.pub);
            ASSERT_EQ(back.status, 0u);
            ASSERT_EQ(ToHex(back.out), ToHex(x)) << name << " round " << round;
            // Every tenth round on the swapped key, 50 rounds in all, is also checked against the
            // unswapped key.
            if (name == names[0] && round % 10 == 0) {
                Result r = PrivateRaw(x, reference.priv, nullptr);
                ASSERT_EQ(ToHex(r.out), ToHex(s.out)) << round;
            }
        }
    }
}

// The private operation on the processor's fastest products and on the
// portable ones: the same results, blinded or not, and the pools drawn
// alike, on keys whose halves take IFMA (2048 bits) and some that do not.
TEST(RsaPrivate, DefaultAndPortablePathsAgree) {
    std::mt19937 rng(4103);
    for (const char *name :
         {"test2048.key", "pkcs1-key15.key", "uneven-primes.key", "pkcs1-key7.key"}) {
        Keys k = Load(name);
        uint32_t n = KeyBytes(k.pub.bits);
        Bytes modulus = Modulus(k.pub);
        // Both pools are seeded alike. After the rounds their next 16 bytes must match, so both
        // paths drew the same number of pool bytes.
        RandomPool pools[2];
        SeedZ(&pools[0]);
        SeedZ(&pools[1]);
        for (int round = 0; round < 24; round++) {
            Bytes x(n);
            for (uint8_t &b : x)
                b = (uint8_t)rng();
            x[0] = (uint8_t)(rng() % modulus[0]);
            if (round == 0)
                std::fill(x.begin(), x.end(), 0);
            Result r[2];
            for (int portable = 0; portable < 2; portable++) {
                // The flag is reset after each call, so the public check below runs on the default
                // path.
                ZR_CryptoForcePortableForTesting(portable == 1);
                r[portable] = PrivateRaw(x, k.priv, round % 2 ? &pools[portable] : nullptr);
                ZR_CryptoForcePortableForTesting(false);
            }
            ASSERT_EQ(r[0].status, 0u) << name << " round " << round;
            ASSERT_EQ(r[1].status, 0u) << name << " round " << round;
            ASSERT_EQ(ToHex(r[0].out), ToHex(r[1].out)) << name << " round " << round;
            Result back = PublicRaw(r[0].out, k.pub);
            ASSERT_EQ(ToHex(back.out), ToHex(x)) << name << " round " << round;
        }
        uint8_t next[2][16];
        for (int i = 0; i < 2; i++)
            ASSERT_EQ(RandomPoolGenerate(next[i], 16, &pools[i]), 0u);
        EXPECT_EQ(ToHex(next[0], 16), ToHex(next[1], 16)) << name;
    }
}

// ---- Key refusals ------------------------------------------------------

// All six operations on one key pair; statuses in the order enc, dec, sign,
// recover, raw public, raw private.
std::vector<Result> AllSix(const Keys &k, RandomPool *pool) {
    // The block is capped at 128 bytes. A key with k = 0 still gets a one-byte block.
    uint32_t size = std::min<uint32_t>(KeyBytes(k.pub.bits), 128);
    Bytes block = Counting(size ? size : 1), data = Counting(1);
    return {PublicEncrypt(data, k.pub, pool), PrivateDecrypt(block, k.priv, pool),
            PrivateEncrypt(data, k.priv),     PublicDecrypt(block, k.pub),
            PublicRaw(block, k.pub),          PrivateRaw(block, k.priv, pool)};
}

TEST(RsaKeys, SizesRefusedBeforeAnything) {
    RandomPool pool;
    SeedZ(&pool);
    // 4097 bits and values near 2^32 are refused by all six operations with RSA_ERR_LEN before
    // anything is written.
    for (uint32_t bits : {4097u, 0xFFFFFFFFu, 0xFFFFFFF9u}) {
        Keys k = Load("pkcs1-key1.key");
        k.priv.bits = k.pub.bits = bits;
        for (const Result &r : AllSix(k, &pool)) {
            EXPECT_EQ(r.status, RSA_ERR_LEN) << bits;
            EXPECT_TRUE(r.untouched) << bits;
        }
    }
    // A modulus longer than the key's bits say.
    Keys k = Load("pkcs1-key15.key");
    // Key 15's modulus is longer than 1024 bits, so the recorded bit count contradicts it and all
    // six refuse.
    k.priv.bits = k.pub.bits = 1024;
    for (const Result &r : AllSix(k, &pool)) {
        EXPECT_EQ(r.status, RSA_ERR_LEN);
        EXPECT_TRUE(r.untouched);
    }
}

TEST(RsaKeys, TooShortForABlock) {
    // An 88-bit key (k = 11) holds no block; the raw operations still work.
    Keys k = {};
    Bytes n = FromHex("c5a1e2f3b4d5e6f7a8b9c1"); // odd, 88 bits
    testkeys::PutField(k.pub.modulus, RSA_MAX_BYTES, n);
    testkeys::PutField(k.pub.exponent, RSA_MAX_BYTES, FromHex("03"));
    k.pub.bits = 88;
    memcpy(k.priv.modulus, k.pub.modulus, RSA_MAX_BYTES);
    k.priv.bits = 88;
    // Non-zero primes, so the private operations are not refused for a zero prime.
    k.priv.prime1[RSA_PRIME_BYTES - 1] = 3;
    k.priv.prime2[RSA_PRIME_BYTES - 1] = 5;
    RandomPool pool;
    SeedZ(&pool);
    std::vector<Result> six = AllSix(k, &pool);
    // The four block operations, indexes 0 to 3, are refused with RSA_ERR_LEN.
    for (int i = 0; i < 4; i++) {
        EXPECT_EQ(six[i].status, RSA_ERR_LEN) << i;
        EXPECT_TRUE(six[i].untouched) << i;
    }
    Result raw = PublicRaw(FromHex("02"), k.pub);
    ASSERT_EQ(raw.status, 0u);
    // 2^3 = 8, written as k = 11 bytes.
    EXPECT_EQ(ToHex(raw.out), "0000000000000000000008");
}

TEST(RsaKeys, ZeroFieldsAreRefused) {
    RandomPool pool;
    SeedZ(&pool);
    struct {
        const char *label;
        void (*spoil)(Keys &);
        std::vector<int> refused; // indexes into AllSix
    } const cases[] = {
        {"zero modulus",
         [](Keys &k) {
             // A zero modulus refuses every operation, with RSA_ERR_DATA rather than RSA_ERR_LEN.
             memset(k.pub.modulus, 0, RSA_MAX_BYTES);
             memset(k.priv.modulus, 0, RSA_MAX_BYTES);
         },
         {0, 1, 2, 3, 4, 5}},
        {"zero public exponent",
         [](Keys &k) { memset(k.pub.exponent, 0, RSA_MAX_BYTES); },
         {0, 3, 4}},
        {"zero prime1", [](Keys &k) { memset(k.priv.prime1, 0, RSA_PRIME_BYTES); }, {1, 2, 5}},
        {"zero prime2", [](Keys &k) { memset(k.priv.prime2, 0, RSA_PRIME_BYTES); }, {1, 2, 5}},
    };
    for (const auto &c : cases) {
        Keys k = Load("pkcs1-key1.key");
        c.spoil(k);
        std::vector<Result> six = AllSix(k, &pool);
        // Only the listed operations are checked. A zero public exponent refuses encryption,
        // recovery and raw public; a zero prime refuses decryption, signing and raw private.
        for (int i : c.refused) {
            EXPECT_EQ(six[i].status, RSA_ERR_DATA) << c.label << " operation " << i;
            EXPECT_TRUE(six[i].untouched) << c.label << " operation " << i;
        }
    }
}

TEST(RsaKeys, ModulusShorterThanTheKey) {
    // Key 7 (1025 bits) recorded as 2048 bits: k = 256, and full-size blocks
    // are numbers above n.
    Keys k = Load("pkcs1-key7.key");
    k.priv.bits = k.pub.bits = 2048;
    Result sig = PrivateEncrypt(Counting(20), k.priv);
    EXPECT_EQ(sig.status, RSA_ERR_DATA);
    EXPECT_TRUE(sig.untouched);
    RandomPool pool;
    SeedZ(&pool);
    Result enc = PublicEncrypt(Counting(20), k.pub, &pool);
    EXPECT_EQ(enc.status, RSA_ERR_DATA);
    EXPECT_TRUE(enc.untouched);
    // Raw results are 256 bytes with zero bytes in front.
    Result raw = PublicRaw(FromHex("02"), k.pub);
    ASSERT_EQ(raw.status, 0u);
    EXPECT_EQ(raw.length, 256u);
    // n takes only 129 of the 256 bytes, so at least 127 leading bytes are zero; the test checks
    // the first 125.
    EXPECT_EQ(ToHex(raw.out).substr(0, 250), std::string(250, '0'));
}

TEST(RsaKeys, OddLengthKey) {
    // Key 7: 1025 bits, k = 129, blocks of 129 bytes.
    Keys k = Load("pkcs1-key7.key");
    ASSERT_EQ(KeyBytes(k.pub.bits), 129u);
    RandomPool pool;
    SeedZ(&pool);
    // 118 = 129 - 11, the longest payload for this key.
    Bytes data = Counting(118);
    Result enc = PublicEncrypt(data, k.pub, &pool);
    ASSERT_EQ(enc.status, 0u);
    EXPECT_EQ(enc.length, 129u);
    Result dec = PrivateDecrypt(enc.out, k.priv, &pool);
    ASSERT_EQ(dec.status, 0u);
    EXPECT_EQ(ToHex(dec.out), ToHex(data));
}

} // namespace
