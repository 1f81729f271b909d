// The chunked RSA operations and the seeding of the pool: chunk counts and
// cut points, the size refusals (nothing written), failing blocks in the
// middle, and the operating system's generator through the layer's stand-in.
#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "crypto/rsa/rsa.h"
#include "crypto/testing.h"
#include "crypto/zrrsakey.h"
#include "platform/testing.h"
#include "tests/crypto/rsa/testkeys.h"
#include "tests/support/test_keys.h"

using testkeys::Bytes;
using testkeys::LoadPrivateKey;
using testkeys::PublicOf;
using testkeys::SeedZ;
using testkeys::ToHex;

namespace {

// Tests the chunked RSA wrappers: signing and sealing cut input into chunks of k - 11 bytes and
// write one k-byte block per chunk, while both decrypting sides join the payloads of consecutive
// k-byte blocks. Keys come from a fixture file (Key1), from a 96-bit key computed in code
// (SmallKey), or from a 4096-bit key installed as the built-in key by a fixture. Each test fills
// output with kCanary and sets total to kUnset first, so a refusal can be shown to write nothing
// and a success to write exactly total bytes. The block-level calls then check each block on its
// own. The seeding tests install a fake generator through PlatformSetFakeRandom and remove it
// again in TearDown.
const uint64_t kUnset = 0xDEADBEEFDEADBEEFull;
// The fill byte of every output buffer; CanaryIntact from an offset shows that nothing was written
// from there on.
const uint8_t kCanary = 0xC5;
// Room the refusal rows give the output: more than any of them could write.
const size_t kRoom = 4 * 512;

// Pairs a private key with the public key that PublicOf derives from it, so one value serves both
// the signing and the verifying side.
struct Keys {
    RsaPrivateKey priv;
    RsaPublicKey pub;
};

// pkcs1-key1: 1024 bits, k = 128, chunks of 117 bytes.
const Keys &Key1() {
    // The lambda runs once per process, so the first test to call Key1 reports a failed load;
    // every later test reuses that key as it stands.
    static Keys keys = [] {
        Keys k;
        EXPECT_TRUE(LoadPrivateKey("pkcs1-key1.key", &k.priv));
        PublicOf(k.priv, &k.pub);
        return k;
    }();
    return keys;
}

// Deterministic bytes: the same length and seed always give the same data, taking the low 8 bits
// of each 32-bit output of mt19937.
Bytes Data(size_t length, unsigned seed) {
    std::mt19937 random(seed);
    Bytes bytes(length);
    for (uint8_t &b : bytes)
        b = static_cast<uint8_t>(random());
    return bytes;
}

// Checks every byte from `from` to the end; with from equal to the size there is nothing to check
// and the result is true.
bool CanaryIntact(const Bytes &buffer, size_t from) {
    for (size_t i = from; i < buffer.size(); i++) {
        if (buffer[i] != kCanary)
            return false;
    }
    return true;
}

// ---- A 96-bit key, made here: k = 12, the smallest the wrappers take ----

typedef unsigned __int128 u128;

// The product is taken in 128 bits, so a * b cannot overflow before the reduction by m.
uint64_t MulMod(uint64_t a, uint64_t b, uint64_t m) {
    return static_cast<uint64_t>(static_cast<u128>(a) * b % m);
}

// Square-and-multiply over the bits of e, low bit first; r starts at 1 % m so that m == 1 gives 0.
// Example PowMod(3, 5, 7): bit 1 sets r = 3 and b becomes 2, bit 0 makes b 4, and bit 1 gives r =
// 12 % 7 = 5, which is 243 mod 7.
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
    // A base equal to n proves n prime and a base dividing n proves it composite, so every small n
    // is settled before any power is taken.
    static const uint64_t kBases[] = {2, 3, 5, 7, 11, 13, 17, 19, 23, 29, 31, 37};
    if (n < 2)
        return false;
    // Writes n - 1 as d * 2^s with d odd; for n = 13 that gives 12 = 3 * 4, so d = 3 and s = 2.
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
        // a^d mod n equal to 1 or n - 1 tells nothing against n, so the next base is tried.
        uint64_t x = PowMod(a, d, n);
        if (x == 1 || x == n - 1)
            continue;
        bool composite = true;
        // Squares at most s - 1 more times looking for n - 1; if it never appears, base a proves n
        // composite.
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
    // 65537 is prime, so p - 1 is coprime to it exactly when 65537 does not divide p - 1; that
    // keeps e = 65537 invertible modulo (p - 1)(q - 1).
    while (!IsPrime(n) || (n - 1) % 65537 == 0)
        n++;
    return n;
}

