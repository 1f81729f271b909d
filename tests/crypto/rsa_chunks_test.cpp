// The chunked RSA operations and the seeding of the pool: chunk counts and
// cut points, the size refusals (nothing written), failing blocks in the
// middle, and the operating system's generator through the layer's stand-in.
#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "crypto/rsa/rsa.h"
#include "crypto/zrrsakey.h"
#include "platform/testing.h"
#include "tests/crypto/rsa/testkeys.h"

using testkeys::Bytes;
using testkeys::LoadPrivateKey;
using testkeys::PublicOf;
using testkeys::SeedZ;
using testkeys::ToHex;

namespace {

const uint64_t kUnset = 0xDEADBEEFDEADBEEFull;
const uint8_t kCanary = 0xC5;
// Room the refusal rows give the output: more than any of them could write.
const size_t kRoom = 4 * 512;

struct Keys {
    RsaPrivateKey priv;
    RsaPublicKey pub;
};

// pkcs1-key1: 1024 bits, k = 128, chunks of 117 bytes.
const Keys &Key1() {
    static Keys keys = [] {
        Keys k;
        EXPECT_TRUE(LoadPrivateKey("pkcs1-key1.key", &k.priv));
        PublicOf(k.priv, &k.pub);
        return k;
    }();
    return keys;
}

Bytes Data(size_t length, unsigned seed) {
    std::mt19937 random(seed);
    Bytes bytes(length);
    for (uint8_t &b : bytes)
        b = static_cast<uint8_t>(random());
    return bytes;
}

bool CanaryIntact(const Bytes &buffer, size_t from) {
    for (size_t i = from; i < buffer.size(); i++) {
        if (buffer[i] != kCanary)
            return false;
    }
    return true;
}

// ---- A 96-bit key, made here: k = 12, the smallest the wrappers take ----

typedef unsigned __int128 u128;

uint64_t MulMod(uint64_t a, uint64_t b, uint64_t m) {
    return static_cast<uint64_t>(static_cast<u128>(a) * b % m);
}

uint64_t PowMod(uint64_t b, uint64_t e, uint64_t m) {
    uint64_t r = 1 % m;
    for (b %= m; e; e >>= 1, b = MulMod(b, b, m)) {
        if (e & 1)
            r = MulMod(r, b, m);
    }
    return r;
}

// Miller-Rabin with the first twelve primes as bases: exact below 3.3e24.
bool IsPrime(uint64_t n) {
    static const uint64_t kBases[] = {2, 3, 5, 7, 11, 13, 17, 19, 23, 29, 31, 37};
    if (n < 2)
        return false;
    uint64_t d = n - 1;
    int s = 0;
    while (!(d & 1)) {
        d >>= 1;
        s++;
    }
    for (uint64_t a : kBases) {
        if (n == a)
            return true;
        if (n % a == 0)
            return false;
        uint64_t x = PowMod(a, d, n);
        if (x == 1 || x == n - 1)
            continue;
        bool composite = true;
        for (int i = 1; i < s && composite; i++) {
            x = MulMod(x, x, n);
            composite = x != n - 1;
        }
        if (composite)
            return false;
    }
    return true;
}

// The first prime from n on whose p - 1 is coprime to 65537.
uint64_t PrimeFrom(uint64_t n) {
    while (!IsPrime(n) || (n - 1) % 65537 == 0)
        n++;
    return n;
}

void PutNumber(uint8_t *field, size_t size, u128 value) {
    memset(field, 0, size);
    for (size_t i = size; i-- > 0 && value != 0; value >>= 8)
        field[i] = static_cast<uint8_t>(value);
}

// Inverse of a modulo m by the extended Euclid.
u128 Inverse(u128 a, u128 m) {
    __int128 r0 = static_cast<__int128>(m), r1 = static_cast<__int128>(a % m), t0 = 0, t1 = 1;
    while (r1 != 0) {
        __int128 q = r0 / r1, r = r0 - q * r1, t = t0 - q * t1;
        r0 = r1;
        r1 = r;
        t0 = t1;
        t1 = t;
    }
    return static_cast<u128>(t0 < 0 ? t0 + static_cast<__int128>(m) : t0);
}

Keys SmallKey() {
    const uint64_t p = PrimeFrom(0xC00000000001ull), q = PrimeFrom(0xE00000000001ull);
    const uint64_t e = 65537;
    const u128 n = static_cast<u128>(p) * q, phi = static_cast<u128>(p - 1) * (q - 1);
    const u128 d = Inverse(e, phi);
    Keys k;
    memset(&k.priv, 0, sizeof k.priv);
    k.priv.bits = 96;
    PutNumber(k.priv.modulus, sizeof k.priv.modulus, n);
    PutNumber(k.priv.publicExponent, sizeof k.priv.publicExponent, e);
    PutNumber(k.priv.privateExponent, sizeof k.priv.privateExponent, d);
    PutNumber(k.priv.prime1, sizeof k.priv.prime1, p);
    PutNumber(k.priv.prime2, sizeof k.priv.prime2, q);
    PutNumber(k.priv.exponent1, sizeof k.priv.exponent1, d % (p - 1));
    PutNumber(k.priv.exponent2, sizeof k.priv.exponent2, d % (q - 1));
    PutNumber(k.priv.coefficient, sizeof k.priv.coefficient, PowMod(q, p - 2, p));
    PublicOf(k.priv, &k.pub);
    return k;
}

// ---- Signing in chunks ---------------------------------------------------

// Checks that output holds one k-byte type-1 block per expected chunk of
// data, in order, each carrying that chunk.
void ExpectBlocksCarry(const Keys &keys, const Bytes &output, const Bytes &data,
                       size_t blocks, const std::string &label) {
    const size_t k = testkeys::KeyBytes(keys.priv.bits), chunk = k - 11;
    for (size_t i = 0; i < blocks; i++) {
        uint8_t payload[512];
        uint64_t length = kUnset;
        ASSERT_EQ(0u, RsaPublicDecryptBlock(payload, &length, output.data() + i * k, k, &keys.pub))
            << label << " block " << i;
        size_t start = i * chunk, expected = std::min(chunk, data.size() - start);
        ASSERT_EQ(expected, length) << label << " block " << i;
        EXPECT_EQ(ToHex(data.data() + start, expected), ToHex(payload, length))
            << label << " block " << i;
    }
}

TEST(RsaChunks, PrivateEncryptCutsDataIntoChunksOfKMinus11) {
    struct {
        int64_t length;
        size_t blocks;
    } const rows[] = {
        {117, 1}, {118, 2}, {234, 2}, {0, 1}, {233, 2}, {235, 3}, {1, 1}, {351, 3},
    };
    const Keys &keys = Key1();
    for (const auto &row : rows) {
        const std::string label = "length " + std::to_string(row.length);
        Bytes data = Data(static_cast<size_t>(row.length), 7);
        Bytes output(row.blocks * 128 + 64, kCanary);
        uint64_t total = kUnset;
        ASSERT_EQ(0u, ZR_RsaPrivateEncrypt(output.data(), &total, data.data(), row.length,
                                           &keys.priv))
            << label;
        EXPECT_EQ(row.blocks * 128, total) << label;
        EXPECT_TRUE(CanaryIntact(output, row.blocks * 128)) << label;
        ExpectBlocksCarry(keys, output, data, row.blocks, label);
    }
}

// k = 12 leaves one byte per chunk: three bytes make three blocks.
TEST(RsaChunks, TheSmallestKeyCarriesOneBytePerBlock) {
    const Keys keys = SmallKey();
    const Bytes data = {0x41, 0x00, 0xFF};
    Bytes output(3 * 12 + 16, kCanary);
    uint64_t total = kUnset;
    ASSERT_EQ(0u, ZR_RsaPrivateEncrypt(output.data(), &total, data.data(), 3, &keys.priv));
    EXPECT_EQ(36u, total);
    EXPECT_TRUE(CanaryIntact(output, 36));
    ExpectBlocksCarry(keys, output, data, 3, "k 12");

    // And back through the decrypting side, type 2 with the same key.
    RandomPool pool;
    SeedZ(&pool);
    Bytes sealed(36);
    for (size_t i = 0; i < 3; i++) {
        uint64_t length = 0;
        ASSERT_EQ(0u, RsaPublicEncryptBlock(sealed.data() + i * 12, &length, &data[i], 1,
                                            &keys.pub, &pool));
    }
    Bytes opened(3 + 16, kCanary);
    total = kUnset;
    ASSERT_EQ(0u, ZR_RsaPrivateDecrypt(opened.data(), &total, sealed.data(), 36, &keys.priv,
                                       &pool));
    EXPECT_EQ(3u, total);
    EXPECT_EQ(ToHex(data), ToHex(opened.data(), 3));
    EXPECT_TRUE(CanaryIntact(opened, 3));
}

// Refusals come before any block: output and total stay as they were.
TEST(RsaChunks, PrivateKeyWrappersRefuseSizesTheyCannotCut) {
    const Keys &key1 = Key1();
    RsaPrivateKey empty;
    memset(&empty, 0, sizeof empty);
    RsaPrivateKey bits88 = SmallKey().priv;
    bits88.bits = 88;
    RsaPrivateKey bits4104 = key1.priv;
    bits4104.bits = 4104;
    RsaPrivateKey bitsHuge = key1.priv;
    bitsHuge.bits = 0xFFFFFFFFu; // k would wrap to 0 if rounded first
    struct {
        const char *label;
        const RsaPrivateKey *key;
        int64_t length;
    } const rows[] = {
        {"bits 0", &empty, 10},      {"bits 88", &bits88, 1},   {"bits 4104", &bits4104, 10},
        {"bits 2^32-1", &bitsHuge, 10}, {"length -1", &key1.priv, -1},
        {"length min", &key1.priv, INT64_MIN},
    };
    RandomPool pool;
    SeedZ(&pool);
    const Bytes input = Data(kRoom, 3);
    for (const auto &row : rows) {
        Bytes output(kRoom, kCanary);
        uint64_t total = kUnset;
        EXPECT_EQ(RSA_ERR_LEN,
                  ZR_RsaPrivateEncrypt(output.data(), &total, input.data(), row.length, row.key))
            << "sign, " << row.label;
        EXPECT_EQ(kUnset, total) << row.label;
        EXPECT_TRUE(CanaryIntact(output, 0)) << row.label;
        EXPECT_EQ(RSA_ERR_LEN, ZR_RsaPrivateDecrypt(output.data(), &total, input.data(),
                                                    row.length, row.key, &pool))
            << "decrypt, " << row.label;
        EXPECT_EQ(kUnset, total) << row.label;
        EXPECT_TRUE(CanaryIntact(output, 0)) << row.label;
    }
}

// ---- Decrypting in chunks ------------------------------------------------

// Type-2 blocks of key1 over data cut into chunks of the given sizes.
Bytes Seal(const Keys &keys, RandomPool *pool, const Bytes &data,
           const std::vector<size_t> &chunks) {
    Bytes sealed(chunks.size() * 128);
    size_t at = 0;
    for (size_t i = 0; i < chunks.size(); i++) {
        uint64_t length = 0;
        EXPECT_EQ(0u, RsaPublicEncryptBlock(sealed.data() + i * 128, &length, data.data() + at,
                                            chunks[i], &keys.pub, pool));
        at += chunks[i];
    }
    return sealed;
}

TEST(RsaChunks, PrivateDecryptJoinsThePayloadsOfEveryBlock) {
    const Keys &keys = Key1();
    RandomPool pool;
    SeedZ(&pool);
    // Blocks need not be full: each advances the output by its own payload.
    const Bytes data = Data(117 + 5 + 60, 11);
    const Bytes sealed = Seal(keys, &pool, data, {117, 5, 60});
    Bytes output(data.size() + 32, kCanary);
    uint64_t total = kUnset;
    ASSERT_EQ(0u, ZR_RsaPrivateDecrypt(output.data(), &total, sealed.data(),
                                       static_cast<int64_t>(sealed.size()), &keys.priv, &pool));
    EXPECT_EQ(data.size(), total);
    EXPECT_EQ(ToHex(data), ToHex(output.data(), data.size()));
    EXPECT_TRUE(CanaryIntact(output, data.size()));
}

TEST(RsaChunks, PrivateDecryptFailures) {
    const Keys &keys = Key1();
    RandomPool pool;
    SeedZ(&pool);
    const Bytes data = Data(3 * 117, 5);
    const Bytes sealed = Seal(keys, &pool, data, {117, 117, 117});
    Bytes middle = sealed;
    middle[128 + 64] ^= 0x01;
    Bytes plusOne = Bytes(sealed.begin(), sealed.begin() + 128);
    plusOne.push_back(0x01);
    const Bytes empty(1, 0);
    struct {
        const char *label;
        const Bytes *input;
        int64_t length;
    } const rows[] = {
        {"empty input", &empty, 0},
        {"a block and one byte", &plusOne, 129},
        {"middle block altered", &middle, 384},
    };
    for (const auto &row : rows) {
        Bytes output(kRoom, kCanary);
        uint64_t total = kUnset;
        EXPECT_EQ(RSA_ERR_DATA, ZR_RsaPrivateDecrypt(output.data(), &total, row.input->data(),
                                                     row.length, &keys.priv, &pool))
            << row.label;
        EXPECT_EQ(kUnset, total) << row.label;
        // Only blocks before the failing one may have reached the output.
        size_t before = row.input == &middle ? 117 : row.input == &plusOne ? 117 : 0;
        EXPECT_TRUE(CanaryIntact(output, before)) << row.label;
    }

    // The blinding needs the pool: an unseeded one stops the first block.
    RandomPool unseeded;
    RandomPoolInit(&unseeded);
    Bytes output(kRoom, kCanary);
    uint64_t total = kUnset;
    EXPECT_EQ(RSA_ERR_NEED_RANDOM, ZR_RsaPrivateDecrypt(output.data(), &total, sealed.data(), 384,
                                                        &keys.priv, &unseeded));
    EXPECT_EQ(kUnset, total);
    EXPECT_TRUE(CanaryIntact(output, 0));
}

// ---- Seeding -------------------------------------------------------------

uint32_t Needed(RandomPool *pool) {
    uint32_t needed = 0xDEADBEEF;
    EXPECT_EQ(0u, RandomPoolBytesNeeded(&needed, pool));
    return needed;
}

// Replaces the operating system's generator for one test.
class SeedTest : public ::testing::Test {
protected:
    void TearDown() override { PlatformSetFakeRandom(nullptr); }
};

TEST_F(SeedTest, OneMixOf256BytesFromTheGenerator) {
    PlatformFakeRandom zeros = {nullptr, 0, false, 0};
    PlatformSetFakeRandom(&zeros);
    RandomPool pool;
    memset(&pool, 0xAB, sizeof pool); // whatever was there before is replaced
    ZR_RandomSeed(&pool);
    EXPECT_EQ(256u, zeros.requested);
    EXPECT_EQ(0u, Needed(&pool));
    uint8_t out[20];
    ASSERT_EQ(0u, RandomPoolGenerate(out, sizeof out, &pool));
    // The pool after init and one mix of 256 zero bytes.
    EXPECT_EQ("d82a9eb5a6fd03d82b42cda885eb6bedc661f291", ToHex(out, sizeof out));
}

TEST_F(SeedTest, AFailingGeneratorLeavesThePoolUnseeded) {
    PlatformFakeRandom failing = {nullptr, 0, true, 0};
    PlatformSetFakeRandom(&failing);
    RandomPool pool;
    ZR_RandomSeed(&pool);
    EXPECT_EQ(256u, failing.requested);
    EXPECT_EQ(256u, Needed(&pool));
    uint8_t out[4] = {1, 2, 3, 4};
    EXPECT_EQ(RSA_ERR_NEED_RANDOM, RandomPoolGenerate(out, sizeof out, &pool));
    EXPECT_EQ("01020304", ToHex(out, sizeof out));
}

TEST_F(SeedTest, TwoRealSeedsDiffer) {
    RandomPool first, second;
    ZR_RandomSeed(&first);
    ZR_RandomSeed(&second);
    EXPECT_EQ(0u, Needed(&first));
    EXPECT_EQ(0u, Needed(&second));
    uint8_t a[16], b[16];
    ASSERT_EQ(0u, RandomPoolGenerate(a, sizeof a, &first));
    ASSERT_EQ(0u, RandomPoolGenerate(b, sizeof b, &second));
    EXPECT_NE(ToHex(a, sizeof a), ToHex(b, sizeof b));
}

} // namespace
