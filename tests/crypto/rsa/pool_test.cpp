// The random pool and the RSA library's own MD5.
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "crypto/rsa/rsa.h"
#include "tests/crypto/rsa/testkeys.h"

using testkeys::Bytes;
using testkeys::FromHex;
using testkeys::SeedZ;
using testkeys::ToHex;

namespace {

// Draws length bytes and returns them as hex (two characters per byte), so tests can compare pool
// output as strings; a non-zero status fails the test but the buffer is still returned.
std::string Generate(RandomPool *pool, uint32_t length) {
    Bytes out(length);
    EXPECT_EQ(RandomPoolGenerate(out.data(), length, pool), 0u);
    return ToHex(out);
}

uint32_t Needed(RandomPool *pool) {
    // The starting value matches none of the counts the tests expect (256, 1, 0), so a call that
    // reports success without writing the count cannot pass.
    uint32_t needed = 0xDEADBEEF;
    EXPECT_EQ(RandomPoolBytesNeeded(&needed, pool), 0u);
    return needed;
}

// The pool counts bytes mixed in, not calls: a fresh pool needs 256, and after 255 bytes it still
// needs 1 and still refuses to generate.
TEST(RandomPool, RefusesUntilSeeded) {
    RandomPool pool;
    ASSERT_EQ(RandomPoolInit(&pool), 0u);
    EXPECT_EQ(Needed(&pool), 256u);
    // The 0xA5 fill shows that a refused generate writes nothing to the output.
    uint8_t out[4] = {0xA5, 0xA5, 0xA5, 0xA5};
    EXPECT_EQ(RandomPoolGenerate(out, 4, &pool), RSA_ERR_NEED_RANDOM);
    EXPECT_EQ(ToHex(out, 4), "a5a5a5a5");

    Bytes seed(255, 7);
    RandomPoolMix(&pool, seed.data(), 255);
    EXPECT_EQ(Needed(&pool), 1u);
    EXPECT_EQ(RandomPoolGenerate(out, 4, &pool), RSA_ERR_NEED_RANDOM);
    EXPECT_EQ(ToHex(out, 4), "a5a5a5a5");
}

// 64 mixes of 4 bytes, one of 256 and one of 300 each bring the need to exactly 0; the 300-byte
// case shows that extra bytes clamp the unsigned count at 0 instead of wrapping it.
TEST(RandomPool, SeedingShapes) {
    struct {
        const char *label;
        uint32_t blockSize, blocks;
    } const cases[] = {{"64 blocks of 4", 4, 64}, {"one of 256", 256, 1}, {"one of 300", 300, 1}};
    for (const auto &c : cases) {
        RandomPool pool;
        RandomPoolInit(&pool);
        Bytes block(c.blockSize, 1);
        for (uint32_t i = 0; i < c.blocks; i++)
            RandomPoolMix(&pool, block.data(), c.blockSize);
        EXPECT_EQ(Needed(&pool), 0u) << c.label;
        uint8_t out[1];
        EXPECT_EQ(RandomPoolGenerate(out, 1, &pool), 0u) << c.label;
    }
}

TEST(RandomPool, SeededZeroState) {
    RandomPool pool;
    SeedZ(&pool);
    // MD5 of 256 zero bytes, added to a zero state.
    EXPECT_EQ(ToHex(pool.state, 16), "348a9791dc41b89796ec3808b5b5262f");
    // Seeding changes only the first 16 bytes of the 32-byte state; the second half stays zero.
    EXPECT_EQ(ToHex(pool.state + 16, 16), std::string(32, '0'));
}

// Twenty output bytes take two 16-byte blocks, so the state is stepped twice before drawing.
TEST(RandomPool, OutputFromSeededZero) {
    RandomPool pool;
    SeedZ(&pool);
    EXPECT_EQ(Generate(&pool, 20), "d82a9eb5a6fd03d82b42cda885eb6bedc661f291");
    // Two blocks, two steps.
    std::string ones;
    for (int i = 0; i < 15; i++)
        ones += "01";
    // Trace of the two steps from the seeded state: step one turns all 16 zero bytes of the second
    // half into 01 and carries into the first half, where 2f becomes 30 and the walk stops; step
    // two turns the last 01 into 02 and stops.
    EXPECT_EQ(ToHex(pool.state, 32), "348a9791dc41b89796ec3808b5b52630" + ones + "02");
}

// Leftover output is kept between calls: 16 then 4 bytes, or 17 single bytes, give the same stream
// as one 20-byte draw. The 17th single byte, c6, is the first byte of the second block.
TEST(RandomPool, SplitsGiveTheSameBytes) {
    RandomPool one, two, three;
    SeedZ(&one);
    SeedZ(&two);
    SeedZ(&three);
    std::string whole = Generate(&one, 20);
    std::string first = Generate(&two, 16);
    EXPECT_EQ(first + Generate(&two, 4), whole);
    std::string single;
    for (int i = 0; i < 17; i++)
        single += Generate(&three, 1);
    EXPECT_EQ(single, whole.substr(0, 34));
    EXPECT_EQ(single.substr(32, 2), "c6");
}

TEST(RandomPool, ZeroLengthChangesNothing) {
    RandomPool pool, before;
    SeedZ(&pool);
    // Drawing 3 bytes first leaves 13 unused bytes of a block, so the zero-length call is checked
    // in mid-block.
    Generate(&pool, 3);
    before = pool;
    uint8_t out[1] = {0x5A};
    EXPECT_EQ(RandomPoolGenerate(out, 0, &pool), 0u);
    EXPECT_EQ(out[0], 0x5A);
    // The whole record must match byte for byte, including outputAvailable, so a zero-length call
    // does not even consume buffered output.
    EXPECT_EQ(memcmp(&before, &pool, sizeof pool), 0);
}

TEST(RandomPool, FourByteMixes) {
    RandomPool pool;
    RandomPoolInit(&pool);
    uint8_t zeros[4] = {};
    for (int i = 0; i < 64; i++)
        RandomPoolMix(&pool, zeros, 4);
    // This output differs from the one in OutputFromSeededZero, which rests on a single 256-byte
    // mix. So the state depends on how the seed bytes are split into mixes, and each mix adds the
    // MD5 of its own block only.
    EXPECT_EQ(Generate(&pool, 16), "f65a0d7cdee5d6217d44c2c48ff66332");
}

// Each case ends the state with a tail and checks which bytes one step changes. A zero byte
// becomes 01 and the walk moves on to the byte in front of it. Any other byte is incremented and
// the walk stops, and 0xFF wraps to 00 with no carry.
TEST(RandomPool, StepWalk) {
    struct {
        const char *label, *tail, *expected; // the last bytes of the state
    } const cases[] = {
        {"plain byte", "05", "06"},
        {"0xFF wraps and stops", "ff", "00"},
        {"zero bytes walk on", "070000", "080101"},
        {"0xFF after zeros stops", "3cff0000", "3c000101"},
    };
    for (const auto &c : cases) {
        RandomPool pool;
        SeedZ(&pool);
        for (int i = 0; i < 32; i++)
            pool.state[i] = (uint8_t)(0x40 + i);
        Bytes tail = FromHex(c.tail);
        memcpy(pool.state + 32 - tail.size(), tail.data(), tail.size());
        // With no buffered output, the one-byte draw must make a new block, so exactly one step
        // happens.
        pool.outputAvailable = 0;
        RandomPool before = pool;
        uint8_t out[1];
        ASSERT_EQ(RandomPoolGenerate(out, 1, &pool), 0u);
        Bytes expected = FromHex(c.expected);
        EXPECT_EQ(ToHex(pool.state + 32 - expected.size(), expected.size()), c.expected) << c.label;
        // Every byte in front of the expected tail must be unchanged, which shows where the walk
        // stopped.
        EXPECT_EQ(memcmp(pool.state, before.state, 32 - expected.size()), 0) << c.label;
    }
}

TEST(RandomPool, MixingTouchesOnlyTheFirstHalf) {
    RandomPool a, b;
    RandomPoolInit(&a);
    RandomPoolInit(&b);
    // Byte 20 lies in the second half of the state, which mixing must leave alone in both pools.
    b.state[20] = 9;
    Bytes seed(256, 3);
    RandomPoolMix(&a, seed.data(), 256);
    RandomPoolMix(&b, seed.data(), 256);
    EXPECT_EQ(memcmp(a.state, b.state, 16), 0);
    EXPECT_EQ(a.state[20], 0);
    EXPECT_EQ(b.state[20], 9);
}

TEST(RandomPool, MixCarriesIntoHigherBytes) {
    // MD5("") = d41d8cd98f00b204e9800998ecf8427e added to ...ff ff: the carry
    // runs from byte 15 towards byte 0 and falls off the top.
    RandomPool pool;
    RandomPoolInit(&pool);
    // All 0xFF bytes in the first half are 2^128 - 1, so adding the digest mod 2^128 gives the
    // digest minus one: the last byte 7e becomes 7d.
    memset(pool.state, 0xFF, 16);
    RandomPoolMix(&pool, nullptr, 0);
    EXPECT_EQ(ToHex(pool.state, 16), "d41d8cd98f00b204e9800998ecf8427d");
    // An empty mix changes the state but counts nothing toward seeding.
    EXPECT_EQ(Needed(&pool), 256u);
}

TEST(RandomPool, WipeZeroesTheRecord) {
    RandomPool pool;
    SeedZ(&pool);
    Generate(&pool, 5);
    RandomPoolWipe(&pool);
    RandomPool zero;
    memset(&zero, 0, sizeof zero);
    // Wipe zeroes the whole record, including the state and outputAvailable, not only the key
    // material.
    EXPECT_EQ(memcmp(&pool, &zero, sizeof pool), 0);
}

// The generator's Python model: the same mixes give the same 100 bytes, in
// one call and in uneven pieces.
TEST(RandomPool, ModelReplay) {
    // The fixture lines are "pool" (start over), "mix <hex>" (mix a block) and "out <hex>" (the
    // expected 100 bytes). Each prefix is tested with rfind(..., 0) == 0.
    std::istringstream text(testkeys::ReadFixture("pool/model.txt"));
    std::string line;
    RandomPool pool;
    int pools = 0;
    while (std::getline(text, line)) {
        if (line.rfind("pool ", 0) == 0) {
            RandomPoolInit(&pool);
            pools++;
        } else if (line.rfind("mix ", 0) == 0) {
            Bytes block = FromHex(line.substr(4));
            RandomPoolMix(&pool, block.data(), (uint32_t)block.size());
        } else if (line.rfind("out ", 0) == 0) {
            // The copy keeps the state from before the draw, so the pieces below read the same
            // stream again.
            RandomPool copy = pool;
            EXPECT_EQ(Generate(&pool, 100), line.substr(4)) << "pool " << pools;
            std::string pieces;
            // The piece sizes sum to 1 + 15 + 17 + 0 + 31 + 36 = 100. They cut across 16-byte
            // block boundaries at odd places and include an empty draw.
            for (uint32_t size : {1u, 15u, 17u, 0u, 31u, 36u})
                pieces += Generate(&copy, size);
            EXPECT_EQ(pieces, line.substr(4)) << "pool " << pools;
        }
    }
    EXPECT_EQ(pools, 3);
}

// ---- RsaMd5 ------------------------------------------------------------

std::string Md5Split(const std::string &message, size_t split1, size_t split2) {
    // Feeds the message in three updates, cut at split1 and split2, with an empty update in
    // between. Callers keep split1 <= split2 <= message.size(), or the unsigned lengths wrap. With
    // (0, 0) the whole message goes in the last update.
    RsaMd5Context context;
    RsaMd5Init(&context);
    const uint8_t *bytes = (const uint8_t *)message.data();
    RsaMd5Update(&context, bytes, (uint32_t)split1);
    RsaMd5Update(&context, bytes + split1, 0);
    RsaMd5Update(&context, bytes + split1, (uint32_t)(split2 - split1));
    RsaMd5Update(&context, bytes + split2, (uint32_t)(message.size() - split2));
    uint8_t digest[16];
    RsaMd5Final(digest, &context);
    return ToHex(digest, 16);
}

// The test suite of RFC 1321 (section A.5), from the committed file.
struct Md5Case {
    std::string message, digest;
};

// Each "MD = " line closes a case, taking the last Msg seen. A Msg line must follow a Len line,
// because stoul throws on an empty length.
std::vector<Md5Case> Rfc1321() {
    std::istringstream text(testkeys::ReadFixture("hash/rfc-1321.txt"));
    std::vector<Md5Case> out;
    std::string line, length;
    Md5Case c;
    while (std::getline(text, line)) {
        if (line.rfind("Len = ", 0) == 0) {
            length = line.substr(6);
        } else if (line.rfind("Msg = ", 0) == 0) {
            Bytes bytes = FromHex(line.substr(6));
            // Len counts bits; Len 0 comes with Msg 00, the empty message.
            bytes.resize(std::stoul(length) / 8);
            c.message.assign(bytes.begin(), bytes.end());
        } else if (line.rfind("MD = ", 0) == 0) {
            c.digest = line.substr(5);
            out.push_back(c);
        }
    }
    return out;
}

TEST(RsaMd5, Rfc1321Suite) {
    std::vector<Md5Case> cases = Rfc1321();
    // The suite file must yield exactly seven cases; the long example is at index 6.
    ASSERT_EQ(cases.size(), 7u);
    for (const auto &c : cases)
        EXPECT_EQ(Md5Split(c.message, 0, 0), c.digest) << '"' << c.message << '"';
}

TEST(RsaMd5, EverySplitOfTheLongExample) {
    std::vector<Md5Case> cases = Rfc1321();
    ASSERT_EQ(cases.size(), 7u);
    const Md5Case &c = cases[6];
    ASSERT_EQ(c.message.size(), 80u);
    // This gives 81 single split points, from 0 to 80. The two-split sweep then puts pieces on
    // both sides of the 64-byte block boundary.
    for (size_t i = 0; i <= c.message.size(); i++)
        EXPECT_EQ(Md5Split(c.message, i, i), c.digest) << i;
    for (size_t i = 0; i <= c.message.size(); i += 7) {
        for (size_t j = i; j <= c.message.size(); j += 5)
            EXPECT_EQ(Md5Split(c.message, i, j), c.digest) << i << "," << j;
    }
}

TEST(RsaMd5, PaddingBoundaries) {
    // 55, 56 and 64 bytes: one byte of padding, a whole extra block, and a
    // block boundary (values from python3 hashlib).
    struct {
        size_t length;
        const char *digest;
    } const cases[] = {
        {55, "ef1772b6dff9a122358552954ad0df65"},
        {56, "3b0c8ac703f828b04c6c197006d17218"},
        {64, "014842d480b571495a4a0363793f7367"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(Md5Split(std::string(c.length, 'a'), c.length / 2, c.length / 2), c.digest)
            << c.length;
}

TEST(RsaMd5, BitCountCarriesIntoTheHighWord) {
    RsaMd5Context context;
    RsaMd5Init(&context);
    context.count[0] = 0xFFFFFF00u;
    uint8_t data[64] = {};
    // 0xFFFFFF00 + 512 bits (0x200) = 0x1_0000_0100: the low word keeps 0x100 and the carry makes
    // the high word 1.
    RsaMd5Update(&context, data, 64); // 512 bits
    EXPECT_EQ(context.count[0], 0x100u);
    EXPECT_EQ(context.count[1], 1u);
}

TEST(RsaMd5, FinalZeroesTheContext) {
    RsaMd5Context context;
    RsaMd5Init(&context);
    RsaMd5Update(&context, (const uint8_t *)"abc", 3);
    uint8_t digest[16];
    RsaMd5Final(digest, &context);
    RsaMd5Context zero;
    memset(&zero, 0, sizeof zero);
    // After Final the context is all zero bytes, yet the digest written for "abc" is the right
    // one.
    EXPECT_EQ(memcmp(&context, &zero, sizeof zero), 0);
    EXPECT_EQ(ToHex(digest, 16), "900150983cd24fb0d6963f7d28e17f72");
}

TEST(RsaMd5, EncodeAndDecodeAreLittleEndian) {
    const uint32_t words[2] = {0x04030201u, 0xA0B0C0D0u};
    uint8_t bytes[8];
    // The length is in bytes (8 for two words). Each word is written low byte first, so 0x04030201
    // becomes 01 02 03 04.
    RsaMd5Encode(bytes, words, 8);
    EXPECT_EQ(ToHex(bytes, 8), "01020304d0c0b0a0");
    uint32_t back[2] = {};
    RsaMd5Decode(back, bytes, 8);
    EXPECT_EQ(back[0], words[0]);
    EXPECT_EQ(back[1], words[1]);
}

TEST(RsaMd5, TransformIsOneCompression) {
    // MD5("") is the compression of the one padding block from the initial
    // state.
    uint32_t state[4] = {0x67452301u, 0xefcdab89u, 0x98badcfeu, 0x10325476u};
    // 0x80 followed by 63 zero bytes is the MD5 padding of the empty message, with a zero length
    // field.
    uint8_t block[64] = {0x80};
    RsaMd5Transform(state, block);
    uint8_t digest[16];
    // The 16 bytes come from the four state words, encoded little-endian.
    RsaMd5Encode(digest, state, 16);
    EXPECT_EQ(ToHex(digest, 16), "d41d8cd98f00b204e9800998ecf8427e");
}

} // namespace