// Big-endian and right-aligned: the low byte goes last and the loop stops as soon as the value is
// used up. Example: 0x010001 in four bytes gives 00 01 00 01.
void PutNumber(uint8_t *field, size_t size, u128 value) {
    memset(field, 0, size);
    for (size_t i = size; i-- > 0 && value != 0; value >>= 8)
        field[i] = static_cast<uint8_t>(value);
}

// Inverse of a modulo m by the extended Euclid.
u128 Inverse(u128 a, u128 m) {
    // Extended Euclid keeping only the coefficient of a; the signed type lets t go negative. When
    // the loop ends r0 is the gcd, and t0 is the inverse when that gcd is 1. Example Inverse(3,
    // 7): t0 ends at -2, adding 7 gives 5, and 3 * 5 = 15 is 1 mod 7.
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
    // Both primes stay 48-bit numbers starting above 0.75 and 0.875 of 2^48, so n lies between
    // 2^95 and 2^96 and has exactly the 96 bits set below.
    const uint64_t p = PrimeFrom(0xC00000000001ull), q = PrimeFrom(0xE00000000001ull);
    const uint64_t e = 65537;
    const u128 n = static_cast<u128>(p) * q, phi = static_cast<u128>(p - 1) * (q - 1);
    // The gcd of e and phi is 1 because PrimeFrom kept 65537 out of both p - 1 and q - 1.
    const u128 d = Inverse(e, phi);
    Keys k;
    memset(&k.priv, 0, sizeof k.priv);
    k.priv.bits = 96;
    PutNumber(k.priv.modulus, sizeof k.priv.modulus, n);
    PutNumber(k.priv.publicExponent, sizeof k.priv.publicExponent, e);
    PutNumber(k.priv.privateExponent, sizeof k.priv.privateExponent, d);
    PutNumber(k.priv.prime1, sizeof k.priv.prime1, p);
    PutNumber(k.priv.prime2, sizeof k.priv.prime2, q);
    // The CRT values: each exponent reduced modulo p - 1 or q - 1, and the coefficient q^(p - 2)
    // mod p, which is q^-1 mod p by Fermat because p is prime.
    PutNumber(k.priv.exponent1, sizeof k.priv.exponent1, d % (p - 1));
    PutNumber(k.priv.exponent2, sizeof k.priv.exponent2, d % (q - 1));
    PutNumber(k.priv.coefficient, sizeof k.priv.coefficient, PowMod(q, p - 2, p));
    PublicOf(k.priv, &k.pub);
    return k;
}

// ---- Signing in chunks ---------------------------------------------------

// Checks that output holds one k-byte type-1 block per expected chunk of
// data, in order, each carrying that chunk.
void ExpectBlocksCarry(const Keys &keys, const Bytes &output, const Bytes &data, size_t blocks,
                       const std::string &label) {
    // k = (bits + 7) / 8 and type-1 padding takes 11 bytes of each block, so block i sits at i * k
    // and carries data from i * chunk. The last block carries the rest, and empty data is carried
    // by a single block with zero payload bytes.
    const size_t k = testkeys::KeyBytes(keys.priv.bits), chunk = k - 11;
    for (size_t i = 0; i < blocks; i++) {
        uint8_t payload[512];
        uint64_t length = kUnset;
        // An ASSERT inside this void helper leaves only the helper; the calling test goes on with
        // its next steps.
        ASSERT_EQ(0u, RsaPublicDecryptBlock(payload, &length, output.data() + i * k, k, &keys.pub))
            << label << " block " << i;
        size_t start = i * chunk, expected = std::min(chunk, data.size() - start);
        ASSERT_EQ(expected, length) << label << " block " << i;
        EXPECT_EQ(ToHex(data.data() + start, expected), ToHex(payload, length))
            << label << " block " << i;
    }
}

