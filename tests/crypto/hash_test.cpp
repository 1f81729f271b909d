// MD5, SHA-1 and SHA-256 against RFC 1321, the NIST CAVP files and the
// published examples.
#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "crypto/rsa/cpufeatures.h"
#include "crypto/testing.h"
#include "crypto/zrcrypto.h"
#include "vectors.h"

namespace {

template <typename Context, void (*Init)(Context *),
          void (*Update)(Context *, const uint8_t *, uint32_t), void (*Final)(Context *, uint8_t *),
          size_t Length>
std::string DigestOf(const uint8_t *data, size_t size, const std::vector<size_t> &cuts) {
    Context context;
    memset(&context, 0x5A, sizeof context); // Init must set every field it needs
    Init(&context);
    size_t done = 0;
    for (size_t cut : cuts) {
        Update(&context, data + done, uint32_t(cut - done));
        Update(&context, data + cut, 0);
        done = cut;
    }
    Update(&context, data + done, uint32_t(size - done));
    uint8_t digest[32];
    Final(&context, digest);
    return ToHex(digest, Length);
}

struct zrhashkind {
    const char *name;
    std::string (*digest)(const uint8_t *data, size_t size, const std::vector<size_t> &cuts);
};

const zrhashkind kMd5 = {"MD5", DigestOf<zrmd5, ZR_Md5Init, ZR_Md5Update, ZR_Md5Final, 16>};
const zrhashkind kSha1 = {"SHA-1", DigestOf<zrsha1, ZR_Sha1Init, ZR_Sha1Update, ZR_Sha1Final, 20>};
const zrhashkind kSha256 = {"SHA-256",
                            DigestOf<zrsha256, ZR_Sha256Init, ZR_Sha256Update, ZR_Sha256Final, 32>};
const zrhashkind *const kHashes[] = {&kMd5, &kSha1, &kSha256};

std::string Digest(const zrhashkind &kind, const std::vector<uint8_t> &data,
                   const std::vector<size_t> &cuts = {}) {
    return kind.digest(data.data(), data.size(), cuts);
}

std::vector<uint8_t> Bytes(const std::string &text) {
    return std::vector<uint8_t>(text.begin(), text.end());
}

// "Len" counts bits; a zero length comes with "Msg = 00", which is empty.
std::vector<uint8_t> Message(const zrvectorrecord &record) {
    std::vector<uint8_t> message = FromHex(record.fields.at("Msg"));
    message.resize(std::stoul(record.fields.at("Len")) / 8);
    return message;
}

void ReplayShortMessages(const zrhashkind &kind, const char *file, size_t expectedCount) {
    std::vector<zrvectorrecord> records = ReadVectorFile(file);
    ASSERT_EQ(expectedCount, records.size()) << file;
    for (const zrvectorrecord &record : records) {
        std::vector<uint8_t> message = Message(record);
        std::vector<size_t> everyByte;
        for (size_t i = 1; i < message.size(); ++i)
            everyByte.push_back(i);
        EXPECT_EQ(record.fields.at("MD"), Digest(kind, message)) << file << ":" << record.line;
        EXPECT_EQ(record.fields.at("MD"), Digest(kind, message, everyByte))
            << file << ":" << record.line;
    }
}

// Monte: for each checkpoint, MD0 = MD1 = MD2 = seed and
// MDi = H(MDi-3 || MDi-2 || MDi-1) for i = 3..1002; MD1002 is the checkpoint
// and the next seed.
void ReplayMonte(const zrhashkind &kind, const char *file) {
    std::vector<zrvectorrecord> records = ReadVectorFile(file);
    ASSERT_EQ(101u, records.size()) << file;
    ASSERT_EQ(1u, records[0].fields.count("Seed"));
    std::vector<uint8_t> seed = FromHex(records[0].fields.at("Seed"));
    for (size_t j = 1; j < records.size(); ++j) {
        std::vector<uint8_t> md[3] = {seed, seed, seed};
        for (int i = 3; i < 1003; ++i) {
            std::vector<uint8_t> input = md[0];
            input.insert(input.end(), md[1].begin(), md[1].end());
            input.insert(input.end(), md[2].begin(), md[2].end());
            md[0] = md[1];
            md[1] = md[2];
            md[2] = FromHex(Digest(kind, input));
        }
        seed = md[2];
        ASSERT_EQ(records[j].fields.at("MD"), ToHex(seed)) << file << ":" << records[j].line;
    }
}

TEST(Hash, Md5Rfc1321Suite) {
    std::vector<zrvectorrecord> records = ReadVectorFile("hash/rfc-1321.txt");
    ASSERT_EQ(7u, records.size());
    for (const zrvectorrecord &record : records)
        EXPECT_EQ(record.fields.at("MD"), Digest(kMd5, Message(record))) << record.line;
}

TEST(Hash, Sha1CavpShortMessages) {
    ReplayShortMessages(kSha1, "hash/SHA1ShortMsg.rsp", 65);
}

TEST(Hash, Sha256CavpShortMessages) {
    ReplayShortMessages(kSha256, "hash/SHA256ShortMsg.rsp", 65);
}

TEST(Hash, Sha1CavpMonte) {
    ReplayMonte(kSha1, "hash/SHA1Monte.rsp");
}

TEST(Hash, Sha256CavpMonte) {
    ReplayMonte(kSha256, "hash/SHA256Monte.rsp");
}

// SHA-256 has a second path, the processor's SHA extensions, taken where
// the processor has them: the tests above ran that one here. These run the
// portable code on the same vectors, and both paths on the same random
// states, blocks and messages.
class PortableSha256 : public ::testing::Test {
  protected:
    void SetUp() override { ZR_CryptoForcePortableForTesting(true); }
    void TearDown() override { ZR_CryptoForcePortableForTesting(false); }
};

TEST_F(PortableSha256, CavpShortMessages) {
    ReplayShortMessages(kSha256, "hash/SHA256ShortMsg.rsp", 65);
}

TEST_F(PortableSha256, CavpMonte) {
    ReplayMonte(kSha256, "hash/SHA256Monte.rsp");
}

// Many blocks in one call, so the portable code runs block after block
// with the state kept between them, on every processor (the comparison
// below needs the SHA extensions). The digests are those of python's
// hashlib; the byte patterns are generated here.
TEST_F(PortableSha256, ManyBlocksInOneCall) {
    auto pattern = [](size_t size, uint32_t mul2, uint32_t mul, uint32_t add) {
        std::vector<uint8_t> data(size);
        for (size_t i = 0; i < size; ++i)
            data[i] = uint8_t(uint32_t(i) * uint32_t(i) * mul2 + uint32_t(i) * mul + add);
        return data;
    };
    struct {
        std::vector<uint8_t> data;
        const char *sha256;
    } const cases[] = {
        {Bytes(
             "abcdefghbcdefghicdefghijdefghijkefghijklfghijklmghijklmnhijklmnoijklmnopjklmnopqklmn"
             "opqrlmnopqrsmnopqrstnopqrstu"),
         "cf5b16a778af8380036ce59e7b0492370b249b11e8f07a51afac45037afee9d1"},
        {pattern(16401, 0, 131, 7),
         "abcd2001c8c611ebe8a630549917e9e5c82dd49143e71ac553b6f1c39bf3e587"},
        {pattern(4160, 29, 7, 1),
         "356f8086a626de190e12c46a0be4ead3eeda3d8f70e97549038f48b131496378"},
        {Bytes(std::string(1000000, 'a')),
         "cdc76e5c9914fb9281a1c7e284d73e67f1809a48a497200e046d39ccc7112cd0"},
    };
    for (const auto &c : cases) {
        EXPECT_EQ(c.sha256, Digest(kSha256, c.data)) << c.data.size() << " bytes";
        // A first piece that leaves the buffer part full, then whole blocks
        // from the caller's memory.
        EXPECT_EQ(c.sha256, Digest(kSha256, c.data, {13})) << c.data.size() << " bytes, cut";
    }
}

TEST(Hash, Sha256PathsAgree) {
    if (!ZR_CpuHasShaExtensions())
        GTEST_SKIP() << "this processor has no SHA extensions";
    std::mt19937 rng(256);
    for (int round = 0; round < 2000; ++round) {
        uint32_t portable[8], accelerated[8];
        uint8_t block[64];
        for (uint32_t &word : portable)
            word = uint32_t(rng());
        for (uint8_t &byte : block)
            byte = uint8_t(rng());
        memcpy(accelerated, portable, sizeof portable);
        ZR_CryptoForcePortableForTesting(true);
        ZR_Sha256Transform(portable, block);
        ZR_CryptoForcePortableForTesting(false);
        ZR_Sha256Transform(accelerated, block);
        ASSERT_EQ(0, memcmp(portable, accelerated, sizeof portable)) << "round " << round;
    }
    for (size_t size : {0, 1, 55, 56, 63, 64, 65, 127, 128, 1000, 4096, 16385}) {
        std::vector<uint8_t> data(size);
        for (uint8_t &byte : data)
            byte = uint8_t(rng());
        ZR_CryptoForcePortableForTesting(true);
        std::string portable = Digest(kSha256, data, {size / 3});
        ZR_CryptoForcePortableForTesting(false);
        EXPECT_EQ(portable, Digest(kSha256, data, {size / 3})) << size;
    }
}

// The standards' examples and the padding boundaries: 55 bytes pad with 1
// byte, 56 with 64, 64 with 56.
TEST(Hash, PublishedDigestsOneShotAndSplit) {
    struct {
        std::string message;
        const char *md5;
        const char *sha1;
        const char *sha256;
    } const cases[] = {
        {"", "d41d8cd98f00b204e9800998ecf8427e", "da39a3ee5e6b4b0d3255bfef95601890afd80709",
         "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855"},
        {"abc", "900150983cd24fb0d6963f7d28e17f72", "a9993e364706816aba3e25717850c26c9cd0d89d",
         "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"},
        {"abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq",
         "8215ef0796a20bcaaae116d3876c664a", "84983e441c3bd26ebaae4aa1f95129e5e54670f1",
         "248d6a61d20638b8e5c026930c3e6039a33ce45964ff2167f6ecedd419db06c1"},
        {std::string(55, 'a'), "ef1772b6dff9a122358552954ad0df65",
         "c1c8bbdc22796e28c0e15163d20899b65621d65a",
         "9f4390f8d30c2dd92ec9f095b65e2b9ae9b0a925a5258e241c9f1e910f734318"},
        {std::string(56, 'a'), "3b0c8ac703f828b04c6c197006d17218",
         "c2db330f6083854c99d4b5bfb6e8f29f201be699",
         "b35439a4ac6f0948b6d6f9e3c6af0f5f590ce20f1bde7090ef7970686ec6738a"},
        {std::string(64, 'a'), "014842d480b571495a4a0363793f7367",
         "0098ba824b5c16427bd7a1122a5a442a25ec644d",
         "ffe054fe7ae0cb6dc65c3af9b61d5209f439851db43d0ba5997337df154668eb"},
        {std::string(1000000, 'a'), "7707d6ae4e027c70eea2a935c2296f21",
         "34aa973cd4c4daa4f61eeb2bdbad27316534016f",
         "cdc76e5c9914fb9281a1c7e284d73e67f1809a48a497200e046d39ccc7112cd0"},
    };
    for (const auto &c : cases) {
        std::vector<uint8_t> data = Bytes(c.message);
        const char *expected[] = {c.md5, c.sha1, c.sha256};
        // One call; cut at the block boundaries; cut off one byte each side of them.
        std::vector<std::vector<size_t>> splits = {{}};
        if (data.size() > 130)
            splits.push_back({1, 63, 64, 65, 127, 128, data.size() - 1});
        else if (data.size() > 1)
            splits.push_back({1, data.size() / 2, data.size() - 1});
        for (int h = 0; h < 3; ++h)
            for (const auto &cuts : splits)
                EXPECT_EQ(expected[h], Digest(*kHashes[h], data, cuts))
                    << kHashes[h]->name << " of " << c.message.size() << " bytes, " << cuts.size()
                    << " cuts";
    }
}

// Any split of a message gives the one-shot digest: every two-way split of
// 200 bytes, and three-way splits starting at the padding boundaries.
TEST(Hash, EverySplitGivesTheOneShotDigest) {
    std::vector<uint8_t> data(200);
    for (size_t i = 0; i < data.size(); ++i)
        data[i] = uint8_t(i * 7 + 3);
    for (const zrhashkind *kind : kHashes) {
        std::string whole = Digest(*kind, data);
        for (size_t cut = 0; cut <= data.size(); ++cut)
            ASSERT_EQ(whole, Digest(*kind, data, {cut})) << kind->name << " cut " << cut;
        for (size_t first : {size_t{55}, size_t{56}, size_t{64}})
            for (size_t second = first; second <= data.size(); ++second)
                ASSERT_EQ(whole, Digest(*kind, data, {first, second}))
                    << kind->name << " cuts " << first << ", " << second;
    }
}

// The byte count is one 64-bit number in two words: a low word that wraps
// carries into the high word.
TEST(Hash, ByteCountCarriesIntoTheHighWord) {
    uint8_t data[32];
    for (int i = 0; i < 32; ++i)
        data[i] = uint8_t(i);
    zrmd5 md5;
    ZR_Md5Init(&md5);
    md5.byteCount[0] = 0xFFFFFFF0u; // index 48
    ZR_Md5Update(&md5, data, 32);
    EXPECT_EQ(0x10u, md5.byteCount[0]);
    EXPECT_EQ(1u, md5.byteCount[1]);
    zrsha1 sha1;
    ZR_Sha1Init(&sha1);
    sha1.byteCount[0] = 0xFFFFFFF0u;
    ZR_Sha1Update(&sha1, data, 32);
    EXPECT_EQ(0x10u, sha1.byteCount[0]);
    EXPECT_EQ(1u, sha1.byteCount[1]);
    zrsha256 sha256;
    ZR_Sha256Init(&sha256);
    sha256.byteCount[0] = 0xFFFFFFF0u;
    ZR_Sha256Update(&sha256, data, 32);
    EXPECT_EQ(0x10u, sha256.byteCount[0]);
    EXPECT_EQ(1u, sha256.byteCount[1]);
}

// Final's last block for counts of 4 GiB and more: the bit length takes the
// high word times 8 and the top three bits of the low word, in MD5's byte
// order. The expected digest is built with the block call, which the vector
// replays check on their own.
TEST(Hash, Md5FinalEncodesLongBitLengths) {
    struct {
        uint32_t low;
        uint32_t high;
        uint8_t bitLength[8];
    } const cases[] = {
        {0x00000010u, 1, {0x80, 0, 0, 0, 0x08, 0, 0, 0}},
        {0xE0000010u, 0, {0x80, 0, 0, 0, 0x07, 0, 0, 0}},
        {0xE0000010u, 0x20000001u, {0x80, 0, 0, 0, 0x0F, 0, 0, 0}},
    };
    for (const auto &c : cases) {
        zrmd5 context;
        ZR_Md5Init(&context);
        context.state[0] ^= 0x01020304u; // any state: Final just adds the last block
        context.byteCount[0] = c.low;
        context.byteCount[1] = c.high;
        for (int i = 0; i < 16; ++i)
            context.buffer[i] = uint8_t(0xC0 + i);
        uint8_t block[64] = {0};
        memcpy(block, context.buffer, 16);
        block[16] = 0x80;
        memcpy(block + 56, c.bitLength, 8);
        uint32_t state[4];
        memcpy(state, context.state, sizeof state);
        ZR_Md5Transform(state, block);
        uint8_t expected[16];
        for (int i = 0; i < 16; ++i)
            expected[i] = uint8_t(state[i / 4] >> (8 * (i % 4)));
        uint8_t digest[16];
        ZR_Md5Final(&context, digest);
        EXPECT_EQ(ToHex(expected, 16), ToHex(digest, 16)) << std::hex << c.high << ":" << c.low;
    }
}

// The block calls on the single padded block of "abc": state words in the
// standards' order, block words read in each standard's byte order.
TEST(Hash, TransformOfOnePaddedBlock) {
    uint8_t block[64] = {'a', 'b', 'c', 0x80};
    uint8_t md5Block[64];
    memcpy(md5Block, block, 64);
    md5Block[56] = 24; // little-endian bit length
    block[63] = 24;    // big-endian bit length
    uint32_t md5[4] = {0x67452301u, 0xefcdab89u, 0x98badcfeu, 0x10325476u};
    ZR_Md5Transform(md5, md5Block);
    EXPECT_EQ(0x98500190u, md5[0]);
    EXPECT_EQ(0x727fe128u, md5[3]);
    uint32_t sha1[5] = {0x67452301u, 0xefcdab89u, 0x98badcfeu, 0x10325476u, 0xc3d2e1f0u};
    ZR_Sha1Transform(sha1, block);
    EXPECT_EQ(0xa9993e36u, sha1[0]);
    EXPECT_EQ(0x9cd0d89du, sha1[4]);
    uint32_t sha256[8] = {0x6a09e667u, 0xbb67ae85u, 0x3c6ef372u, 0xa54ff53au,
                          0x510e527fu, 0x9b05688cu, 0x1f83d9abu, 0x5be0cd19u};
    ZR_Sha256Transform(sha256, block);
    EXPECT_EQ(0xba7816bfu, sha256[0]);
    EXPECT_EQ(0xf20015adu, sha256[7]);
}

TEST(Hash, Md5BufferAndCheck) {
    std::vector<uint8_t> data = Bytes("The quick brown fox jumps over the lazy dog");
    uint8_t digest[16];
    ZR_Md5Buffer(digest, data.data(), uint32_t(data.size()));
    EXPECT_EQ("9e107d9d372bb6826bd81d3542a419d6", ToHex(digest, 16));
    EXPECT_EQ(1, ZR_Md5Check(digest, data.data(), uint32_t(data.size())));
    for (int position : {0, 15}) {
        uint8_t changed[16];
        memcpy(changed, digest, 16);
        changed[position] ^= 0x01;
        EXPECT_EQ(0, ZR_Md5Check(changed, data.data(), uint32_t(data.size()))) << position;
    }
    EXPECT_EQ(0, ZR_Md5Check(digest, data.data(), uint32_t(data.size() - 1)));
}

} // namespace
