// AES against the NIST CAVP ECB files, FIPS-197 appendix C and the buffer
// mode's tail rule.
#include <gtest/gtest.h>

#include <climits>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "crypto/rsa/cpufeatures.h"
#include "crypto/testing.h"
#include "crypto/zrcrypto.h"
#include "vectors.h"

namespace {

// Zeroes the context before keying, so bytes the key setup leaves unwritten are still defined when
// tests copy or compare the record. The key length goes in bits: 16 bytes become 128, and 32 bytes
// become 256. A non-zero result fails the calling test but still returns the context.
zraes KeyedContext(const std::vector<uint8_t> &key) {
    zraes context;
    memset(&context, 0, sizeof context);
    EXPECT_EQ(0, ZR_AesSetKey(&context, key.data(), uint32_t(key.size() * 8)));
    return context;
}

// Runs the single-block calls over each whole 16-byte block and leaves any bytes after the last
// whole block as given. Since data is taken by value, the caller's vector is unchanged. Each block
// goes through the separate out array and is copied back, so these calls never see input and
// output as the same memory.
std::vector<uint8_t> ByBlocks(const zraes &context, std::vector<uint8_t> data, bool encrypt) {
    for (size_t at = 0; at + 16 <= data.size(); at += 16) {
        uint8_t out[16];
        if (encrypt)
            ZR_AesEncryptBlock(&context, data.data() + at, out);
        else
            ZR_AesDecryptBlock(&context, data.data() + at, out);
        memcpy(data.data() + at, out, 16);
    }
    return data;
}

// Hands the whole vector to one buffer call, including any tail shorter than a block, so its
// result can differ from ByBlocks on lengths that are not multiples of 16.
std::vector<uint8_t> ByBuffer(const zraes &context, std::vector<uint8_t> data, bool encrypt) {
    if (encrypt)
        ZR_AesEncryptBuffer(&context, data.data(), int32_t(data.size()));
    else
        ZR_AesDecryptBuffer(&context, data.data(), int32_t(data.size()));
    return data;
}

// Packs four bytes most significant first, so 00 01 02 03 gives 0x00010203, the order in which
// round-key words are compared below.
uint32_t KeyWord(const uint8_t *p) {
    return (uint32_t(p[0]) << 24) | (uint32_t(p[1]) << 16) | (uint32_t(p[2]) << 8) | p[3];
}

// Decryption is checked against the files' [DECRYPT] sections directly: a
// wrong decryption schedule paired with a matching wrong inverse could still
// pass a round trip.
void ReplayCavpEcbFiles() {
    // perSection is the record count expected in each of the file's [ENCRYPT] and [DECRYPT]
    // sections, so a truncated or misread file fails the count checks.
    struct {
        const char *file;
        size_t perSection;
    } const files[] = {
        {"aes/ECBGFSbox128.rsp", 7},   {"aes/ECBGFSbox192.rsp", 6},   {"aes/ECBGFSbox256.rsp", 5},
        {"aes/ECBKeySbox128.rsp", 21}, {"aes/ECBKeySbox192.rsp", 24}, {"aes/ECBKeySbox256.rsp", 16},
        {"aes/ECBMMT128.rsp", 10},     {"aes/ECBMMT192.rsp", 10},     {"aes/ECBMMT256.rsp", 10},
    };
    for (const auto &f : files) {
        std::vector<zrvectorrecord> records = ReadVectorFile(f.file);
        size_t encrypts = 0, decrypts = 0;
        for (const zrvectorrecord &record : records) {
            // Any section other than these two stops this file's replay at the ASSERT below.
            bool encrypt = record.section == "[ENCRYPT]";
            ASSERT_TRUE(encrypt || record.section == "[DECRYPT]") << f.file << ":" << record.line;
            (encrypt ? encrypts : decrypts)++;
            zraes context = KeyedContext(FromHex(record.fields.at("KEY")));
            std::vector<uint8_t> plain = FromHex(record.fields.at("PLAINTEXT"));
            std::vector<uint8_t> cipher = FromHex(record.fields.at("CIPHERTEXT"));
            // The files hold only whole blocks, so ByBlocks and ByBuffer cover the same bytes and
            // must both give the expected text.
            ASSERT_EQ(0u, plain.size() % 16);
            const std::vector<uint8_t> &from = encrypt ? plain : cipher;
            const std::vector<uint8_t> &to = encrypt ? cipher : plain;
            EXPECT_EQ(ToHex(to), ToHex(ByBlocks(context, from, encrypt)))
                << f.file << ":" << record.line;
            EXPECT_EQ(ToHex(to), ToHex(ByBuffer(context, from, encrypt)))
                << f.file << ":" << record.line;
        }
        // Both counts are checked after the loop, because the per-record checks alone would pass
        // on a file with no records.
        EXPECT_EQ(f.perSection, encrypts) << f.file;
        EXPECT_EQ(f.perSection, decrypts) << f.file;
    }
}

TEST(Aes, CavpEcbFilesBothDirections) {
    ReplayCavpEcbFiles();
}

// AES has a second path, AES-NI, taken where the processor has it: the
// tests here ran that one. These run the table-driven code on the same
// vectors, and both paths on the same random keys and data, block by block
// and by buffers with and without a tail.
class PortableAes : public ::testing::Test {
  protected:
    // The force switch is global; TearDown turns it off again so tests run later take the
    // processor's path where it exists.
    void SetUp() override { ZR_CryptoForcePortableForTesting(true); }
    void TearDown() override { ZR_CryptoForcePortableForTesting(false); }
};

TEST_F(PortableAes, CavpEcbFilesBothDirections) {
    ReplayCavpEcbFiles();
}

TEST(Aes, PathsAgree) {
    if (!ZR_CpuHasAesNi())
        GTEST_SKIP() << "this processor has no AES-NI";
    // The fixed seed makes every run draw the same keys and data, so a failing round number can be
    // replayed.
    std::mt19937 rng(197);
    for (int round = 0; round < 300; ++round) {
        // round % 3 cycles through 0, 1 and 2, giving keys of 16, 24 and 32 bytes.
        std::vector<uint8_t> key(16 + 8 * (round % 3));
        for (uint8_t &byte : key)
            byte = uint8_t(rng());
        zraes context = KeyedContext(key);
        // Lengths fall between 0 and 199, so most buffers end in a tail and some are shorter than
        // one block.
        std::vector<uint8_t> data(rng() % 200);
        for (uint8_t &byte : data)
            byte = uint8_t(rng());
        for (bool encrypt : {true, false}) {
            // The context is keyed once, before the switch is set, so both paths read the same
            // round keys.
            ZR_CryptoForcePortableForTesting(true);
            // Joining the buffer and block results with "/" lets one comparison cover both calls.
            std::string tables = ToHex(ByBuffer(context, data, encrypt)) + "/" +
                                 ToHex(ByBlocks(context, data, encrypt));
            ZR_CryptoForcePortableForTesting(false);
            std::string instructions = ToHex(ByBuffer(context, data, encrypt)) + "/" +
                                       ToHex(ByBlocks(context, data, encrypt));
            ASSERT_EQ(tables, instructions)
                << "round " << round << (encrypt ? ", encrypting " : ", decrypting ") << data.size()
                << " bytes with a " << key.size() * 8 << "-bit key";
        }
    }
}

// Byte i holds i modulo 256, so 16 bytes give 00 01 … 0f, the key pattern FIPS-197 appendix C
// uses.
std::vector<uint8_t> CountingBytes(size_t n) {
    std::vector<uint8_t> bytes(n);
    for (size_t i = 0; i < n; ++i)
        bytes[i] = uint8_t(i);
    return bytes;
}

TEST(Aes, Fips197AppendixC) {
    struct {
        size_t keyBytes;
        int32_t rounds;
        const char *cipher;
    } const cases[] = {
        {16, 10, "69c4e0d86a7b0430d8cdb78070b4c55a"},
        {24, 12, "dda97ca4864cdfe06eaf70a0ec0d7191"},
        {32, 14, "8ea2b7ca516745bfeafc49904b496089"},
    };
    std::vector<uint8_t> plain = FromHex("00112233445566778899aabbccddeeff");
    for (const auto &c : cases) {
        zraes context = KeyedContext(CountingBytes(c.keyBytes));
        // The round count follows from key size: 10 for 16 bytes, 12 for 24 and 14 for 32.
        EXPECT_EQ(c.rounds, context.rounds);
        uint8_t out[16], back[16];
        ZR_AesEncryptBlock(&context, plain.data(), out);
        EXPECT_EQ(c.cipher, ToHex(out, 16)) << c.keyBytes;
        ZR_AesDecryptBlock(&context, out, back);
        EXPECT_EQ(ToHex(plain), ToHex(back, 16)) << c.keyBytes;
        // In place: input and output the same bytes.
        uint8_t block[16];
        memcpy(block, plain.data(), 16);
        // The same pointer is passed as input and output, so the block calls must read the whole
        // input before they write.
        ZR_AesEncryptBlock(&context, block, block);
        EXPECT_EQ(c.cipher, ToHex(block, 16));
        ZR_AesDecryptBlock(&context, block, block);
        EXPECT_EQ(ToHex(plain), ToHex(block, 16));
    }
}

// Multiplies in GF(2^8) by shift and add: each set bit of y adds the current x, and x doubles with
// reduction by 0x1b whenever its top bit moves out. For example, Times(0x57, 0x13) gives 0xfe.
uint8_t Times(uint8_t x, uint8_t y) {
    uint8_t product = 0;
    for (; y; y >>= 1) {
        if (y & 1)
            product ^= x;
        x = uint8_t((x << 1) ^ ((x & 0x80) ? 0x1b : 0));
    }
    return product;
}

// Applies the inverse MixColumns matrix to one column held as a word, top byte first, and builds
// the result one row at a time from the top byte down.
uint32_t InvMixColumn(uint32_t w) {
    uint8_t a[4] = {uint8_t(w >> 24), uint8_t(w >> 16), uint8_t(w >> 8), uint8_t(w)};
    uint32_t out = 0;
    static const uint8_t m[4][4] = {
        {14, 11, 13, 9}, {9, 14, 11, 13}, {13, 9, 14, 11}, {11, 13, 9, 14}};
    for (int r = 0; r < 4; ++r)
        out = (out << 8) | uint8_t(Times(a[0], m[r][0]) ^ Times(a[1], m[r][1]) ^
                                   Times(a[2], m[r][2]) ^ Times(a[3], m[r][3]));
    return out;
}

// The record's layout is embedded by the player's commands: big-endian key
// words, FIPS-197's expansion, and the equivalent inverse cipher's keys.
TEST(Aes, RoundKeyLayout) {
    for (size_t keyBytes : {size_t{16}, size_t{24}, size_t{32}}) {
        std::vector<uint8_t> key = CountingBytes(keyBytes);
        zraes context = KeyedContext(key);
        int rounds = context.rounds;
        // With counting key bytes, the first four schedule words are the key itself, read
        // big-endian: word 0 is 0x00010203 and word 3 is 0x0c0d0e0f.
        EXPECT_EQ(0x00010203u, context.encRoundKeys[0]);
        EXPECT_EQ(0x0c0d0e0fu, context.encRoundKeys[3]);
        for (int j = 0; j < 4; ++j) {
            // The decryption schedule's first and last round keys are the encryption schedule's
            // last and first ones, taken unchanged.
            EXPECT_EQ(context.encRoundKeys[4 * rounds + j], context.decRoundKeys[j]);
            EXPECT_EQ(context.encRoundKeys[j], context.decRoundKeys[4 * rounds + j]);
        }
        // Each middle decryption round r uses encryption round rounds − r passed through
        // InvMixColumn, which is the equivalent inverse cipher's layout.
        for (int r = 1; r < rounds; ++r)
            for (int j = 0; j < 4; ++j)
                EXPECT_EQ(InvMixColumn(context.encRoundKeys[4 * (rounds - r) + j]),
                          context.decRoundKeys[4 * r + j])
                    << keyBytes << " round " << r;
    }
    // FIPS-197 appendix A.1: the last word of the 128-bit expansion.
    zraes a1 = KeyedContext(FromHex("2b7e151628aed2a6abf7158809cf4f3c"));
    // A 128-bit key expands to 44 words, so index 43 is the last one.
    EXPECT_EQ(0xb6630ca6u, a1.encRoundKeys[43]);
    // Appendix A.3: the 256-bit expansion with its extra SubWord.
    zraes a3 =
        KeyedContext(FromHex("603deb1015ca71be2b73aef0857d77811f352c073b6108d72d9810a30914dff4"));
    // Word 12 is where the 256-bit expansion applies SubWord without a rotation. Word 59 (4 × 14 +
    // 3) is the last word.
    EXPECT_EQ(0xa8b09c1au, a3.encRoundKeys[12]);
    EXPECT_EQ(0x706c631eu, a3.encRoundKeys[59]);
}

TEST(Aes, SetKeyRefusesOtherSizesWithoutTouchingTheContext) {
    std::vector<uint8_t> key = CountingBytes(64);
    // The list holds sizes next to the valid ones (127, 129, 255), zero, and the largest uint32_t;
    // each one must be refused with 1.
    for (uint32_t bits : {64u, 512u, 0u, 129u, 127u, 255u, 0xFFFFFFFFu}) {
        zraes context, before;
        // Filling the context with 0xA5 and taking a copy makes any byte written before the
        // refusal show up in the memcmp.
        memset(&context, 0xA5, sizeof context);
        memcpy(&before, &context, sizeof context);
        EXPECT_EQ(1, ZR_AesSetKey(&context, key.data(), bits)) << bits;
        EXPECT_EQ(0, memcmp(&before, &context, sizeof context)) << bits;
    }
    for (uint32_t bits : {128u, 192u, 256u}) {
        zraes context;
        memset(&context, 0xA5, sizeof context);
        EXPECT_EQ(0, ZR_AesSetKey(&context, key.data(), bits)) << bits;
        // For example, 6 + 128/32 = 10, 6 + 192/32 = 12 and 6 + 256/32 = 14.
        EXPECT_EQ(int32_t(6 + bits / 32), context.rounds) << bits;
    }
}

TEST(Aes, BufferModeAndItsTail) {
    zraes context = KeyedContext(CountingBytes(16));
    // Whole blocks come back.
    std::vector<uint8_t> data = CountingBytes(32);
    // 32 bytes are exactly two blocks, so the buffer round trip must restore every byte.
    std::vector<uint8_t> encrypted = ByBuffer(context, data, true);
    EXPECT_NE(ToHex(data), ToHex(encrypted));
    EXPECT_EQ(ToHex(data), ToHex(ByBuffer(context, encrypted, false)));

    struct {
        size_t length;
        const char *encrypted;
        const char *decryptedAgain;
    } const cases[] = {
        // The last 4 bytes are the first 4 of E(10 11 12 13 and 12 zero bytes);
        // decryption restores the whole block but not the tail.
        {20, "0a940bb5416ef045f1c39458c653ea5a6abfb8b0",
         "000102030405060708090a0b0c0d0e0f8022a739"},
        {5, "dbc840e478", "0eea6ffca6"},
    };
    // With 20 bytes, the first 16 are handled as a block and the last 4 form the tail. With 5
    // bytes there is no whole block, so only the tail rule applies. In both cases, decrypting the
    // encrypted bytes does not give back the original tail.
    for (const auto &c : cases) {
        std::vector<uint8_t> once = ByBuffer(context, CountingBytes(c.length), true);
        EXPECT_EQ(c.encrypted, ToHex(once)) << c.length;
        EXPECT_EQ(c.decryptedAgain, ToHex(ByBuffer(context, once, false))) << c.length;
    }
    // The array's initializer zeroes the 12 bytes after the four tail bytes, matching the padding
    // that case 20's comment describes.
    uint8_t tail[16] = {0x10, 0x11, 0x12, 0x13};
    uint8_t tailOut[16];
    ZR_AesEncryptBlock(&context, tail, tailOut);
    // These four bytes must equal the last four of case 20's encrypted text, which ties the tail
    // to a zero-padded block encrypted and cut short.
    EXPECT_EQ("6abfb8b0", ToHex(tailOut, 4));
}

TEST(Aes, BufferLengthZeroOrLessChangesNothing) {
    zraes context = KeyedContext(CountingBytes(16));
    // Zero and negative lengths, down to INT_MIN, must leave the data untouched in both
    // directions.
    for (int32_t length : {0, -1, -16, INT_MIN}) {
        std::vector<uint8_t> data = CountingBytes(32);
        ZR_AesEncryptBuffer(&context, data.data(), length);
        EXPECT_EQ(ToHex(CountingBytes(32)), ToHex(data)) << length;
        ZR_AesDecryptBuffer(&context, data.data(), length);
        EXPECT_EQ(ToHex(CountingBytes(32)), ToHex(data)) << length;
    }
}

TEST(Aes, KeysFromText) {
    struct {
        std::string text;
        const char *zeroBlock256;
        const char *zeroBlock128;
    } const cases[] = {
        {"abc", "574301bfb06233fdd61a5a10b458ec2c", "a760452c2753c22a73e38f7a0c82cf52"},
        {"", "a3c5053a7ae49d74a0c305c1a55950d4", "6919eddacf87a2c03f1938884540e46d"},
    };
    for (const auto &c : cases) {
        const uint8_t *text = reinterpret_cast<const uint8_t *>(c.text.data());
        uint32_t length = uint32_t(c.text.size());
        uint8_t zero[16] = {0}, out[16];

        zraes context256;
        // The 256-bit key from text must be the SHA-256 digest of the text, so its first eight
        // schedule words are the digest read as big-endian words. The empty text is covered too.
        EXPECT_EQ(0, ZR_AesSetKey256FromText(&context256, text, length));
        EXPECT_EQ(14, context256.rounds);
        uint8_t digest[32];
        zrsha256 sha;
        ZR_Sha256Init(&sha);
        ZR_Sha256Update(&sha, text, length);
        ZR_Sha256Final(&sha, digest);
        for (int i = 0; i < 8; ++i)
            EXPECT_EQ(KeyWord(digest + 4 * i), context256.encRoundKeys[i]) << i;
        ZR_AesEncryptBlock(&context256, zero, out);
        EXPECT_EQ(c.zeroBlock256, ToHex(out, 16)) << '"' << c.text << '"';

        zraes context128;
        EXPECT_EQ(0, ZR_AesSetKey128FromText(&context128, text, length));
        EXPECT_EQ(10, context128.rounds);
        // The MD5 digest fills the first 16 bytes of the same buffer; those 16 bytes become the
        // 128-bit key's four words.
        ZR_Md5Buffer(digest, text, length);
        for (int i = 0; i < 4; ++i)
            EXPECT_EQ(KeyWord(digest + 4 * i), context128.encRoundKeys[i]) << i;
        ZR_AesEncryptBlock(&context128, zero, out);
        EXPECT_EQ(c.zeroBlock128, ToHex(out, 16)) << '"' << c.text << '"';
    }
}

} // namespace