// 117 bytes fill one block exactly, 118 spill into a second, and 235 = 2 * 117 + 1 needs three;
// length 0 still produces one block.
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
        // 64 canary bytes past the expected blocks catch any write beyond total.
        Bytes output(row.blocks * 128 + 64, kCanary);
        uint64_t total = kUnset;
        ASSERT_EQ(0u,
                  ZR_RsaPrivateEncrypt(output.data(), &total, data.data(), row.length, &keys.priv))
            << label;
        // total counts whole blocks, e.g. 235 bytes give 3 * 128 = 384.
        EXPECT_EQ(row.blocks * 128, total) << label;
        EXPECT_TRUE(CanaryIntact(output, row.blocks * 128)) << label;
        ExpectBlocksCarry(keys, output, data, row.blocks, label);
    }
}

// k = 12 leaves one byte per chunk: three bytes make three blocks.
TEST(RsaChunks, TheSmallestKeyCarriesOneBytePerBlock) {
    // bits 96 gives k = 12, and 12 - 11 leaves a chunk of exactly one byte.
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
    // The pool is seeded deterministically; each byte is sealed into its own 12-byte type-2 block,
    // and the wrapper must join the three one-byte payloads.
    SeedZ(&pool);
    Bytes sealed(36);
    for (size_t i = 0; i < 3; i++) {
        uint64_t length = 0;
        ASSERT_EQ(0u, RsaPublicEncryptBlock(sealed.data() + i * 12, &length, &data[i], 1, &keys.pub,
                                            &pool));
    }
    Bytes opened(3 + 16, kCanary);
    total = kUnset;
    ASSERT_EQ(0u,
              ZR_RsaPrivateDecrypt(opened.data(), &total, sealed.data(), 36, &keys.priv, &pool));
    EXPECT_EQ(3u, total);
    EXPECT_EQ(ToHex(data), ToHex(opened.data(), 3));
    EXPECT_TRUE(CanaryIntact(opened, 3));
}

// Refusals come before any block: output and total stay as they were.
TEST(RsaChunks, EveryWrapperRefusesSizesItCannotCut) {
    // Each row below must be refused with RSA_ERR_LEN before any block is made, for every wrapper.
    const Keys &key1 = Key1();
    // What the reader makes of an empty key text.
    RsaPrivateKey empty;
    // The 0xFF fill shows whether the reader rewrites the record; the row then uses whatever key
    // the reader leaves for an empty text.
    memset(&empty, 0xFF, sizeof empty);
    ASSERT_EQ(0u, ZR_RsaKeyParseText(nullptr, &empty, "", 0));
    RsaPrivateKey bits88 = SmallKey().priv;
    // 88 bits give k = 11, which leaves no byte of payload in a chunk.
    bits88.bits = 88;
    RsaPrivateKey bits4104 = key1.priv;
    // 4104 bits give k = 513, one byte over the 512-byte blocks of the largest key used in these
    // tests.
    bits4104.bits = 4104;
    RsaPrivateKey bitsHuge = key1.priv;
    bitsHuge.bits = 0xFFFFFFFFu; // k would wrap to 0 if rounded first
    struct {
        const char *label;
        const RsaPrivateKey *key;
        int64_t length;
    } const rows[] = {
        {"bits 0", &empty, 10},        {"bits 88", &bits88, 1},
        {"bits 4104", &bits4104, 10},  {"bits 2^32-1", &bitsHuge, 10},
        {"length -1", &key1.priv, -1}, {"length min", &key1.priv, INT64_MIN},
    };
    RandomPool pool;
    SeedZ(&pool);
    // Input of kRoom bytes, so each positive row length stays inside the buffer.
    const Bytes input = Data(kRoom, 3);
    for (const auto &row : rows) {
        Bytes output(kRoom, kCanary);
        uint64_t total = kUnset;
        EXPECT_EQ(RSA_ERR_LEN,
                  ZR_RsaPrivateEncrypt(output.data(), &total, input.data(), row.length, row.key))
            << "sign, " << row.label;
        EXPECT_EQ(kUnset, total) << row.label;
        EXPECT_TRUE(CanaryIntact(output, 0)) << row.label;
        EXPECT_EQ(RSA_ERR_LEN, ZR_RsaPrivateDecrypt(output.data(), &total, input.data(), row.length,
                                                    row.key, &pool))
            << "decrypt, " << row.label;
        EXPECT_EQ(kUnset, total) << row.label;
        EXPECT_TRUE(CanaryIntact(output, 0)) << row.label;
        if (row.key == &empty)
            continue; // a public key of bits 0 is the built-in key
        // The public operations get the same bit count through PublicOf, so each row tests them
        // with the same size.
        RsaPublicKey pub;
        PublicOf(*row.key, &pub);
        EXPECT_EQ(RSA_ERR_LEN,
                  ZR_RsaPublicEncrypt(output.data(), &total, input.data(), row.length, &pub, &pool))
            << "seal, " << row.label;
        EXPECT_EQ(RSA_ERR_LEN,
                  ZR_RsaPublicDecrypt(output.data(), &total, input.data(), row.length, &pub))
            << "recover, " << row.label;
        EXPECT_EQ(RSA_ERR_LEN,
                  ZR_RsaPublicDecryptStrict(output.data(), &total, input.data(), row.length, &pub))
            << "strict, " << row.label;
        EXPECT_EQ(kUnset, total) << row.label;
        EXPECT_TRUE(CanaryIntact(output, 0)) << row.label;
    }
}

// ---- Decrypting in chunks ------------------------------------------------

// Type-2 blocks of key1 over data cut into chunks of the given sizes.
Bytes Seal(const Keys &keys, RandomPool *pool, const Bytes &data,
           const std::vector<size_t> &chunks) {
    // Chunk i goes into block i at offset i * 128, taken from the running offset at; the chunk
    // sizes must add up to no more than data.size().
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
    // Three blocks carrying 117 + 5 + 60 = 182 bytes; the second and third are far from full.
    const Bytes sealed = Seal(keys, &pool, data, {117, 5, 60});
    Bytes output(data.size() + 32, kCanary);
    uint64_t total = kUnset;
    ASSERT_EQ(0u, ZR_RsaPrivateDecrypt(output.data(), &total, sealed.data(),
                                       static_cast<int64_t>(sealed.size()), &keys.priv, &pool));
    EXPECT_EQ(data.size(), total);
    EXPECT_EQ(ToHex(data), ToHex(output.data(), data.size()));
    EXPECT_TRUE(CanaryIntact(output, data.size()));
}

// Three rows: no input at all, one full block plus a stray byte (129 is no multiple of 128), and
// three blocks with one bit flipped at offset 192, inside the second block.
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
    // A one-byte buffer gives the empty row a real pointer even though its length is 0.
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
        // The first full block's 117 payload bytes may already be in the output; everything after
        // them must still be canary.
        EXPECT_TRUE(CanaryIntact(output, before)) << row.label;
    }

    // The blinding needs the pool: an unseeded one stops the first block.
    RandomPool unseeded;
    // Init without any mix: the pool still needs random input, so the first block is refused
    // before anything is written.
    RandomPoolInit(&unseeded);
    Bytes output(kRoom, kCanary);
    uint64_t total = kUnset;
    EXPECT_EQ(RSA_ERR_NEED_RANDOM, ZR_RsaPrivateDecrypt(output.data(), &total, sealed.data(), 384,
                                                        &keys.priv, &unseeded));
    EXPECT_EQ(kUnset, total);
    EXPECT_TRUE(CanaryIntact(output, 0));
}

TEST(RsaChunks, PublicEncryptCutsDataIntoChunksOfKMinus11) {
    struct {
        int64_t length;
        size_t blocks;
    } const rows[] = {{117, 1}, {118, 2}, {234, 2}, {0, 1}, {235, 3}};
    const Keys &keys = Key1();
    RandomPool pool;
    SeedZ(&pool);
    for (const auto &row : rows) {
        const std::string label = "length " + std::to_string(row.length);
        Bytes data = Data(static_cast<size_t>(row.length), 13);
        Bytes output(row.blocks * 128 + 64, kCanary);
        uint64_t total = kUnset;
        ASSERT_EQ(0u, ZR_RsaPublicEncrypt(output.data(), &total, data.data(), row.length, &keys.pub,
                                          &pool))
            << label;
        EXPECT_EQ(row.blocks * 128, total) << label;
        EXPECT_TRUE(CanaryIntact(output, row.blocks * 128)) << label;
        for (size_t i = 0; i < row.blocks; i++) {
            uint8_t payload[128];
            uint64_t length = kUnset;
            size_t start = i * 117, expected = std::min<size_t>(117, data.size() - start);
            // Each block is decrypted on its own with the block-level call, not the joining
            // wrapper.
            RsaError status = RsaPrivateDecryptBlock(payload, &length, output.data() + i * 128, 128,
                                                     &keys.priv, &pool);
            if (expected == 0) {
                // The library keeps refusing an empty type-2 payload.
                EXPECT_EQ(RSA_ERR_DATA, status) << label;
                continue;
            }
            ASSERT_EQ(0u, status) << label << " block " << i;
            ASSERT_EQ(expected, length) << label << " block " << i;
            EXPECT_EQ(ToHex(data.data() + start, expected), ToHex(payload, length)) << label;
        }
    }
}

// Blocks of key1 made by the signing side over data cut as given.
Bytes Sign(const Keys &keys, const Bytes &data, const std::vector<size_t> &chunks) {
    // The type-1 counterpart of Seal: each chunk signed into its own 128-byte block at the running
    // offset.
    Bytes signed_(chunks.size() * 128);
    size_t at = 0;
    for (size_t i = 0; i < chunks.size(); i++) {
        uint64_t length = 0;
        EXPECT_EQ(0u, RsaPrivateEncryptBlock(signed_.data() + i * 128, &length, data.data() + at,
                                             chunks[i], &keys.priv));
        at += chunks[i];
    }
    return signed_;
}

TEST(RsaChunks, PublicDecryptRecoversWhatWasSigned) {
    const Keys &keys = Key1();
    struct {
        size_t length;
    } const rows[] = {{0}, {1}, {117}, {118}, {234}, {235}};
    for (const auto &row : rows) {
        const std::string label = "length " + std::to_string(row.length);
        Bytes data = Data(row.length, 17);
        // ceil(length / 117) with at least one block: 118 gives 234 / 117 = 2 and 235 gives 351 /
        // 117 = 3.
        size_t blocks = row.length == 0 ? 1 : (row.length + 116) / 117;
        Bytes signed_(blocks * 128);
        uint64_t total = kUnset;
        ASSERT_EQ(0u, ZR_RsaPrivateEncrypt(signed_.data(), &total, data.data(),
                                           static_cast<int64_t>(row.length), &keys.priv));
        ASSERT_EQ(blocks * 128, total);
        // Both variants must accept full blocks followed by one short last block and join them
        // identically.
        for (int strict = 0; strict < 2; strict++) {
            Bytes output(row.length + 64, kCanary);
            total = kUnset;
            // Both functions share one signature, so the choice picks the call and the arguments
            // stay the same.
            RsaError status = (strict ? ZR_RsaPublicDecryptStrict : ZR_RsaPublicDecrypt)(
                output.data(), &total, signed_.data(), static_cast<int64_t>(signed_.size()),
                &keys.pub);
            ASSERT_EQ(0u, status) << label << (strict ? " strict" : "");
            EXPECT_EQ(row.length, total) << label;
            EXPECT_EQ(ToHex(data), ToHex(output.data(), row.length)) << label;
            EXPECT_TRUE(CanaryIntact(output, row.length)) << label;
        }
    }
}

TEST(RsaChunks, PublicDecryptFailures) {
    const Keys &keys = Key1();
    const Bytes data = Data(3 * 117, 19);
    const Bytes signed_ = Sign(keys, data, {117, 117, 117});
    Bytes middle = signed_;
    middle[128 + 64] ^= 0x01;
    Bytes plusOne = Bytes(signed_.begin(), signed_.begin() + 128);
    plusOne.push_back(0x01);
    const Bytes empty(1, 0);
    struct {
        const char *label;
        const Bytes *input;
        int64_t length;
        // The value used as the CanaryIntact offset for the row.
        size_t before; // payload bytes of the blocks ahead of the failing one
    } const rows[] = {
        {"empty input", &empty, 0, 0},
        {"a block and one byte", &plusOne, 129, 117},
        {"middle block altered", &middle, 384, 117},
    };
    for (const auto &row : rows) {
        for (int strict = 0; strict < 2; strict++) {
            Bytes output(kRoom, kCanary);
            uint64_t total = kUnset;
            RsaError status = (strict ? ZR_RsaPublicDecryptStrict : ZR_RsaPublicDecrypt)(
                output.data(), &total, row.input->data(), row.length, &keys.pub);
            EXPECT_EQ(RSA_ERR_DATA, status) << row.label << (strict ? " strict" : "");
            EXPECT_EQ(kUnset, total) << row.label;
            EXPECT_TRUE(CanaryIntact(output, row.before)) << row.label;
            if (row.before) {
                // The bytes written before the failure must be exactly the first chunk of the
                // data.
                EXPECT_EQ(ToHex(data.data(), 117), ToHex(output.data(), 117)) << row.label;
            }
        }
    }
}

// Only the strict variant insists on full blocks before the last.
TEST(RsaChunks, StrictDecryptRefusesAShortBlockBeforeTheLast) {
    const Keys &keys = Key1();
    const Bytes data = Data(240, 23); // room for every row below
    struct {
        const char *label;
        std::vector<size_t> chunks;
        bool strictAccepts;
    } const rows[] = {
        {"short first block", {100, 117, 13}, false},
        {"short middle block", {117, 116, 0}, false},
        {"empty first block", {0, 117, 113}, false},
        {"full blocks, short last", {117, 113}, true},
        {"one short block", {50}, true},
    };
    for (const auto &row : rows) {
        size_t carried = 0;
        // The sum of the chunks is the payload both variants should return when they accept.
        for (size_t c : row.chunks)
            carried += c;
        const Bytes signed_ = Sign(keys, data, row.chunks);
        const int64_t length = static_cast<int64_t>(signed_.size());

        Bytes output(kRoom, kCanary);
        uint64_t total = kUnset;
        // The lenient variant accepts every row, short or empty blocks anywhere, and joins all
        // payloads.
        ASSERT_EQ(0u, ZR_RsaPublicDecrypt(output.data(), &total, signed_.data(), length, &keys.pub))
            << row.label;
        EXPECT_EQ(carried, total) << row.label;
        EXPECT_EQ(ToHex(data.data(), carried), ToHex(output.data(), carried)) << row.label;

        Bytes strictOutput(kRoom, kCanary);
        total = kUnset;
        // The strict variant refuses when any block before the last carries fewer than 117 bytes,
        // even zero.
        RsaError status = ZR_RsaPublicDecryptStrict(strictOutput.data(), &total, signed_.data(),
                                                    length, &keys.pub);
        if (row.strictAccepts) {
            EXPECT_EQ(0u, status) << row.label;
            EXPECT_EQ(carried, total) << row.label;
        } else {
            EXPECT_EQ(RSA_ERR_DATA, status) << row.label;
            EXPECT_EQ(kUnset, total) << row.label;
        }
    }
}

// ---- The built-in key ----------------------------------------------------

// K6 of the throw-away keys (4096 bits) as the built-in key for one test.
class BuiltinFallbackTest : public ::testing::Test {
  protected:
    // A failed ASSERT here skips the test body. The parser returns the key's bit length, and
    // installing pub_ makes every null public key mean this 4096-bit key.
    void SetUp() override {
        const std::string text = ReadTestKeyFile("k6.key");
        ASSERT_FALSE(text.empty()) << "the rsa_test_keys fixture makes " << TestKeyFile("k6.key");
        ASSERT_EQ(4096u, ZR_RsaKeyParseText(&pub_, &priv_, text.data(),
                                            static_cast<int64_t>(text.size())));
        ZR_RsaSetBuiltinKeyForTesting(&pub_);
        SeedZ(&pool_);
    }
    // Removing the override after every test keeps the embedded key in force for all other tests,
    // whatever the outcome.
    void TearDown() override { ZR_RsaSetBuiltinKeyForTesting(nullptr); }

    RsaPublicKey pub_;
    RsaPrivateKey priv_;
    RandomPool pool_;
};

// 4096 bits give k = 512, so chunks of 501 bytes.
TEST_F(BuiltinFallbackTest, NullKeyDecryptsIn512ByteChunks) {
    // 600 bytes make two 512-byte blocks (501 + 99).
    const Bytes data = Data(600, 29);
    Bytes signed_(1024 + 16, kCanary);
    uint64_t total = kUnset;
    ASSERT_EQ(0u, ZR_RsaPrivateEncrypt(signed_.data(), &total, data.data(), 600, &priv_));
    ASSERT_EQ(1024u, total);
    EXPECT_TRUE(CanaryIntact(signed_, 1024));

    {
        Bytes output(600 + 64, kCanary);
        total = kUnset;
        // A null key selects the installed built-in key, so the 512-byte blocks verify.
        ASSERT_EQ(0u, ZR_RsaPublicDecrypt(output.data(), &total, signed_.data(), 1024, nullptr));
        EXPECT_EQ(600u, total);
        EXPECT_EQ(ToHex(data), ToHex(output.data(), 600));
        EXPECT_TRUE(CanaryIntact(output, 600));
        total = kUnset;
        ASSERT_EQ(0u,
                  ZR_RsaPublicDecryptStrict(output.data(), &total, signed_.data(), 1024, nullptr));
        EXPECT_EQ(600u, total);
    }

    // Cut into k1's 128-byte blocks the same bytes are no signature.
    Bytes output(1024, kCanary);
    total = kUnset;
    // Read as 128-byte blocks under Key1, the same bytes fail on the first block and total stays
    // unset.
    EXPECT_EQ(RSA_ERR_DATA,
              ZR_RsaPublicDecrypt(output.data(), &total, signed_.data(), 1024, &Key1().pub));
    EXPECT_EQ(kUnset, total);

    // Back on the embedded key, the same blocks no longer verify.
    ZR_RsaSetBuiltinKeyForTesting(nullptr);
    total = kUnset;
    // Only some failure is required here; which error comes back is not pinned down.
    EXPECT_NE(0u, ZR_RsaPublicDecrypt(output.data(), &total, signed_.data(), 1024, nullptr));
    EXPECT_EQ(kUnset, total);
}

TEST_F(BuiltinFallbackTest, NullKeyEncryptsTo512ByteBlocks) {
    // 502 = 501 + 1 bytes, so two 512-byte blocks, the second carrying one byte.
    const Bytes data = Data(502, 31);
    {
        Bytes sealed(1024 + 16, kCanary);
        uint64_t total = kUnset;
        ASSERT_EQ(0u,
                  ZR_RsaPublicEncrypt(sealed.data(), &total, data.data(), 502, nullptr, &pool_));
        EXPECT_EQ(1024u, total);
        EXPECT_TRUE(CanaryIntact(sealed, 1024));
        Bytes opened(502 + 16, kCanary);
        total = kUnset;
        ASSERT_EQ(0u,
                  ZR_RsaPrivateDecrypt(opened.data(), &total, sealed.data(), 1024, &priv_, &pool_));
        EXPECT_EQ(502u, total);
        EXPECT_EQ(ToHex(data), ToHex(opened.data(), 502));
        EXPECT_TRUE(CanaryIntact(opened, 502));
    }
}

// A key that was named but could not be read (bits 0, as the key text
// reader leaves a key it cannot read) is refused by both public operations,
// nothing written; the built-in key is not used in its place.
TEST_F(BuiltinFallbackTest, NamedKeyThatCouldNotBeReadIsRefused) {
    const Bytes data = Data(100, 37);
    Bytes sealed(1024 + 16, kCanary);
    uint64_t total = kUnset;
    ASSERT_EQ(0u, ZR_RsaPrivateEncrypt(sealed.data(), &total, data.data(), 100, &priv_));
    // A modulus of 1026 hex digits (513 bytes), values written without 0x, and text with no
    // entries; the reader returns 0 for each.
    const std::string texts[] = {
        "modulus: 0x" + std::string(1026, 'c') + "\npublicexponent: 0x010001\n",
        "modulus: 1" + std::string(600, '3') + "\npublicexponent: 65537\n",
        "no key here",
    };
    for (const std::string &text : texts) {
        SCOPED_TRACE(text.substr(0, 24));
        RsaPublicKey unread;
        // unread is not set by the test itself; whatever the reader leaves there is what the three
        // calls below must refuse.
        ASSERT_EQ(0u, ZR_RsaKeyParseText(&unread, nullptr, text.data(), int64_t(text.size())));
        Bytes output(1024 + 16, kCanary);
        total = kUnset;
        EXPECT_EQ(RSA_ERR_LEN,
                  ZR_RsaPublicDecrypt(output.data(), &total, sealed.data(), 512, &unread));
        EXPECT_EQ(RSA_ERR_LEN,
                  ZR_RsaPublicDecryptStrict(output.data(), &total, sealed.data(), 512, &unread));
        EXPECT_EQ(RSA_ERR_LEN,
                  ZR_RsaPublicEncrypt(output.data(), &total, data.data(), 100, &unread, &pool_));
        EXPECT_EQ(kUnset, total);
        EXPECT_TRUE(CanaryIntact(output, 0));
    }
}

// ---- Seeding -------------------------------------------------------------

uint32_t Needed(RandomPool *pool) {
    // The sentinel shows whether the call stored anything; after a good seed it should read 0,
    // after a failed one 256.
    uint32_t needed = 0xDEADBEEF;
    EXPECT_EQ(0u, RandomPoolBytesNeeded(&needed, pool));
    return needed;
}

// Replaces the operating system's generator for one test.
class SeedTest : public ::testing::Test {
  protected:
    // Clearing the fake after every test puts the operating system's generator back for the tests
    // that follow, even after a failure.
    void TearDown() override { PlatformSetFakeRandom(nullptr); }
};

TEST_F(SeedTest, OneMixOf256BytesFromTheGenerator) {
    // The third member marks the fake as failing or not; requested records how many bytes the seed
    // asked for.
    PlatformFakeRandom zeros = {nullptr, 0, false, 0};
    PlatformSetFakeRandom(&zeros);
    RandomPool pool;
    memset(&pool, 0xAB, sizeof pool); // whatever was there before is replaced
    ZR_RandomSeed(&pool);
    // One request of 256 bytes, matching the single 256-byte mix that SeedZ performs.
    EXPECT_EQ(256u, zeros.requested);
    EXPECT_EQ(0u, Needed(&pool));
    uint8_t out[20];
    // 20 bytes from the seeded pool are compared against fixed expected hex.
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
    // A failed request leaves the pool still needing its full 256 bytes.
    EXPECT_EQ(256u, Needed(&pool));
    uint8_t out[4] = {1, 2, 3, 4};
    EXPECT_EQ(RSA_ERR_NEED_RANDOM, RandomPoolGenerate(out, sizeof out, &pool));
    // A refused generate leaves the caller's buffer as it was.
    EXPECT_EQ("01020304", ToHex(out, sizeof out));

    // Encrypting needs padding from the pool: refused, total not stored.
    const Bytes data = Data(200, 37);
    Bytes output(kRoom, kCanary);
    uint64_t total = kUnset;
    // Sealing needs random padding, so this pool is refused with RSA_ERR_NEED_RANDOM rather than a
    // length error.
    EXPECT_EQ(RSA_ERR_NEED_RANDOM,
              ZR_RsaPublicEncrypt(output.data(), &total, data.data(), 200, &Key1().pub, &pool));
    EXPECT_EQ(kUnset, total);
    EXPECT_TRUE(CanaryIntact(output, 0));
}

TEST_F(SeedTest, TwoRealSeedsDiffer) {
    RandomPool first, second;
    // No fake is installed here, so both pools are seeded from the operating system's generator.
    ZR_RandomSeed(&first);
    ZR_RandomSeed(&second);
    EXPECT_EQ(0u, Needed(&first));
    EXPECT_EQ(0u, Needed(&second));
    uint8_t a[16], b[16];
    ASSERT_EQ(0u, RandomPoolGenerate(a, sizeof a, &first));
    ASSERT_EQ(0u, RandomPoolGenerate(b, sizeof b, &second));
    // Two pools seeded one after the other must give different first outputs.
    EXPECT_NE(ToHex(a, sizeof a), ToHex(b, sizeof b));
}

} // namespace
