// Big-number arithmetic: edge rows, the Python differential cases and an
// identity sweep.
#include <gtest/gtest.h>

#include <random>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "crypto/rsa/internal.h"
#include "crypto/rsa/rsa.h"
#include "tests/crypto/rsa/testkeys.h"

using testkeys::SeedZ;

namespace {

// Numbers are arrays of 32-bit words, least significant first, as W builds them and H prints them.
typedef std::vector<uint32_t> Words;

// Hex, top word first, into n words (least significant first), with room up
// to the library's sizes behind them.
Words W(const std::string &hex, uint32_t n, uint32_t room = BIG_PRODUCT_WORDS + 1) {
    // The buffer gets max(n, room) words and the words past n stay zero, so callees that read or
    // write up to the library sizes stay inside it. Hex is taken in whole groups of 8 digits from
    // the right; "80000001 00000003" gives out[0] = 3 and out[1] = 0x80000001.
    Words out(std::max(n, room), 0);
    std::string digits;
    for (char c : hex) {
        if (c != ' ')
            digits += c;
    }
    size_t count = digits.size() / 8;
    for (size_t i = 0; i < count && i < n; i++)
        out[i] = (uint32_t)std::stoul(digits.substr(digits.size() - 8 * (i + 1), 8), nullptr, 16);
    return out;
}

// Prints words n-1 down to 0 as 8 lowercase hex digits each, the same layout the fixture and the
// expected strings use.
std::string H(const Words &w, uint32_t n) {
    std::string out;
    char word[9];
    for (uint32_t i = n; i-- > 0;) {
        snprintf(word, sizeof word, "%08x", w[i]);
        out += word;
    }
    return out;
}

// ---- Edge rows ---------------------------------------------------------

TEST(BigNumber, DecodeAndEncode) {
    // Five big-endian bytes into 2 words give 0x00000001 and 0x02030405. a[2] keeps its
    // 0xEEEEEEEE, showing only 2 words are written; encoding to 3 bytes keeps the low three, and
    // encoding to 8 pads with leading zeros.
    const uint8_t bytes[] = {1, 2, 3, 4, 5};
    Words a(4, 0xEEEEEEEE);
    BigDecode(a.data(), 2, bytes, 5);
    EXPECT_EQ(H(a, 2), "0000000102030405");
    EXPECT_EQ(a[2], 0xEEEEEEEEu);
    uint8_t three[3], eight[8];
    BigEncode(three, 3, a.data(), 2);
    EXPECT_EQ(testkeys::ToHex(three, 3), "030405");
    BigEncode(eight, 8, a.data(), 2);
    EXPECT_EQ(testkeys::ToHex(eight, 8), "0000000102030405");
}

// Bytes follow the pattern i * 7 + 1 so every position is distinct. The expectations show decoding
// keeps the trailing bytes: 516 = 600 - 84 bytes come back, and encoding into 512 = 600 - 88 bytes
// drops the top word's bytes.
TEST(BigNumber, DecodeKeepsTheLastBytesAndEncodeDropsTheTopWord) {
    std::vector<uint8_t> bytes(600);
    for (size_t i = 0; i < bytes.size(); i++)
        bytes[i] = (uint8_t)(i * 7 + 1);
    Words a(BIG_WORDS);
    BigDecode(a.data(), BIG_WORDS, bytes.data(), bytes.size());
    std::vector<uint8_t> back(516);
    BigEncode(back.data(), 516, a.data(), BIG_WORDS);
    EXPECT_TRUE(std::equal(back.begin(), back.end(), bytes.begin() + 84));

    std::vector<uint8_t> out(512);
    BigEncode(out.data(), 512, a.data(), BIG_WORDS);
    EXPECT_TRUE(std::equal(out.begin(), out.end(), bytes.begin() + 88));
}

TEST(BigNumber, ShiftsOfZeroAndThirtyTwo) {
    Words b = W("80000001 00000003", 2), a = W("12345678 9abcdef0", 2);
    // Counts of 32 or more, as 32 and 40 here, return 0 and leave the output as it was.
    EXPECT_EQ(BigShl(a.data(), b.data(), 32, 2), 0u);
    EXPECT_EQ(H(a, 2), "123456789abcdef0");
    EXPECT_EQ(BigShr(a.data(), b.data(), 40, 2), 0u);
    EXPECT_EQ(H(a, 2), "123456789abcdef0");
    // A count of 0 copies b unchanged.
    EXPECT_EQ(BigShl(a.data(), b.data(), 0, 2), 0u);
    EXPECT_EQ(H(a, 2), "8000000100000003");
    a = W("12345678 9abcdef0", 2);
    EXPECT_EQ(BigShr(a.data(), b.data(), 0, 2), 0u);
    EXPECT_EQ(H(a, 2), "8000000100000003");
    // Shifting 0x80000001 00000003 left by one gives 00000002 00000006 and returns the top bit
    // pushed out, 1.
    EXPECT_EQ(BigShl(a.data(), b.data(), 1, 2), 1u);
    EXPECT_EQ(H(a, 2), "0000000200000006");
    // The right shift returns the bit pushed out at the bottom (the 1 of ...03) placed at the top
    // of a word, 0x80000000, with 40000000 80000001 left.
    EXPECT_EQ(BigShr(a.data(), b.data(), 1, 2), 0x80000000u);
    EXPECT_EQ(H(a, 2), "4000000080000001");
}

// Each row aims at one step of long division; for example 5 divided by 2^32 gives quotient 0 with
// remainder 00000000 00000005. The quotient is compared over cLen words and the remainder over
// dLen.
TEST(BigNumber, DivisionRows) {
    struct {
        const char *label, *c, *d, *q, *r;
        uint32_t cLen, dLen;
    } const cases[] = {
        {"top bit set: shift 0", "ffffffff ffffffff ffffffff ffffffff", "80000000 00000001",
         "00000000 00000001 ffffffff fffffffc", "00000000 00000003", 4, 2},
        {"divisor top word 0xFFFFFFFF", "ffffffff ffffffff ffffffff ffffffff", "ffffffff ffffffff",
         "00000000 00000001 00000000 00000001", "00000000 00000000", 4, 2},
        {"remaining top word equals the divisor's", "80000000 00000000 00000000",
         "80000000 00000001", "00000000 00000000 ffffffff", "7fffffff 00000001", 3, 2},
        {"two-word estimate one too high", "7fffffff 80000000 00000000 00000000",
         "80000000 00000000 00000001", "00000000 00000000 00000000 fffffffe",
         "7fffffff ffffffff 00000002", 4, 3},
        {"dividend shorter than the divisor", "00000005", "00000001 00000000", "00000000",
         "00000000 00000005", 1, 2},
    };
    for (const auto &c : cases) {
        // Every output word is preset to 0x55, so a word the division should have written but did
        // not shows up in the comparison.
        Words cw = W(c.c, c.cLen), dw = W(c.d, c.dLen), q(BIG_PRODUCT_WORDS, 0x55),
              r(BIG_WORDS, 0x55);
        BigDiv(q.data(), r.data(), cw.data(), c.cLen, dw.data(), c.dLen);
        EXPECT_EQ(H(q, c.cLen), H(W(c.q, c.cLen), c.cLen)) << c.label;
        EXPECT_EQ(H(r, c.dLen), H(W(c.r, c.dLen), c.dLen)) << c.label;
    }
}

TEST(BigNumber, DivisionByZeroLeavesTheOutputs) {
    // With an all-zero divisor the quotient and remainder must keep their patterns: BigDiv writes
    // nothing.
    Words c = W("00000001 00000002", 2), d(2, 0), q(2, 0xA5A5A5A5), r(2, 0x5A5A5A5A);
    BigDiv(q.data(), r.data(), c.data(), 2, d.data(), 2);
    EXPECT_EQ(H(q, 2), "a5a5a5a5a5a5a5a5");
    EXPECT_EQ(H(r, 2), "5a5a5a5a5a5a5a5a");
}

TEST(BigNumber, QuotientOverTheDividend) {
    Words c = W("00000007 00000000 00000003", 3), d = W("00000002", 1), r(1);
    // The quotient is written over the dividend: 7 * 2^64 + 3 divided by 2 is 3 * 2^64 + 2^63 + 1,
    // remainder 1, so each dividend word must be read before it is overwritten.
    BigDiv(c.data(), r.data(), c.data(), 3, d.data(), 1);
    EXPECT_EQ(H(c, 3), "000000038000000000000001");
    EXPECT_EQ(r[0], 1u);
}

TEST(BigNumber, SquareInPlace) {
    // The room of 4 words holds the 2n-word product. (2^64 - 1)^2 = 2^128 - 2^65 + 1, written over
    // its own operands.
    Words a = W("ffffffff ffffffff", 2, 4);
    BigMul(a.data(), a.data(), a.data(), 2);
    EXPECT_EQ(H(a, 4), "fffffffffffffffe0000000000000001");
}

TEST(BigNumber, InverseOfThreeModSeven) {
    Words b = W("00000003", 1), c = W("00000007", 1), a(1);
    // 3 * 5 = 15 = 2 * 7 + 1.
    BigModInv(a.data(), b.data(), c.data(), 1);
    EXPECT_EQ(a[0], 5u);
}

TEST(BigNumber, ExponentiationWithAndWithoutPool) {
    // 2^10 mod 1000003 and a zero exponent, with both multiplication paths.
    Words d = W("00000000 000f4243", 2), b = W("00000000 00000002", 2), e = W("0000000a", 1),
          zero(1, 0);
    // All four exponentiation entry points share one signature and return 0 on success. 2^10 =
    // 1024 = 0x400, and a zero exponent must give 1.
    for (auto fn : {BigModExp, BigModExpPlain, BigModExpMontgomery, BigModExpIfma}) {
        Words a(2);
        EXPECT_EQ(fn(a.data(), b.data(), e.data(), 1, d.data(), 2, nullptr), 0u);
        EXPECT_EQ(H(a, 2), "0000000000000400");
        RandomPool pool;
        SeedZ(&pool);
        EXPECT_EQ(fn(a.data(), b.data(), e.data(), 1, d.data(), 2, &pool), 0u);
        EXPECT_EQ(H(a, 2), "0000000000000400");
        EXPECT_EQ(fn(a.data(), b.data(), zero.data(), 1, d.data(), 2, nullptr), 0u);
        EXPECT_EQ(H(a, 2), "0000000000000001");
        EXPECT_EQ(fn(a.data(), b.data(), zero.data(), 1, d.data(), 2, &pool), 0u);
        EXPECT_EQ(H(a, 2), "0000000000000001");
    }
}

TEST(BigNumber, ExponentiationDrawsFromThePool) {
    Words d = W("00000000 000f4243", 2), b = W("00000000 00000002", 2), e = W("0000000a", 1);
    // Both pools get the same seed, so the only difference left between them is what the
    // exponentiation drew.
    RandomPool pool, fresh;
    SeedZ(&pool);
    SeedZ(&fresh);
    Words a(2);
    ASSERT_EQ(BigModExp(a.data(), b.data(), e.data(), 1, d.data(), 2, &pool), 0u);
    // 516 bytes drawn: the pool stands where one that gave 516 bytes stands.
    std::vector<uint8_t> skip(516);
    RandomPoolGenerate(skip.data(), 516, &fresh);
    // The whole pool structs are compared, not just their next output.
    EXPECT_EQ(memcmp(&pool, &fresh, sizeof pool), 0);
}

TEST(BigNumber, ExponentiationRefusesAnUnseededPool) {
    Words d = W("00000000 000f4243", 2), b = W("00000000 00000002", 2), e = W("0000000a", 1);
    Words a = W("01234567 89abcdef", 2);
    RandomPool pool;
    // Initialised but never seeded: the exponentiation must return RSA_ERR_NEED_RANDOM and leave a
    // with its old value.
    RandomPoolInit(&pool);
    EXPECT_EQ(BigModExp(a.data(), b.data(), e.data(), 1, d.data(), 2, &pool), RSA_ERR_NEED_RANDOM);
    EXPECT_EQ(H(a, 2), "0123456789abcdef");
}

// ---- Differential cases ------------------------------------------------

std::vector<std::string> Fields(const std::string &line) {
    std::istringstream in(line);
    std::vector<std::string> out;
    std::string f;
    while (in >> f)
        out.push_back(f);
    return out;
}

// Decimal field; lengths, counts and carries are written this way in the fixture.
uint32_t U(const std::string &s) {
    return (uint32_t)std::stoul(s);
}

TEST(BigNumber, DifferentialCases) {
    // Each line holds an operation name, its word lengths, its hex operands and the expected
    // results. Empty lines and lines starting with '#' are skipped.
    std::istringstream text(testkeys::ReadFixture("bignum/cases.txt"));
    std::string line;
    int lineNumber = 0, cases = 0;
    while (std::getline(text, line)) {
        lineNumber++;
        if (line.empty() || line[0] == '#')
            continue;
        std::vector<std::string> f = Fields(line);
        const std::string &op = f[0];
        cases++;
        SCOPED_TRACE("cases.txt line " + std::to_string(lineNumber) + ": " + op);
        if (op == "add" || op == "sub") {
            uint32_t n = U(f[1]);
            Words b = W(f[2], n), c = W(f[3], n), a(n);
            // The returned word is the carry out of the add or the borrow out of the subtract,
            // checked against the decimal field f[5].
            uint32_t carry = op == "add" ? BigAdd(a.data(), b.data(), c.data(), n)
                                         : BigSub(a.data(), b.data(), c.data(), n);
            EXPECT_EQ(H(a, n), f[4]);
            EXPECT_EQ(carry, U(f[5]));
            // In place over the first operand too.
            op == "add" ? BigAdd(b.data(), b.data(), c.data(), n)
                        : BigSub(b.data(), b.data(), c.data(), n);
            EXPECT_EQ(H(b, n), f[4]);
        } else if (op == "shl" || op == "shr") {
            uint32_t n = U(f[1]), count = U(f[2]);
            Words b = W(f[3], n), a(n);
            uint32_t out = op == "shl" ? BigShl(a.data(), b.data(), count, n)
                                       : BigShr(a.data(), b.data(), count, n);
            EXPECT_EQ(H(a, n), f[4]);
            // Unlike the carry, the word shifted out is given in hex.
            EXPECT_EQ(out, (uint32_t)std::stoul(f[5], nullptr, 16));
        } else if (op == "cmp") {
            uint32_t n = U(f[1]);
            // The expected result is a signed integer field, so the sign BigCmp returns is what is
            // tested.
            EXPECT_EQ(BigCmp(W(f[2], n).data(), W(f[3], n).data(), n), std::stoi(f[4]));
        } else if (op == "len") {
            uint32_t n = U(f[1]);
            EXPECT_EQ(BigLength(W(f[2], n).data(), n), U(f[3]));
        } else if (op == "mul") {
            uint32_t n = U(f[1]);
            Words b = W(f[2], n), c = W(f[3], n), a(2 * n);
            BigMul(a.data(), b.data(), c.data(), n);
            EXPECT_EQ(H(a, 2 * n), f[4]);
        } else if (op == "div") {
            uint32_t cLen = U(f[1]), dLen = U(f[2]);
            Words c = W(f[3], cLen), d = W(f[4], dLen), q(cLen), r(dLen);
            BigDiv(q.data(), r.data(), c.data(), cLen, d.data(), dLen);
            EXPECT_EQ(H(q, cLen), f[5]);
            EXPECT_EQ(H(r, dLen), f[6]);
        } else if (op == "mod") {
            uint32_t bLen = U(f[1]), cLen = U(f[2]);
            Words b = W(f[3], bLen), c = W(f[4], cLen), a(cLen);
            BigMod(a.data(), b.data(), bLen, c.data(), cLen);
            EXPECT_EQ(H(a, cLen), f[5]);
        } else if (op == "modmul") {
            uint32_t n = U(f[1]);
            Words b = W(f[2], n), c = W(f[3], n), d = W(f[4], n), a(n);
            BigModMul(a.data(), b.data(), c.data(), d.data(), n);
            EXPECT_EQ(H(a, n), f[5]);
        } else if (op == "modinv") {
            uint32_t n = U(f[1]);
            Words b = W(f[2], n), c = W(f[3], n), a(n);
            BigModInv(a.data(), b.data(), c.data(), n);
            EXPECT_EQ(H(a, n), f[4]);
        } else if (op == "modexp" || op == "modexp-pool") {
            uint32_t dLen = U(f[1]), eLen = U(f[2]);
            Words b = W(f[3], dLen), e = W(f[4], eLen), d = W(f[5], dLen);
            RandomPool pool;
            SeedZ(&pool);
            // Only "modexp-pool" lines pass a pool, so the same fixture covers the blinded and
            // unblinded paths.
            RandomPool *with = op == "modexp-pool" ? &pool : nullptr;
            for (auto fn : {BigModExp, BigModExpPlain, BigModExpMontgomery, BigModExpIfma}) {
                Words a(dLen);
                // Reseeding before each function gives all four the same pool state.
                SeedZ(&pool);
                EXPECT_EQ(fn(a.data(), b.data(), e.data(), eLen, d.data(), dLen, with), 0u);
                EXPECT_EQ(H(a, dLen), f[6]);
            }
        } else {
            ADD_FAILURE() << "unknown operation " << op;
        }
    }
    // Requiring over 250 cases makes a short or wrongly read fixture fail instead of passing on a
    // few lines.
    EXPECT_GT(cases, 250);
}

// ---- Identity sweep ----------------------------------------------------

Words RandomWords(std::mt19937 &rng, uint32_t n) {
    // Each word is 0, all ones or 1 with chance 1/16 apiece, else random, so edge words come up
    // often. Only the first n of BIG_PRODUCT_WORDS + 1 words are filled; the rest stay zero as
    // room.
    Words w(BIG_PRODUCT_WORDS + 1, 0);
    for (uint32_t i = 0; i < n; i++) {
        uint32_t pick = rng() % 16;
        w[i] = pick == 0 ? 0 : pick == 1 ? 0xFFFFFFFFu : pick == 2 ? 1 : (uint32_t)rng();
    }
    return w;
}

// The two primes of the 2048-bit test key; none where it cannot be read.
std::vector<Words> TestKeyPrimes() {
    RsaPrivateKey key;
    std::vector<Words> primes;
    // On a load failure the test is marked failed and the vector comes back empty; callers assert
    // it holds two entries.
    if (!testkeys::LoadPrivateKey("test2048.key", &key)) {
        ADD_FAILURE() << "test2048.key";
        return primes;
    }
    for (const uint8_t *field : {key.prime1, key.prime2}) {
        Words d(BIG_PRODUCT_WORDS + 1, 0);
        // Each prime field of RSA_PRIME_BYTES bytes is decoded into BIG_WORDS words of a zero
        // buffer that has room beyond them.
        BigDecode(d.data(), BIG_WORDS, field, RSA_PRIME_BYTES);
        primes.push_back(d);
    }
    return primes;
}

TEST(BigNumber, DivisionIdentitySweep) {
    std::mt19937 rng(4111);
    for (int round = 0; round < 6000; round++) {
        // Divisors of 1 to 40 words and dividends of 1 to 80, so both shorter and longer dividends
        // occur.
        uint32_t dLen = 1 + rng() % 40, cLen = 1 + rng() % 80;
        Words c = RandomWords(rng, cLen), d = RandomWords(rng, dLen);
        // A quarter of the divisors get a top word of 0x80000000 (no normalising shift) or
        // 0xFFFFFFFF.
        if (rng() % 4 == 0)
            d[dLen - 1] = rng() % 2 ? 0xFFFFFFFFu : 0x80000000u;
        // A dividend whose top word equals the divisor's is the case where the quotient digit
        // estimate is most likely too high.
        if (rng() % 4 == 0 && cLen >= dLen)
            c[cLen - 1] = d[dLen - 1];
        // A zero divisor is made 1, since division by zero writes nothing.
        if (BigLength(d.data(), dLen) == 0)
            d[0] = 1;
        Words q(cLen + 1, 0), r(dLen + 1, 0);
        BigDiv(q.data(), r.data(), c.data(), cLen, d.data(), dLen);
        // Each remainder must be below the divisor, and q * d + r must rebuild c exactly.
        ASSERT_LT(BigCmp(r.data(), d.data(), dLen), 0) << "round " << round;
        // q * d + r, with q and d zero-extended to one length.
        uint32_t n = std::max(cLen, dLen);
        // With q and d padded to n words, their product fits in 2n words, and adding r cannot
        // carry out because the sum equals c.
        Words qq(n, 0), dd(n, 0), product(2 * n, 0), rr(2 * n, 0), sum(2 * n, 0), cc(2 * n, 0);
        std::copy(q.begin(), q.begin() + cLen, qq.begin());
        std::copy(d.begin(), d.begin() + dLen, dd.begin());
        std::copy(r.begin(), r.begin() + dLen, rr.begin());
        std::copy(c.begin(), c.begin() + cLen, cc.begin());
        BigMul(product.data(), qq.data(), dd.data(), n);
        BigAdd(sum.data(), product.data(), rr.data(), 2 * n);
        ASSERT_EQ(H(sum, 2 * n), H(cc, 2 * n)) << "round " << round;
    }
}

// Euclid's algorithm: repeatedly replaces (x, y) with (y, x mod y) and returns 1 only when the
// last nonzero value is exactly 1.
uint32_t Gcd1(const Words &b, const Words &c, uint32_t n) {
    // gcd through BigMod, for the coprimality of the inverse sweep.
    Words x(b.begin(), b.begin() + n), y(c.begin(), c.begin() + n), t(n);
    while (BigLength(y.data(), n) != 0) {
        BigMod(t.data(), x.data(), n, y.data(), n);
        x = y;
        y = t;
    }
    return BigLength(x.data(), n) == 1 && x[0] == 1;
}

TEST(BigNumber, InverseIdentitySweep) {
    std::mt19937 rng(4112);
    int checked = 0;
    for (int round = 0; round < 2500; round++) {
        uint32_t n = 1 + rng() % 24;
        Words c = RandomWords(rng, n), b = RandomWords(rng, n);
        // The modulus is made odd and given a nonzero top word, so it is exactly n words long.
        c[0] |= 1;
        if (c[n - 1] == 0)
            c[n - 1] = 1;
        // b is reduced below c before the inverse is taken.
        BigMod(b.data(), b.data(), n, c.data(), n);
        // An odd one-word c below 3 is 1, where no inverse is checked.
        if (BigLength(c.data(), n) == 1 && c[0] < 3)
            continue;
        // Pairs that are not coprime have no inverse and are skipped here.
        if (!Gcd1(b, c, n))
            continue;
        Words inv(n), one(n);
        BigModInv(inv.data(), b.data(), c.data(), n);
        // The inverse must be fully reduced and give b * inv mod c = 1.
        ASSERT_LT(BigCmp(inv.data(), c.data(), n), 0);
        BigModMul(one.data(), b.data(), inv.data(), c.data(), n);
        ASSERT_EQ(BigLength(one.data(), n), 1u) << "round " << round;
        ASSERT_EQ(one[0], 1u) << "round " << round;
        checked++;
    }
    // More than 1000 of the 2500 rounds must reach the check, so the skips cannot hollow out the
    // sweep.
    EXPECT_GT(checked, 1000);
}

// The batched binary inverse against the division one, for odd moduli of
// every length up to the library's, with b at the edges (0, 1, c - 1) and
// random, coprime or not (then both must answer alike too).
TEST(BigNumber, OddInverseMatchesDivisionInverseSweep) {
    std::mt19937 rng(4116);
    int inverted = 0;
    for (int round = 0; round < 1200; round++) {
        // The first 600 rounds cycle through lengths 1 to 40; the rest pick lengths up to
        // BIG_WORDS.
        uint32_t n = round < 600 ? 1 + round % 40 : 1 + rng() % BIG_WORDS;
        Words c = RandomWords(rng, n), b = RandomWords(rng, n);
        c[0] |= 1;
        // A quarter of the moduli get the top bit set; otherwise a zero top word becomes 1 to 5, a
        // top word of only a few bits.
        if (round % 4 == 0)
            c[n - 1] |= 0x80000000u;
        else if (c[n - 1] == 0)
            c[n - 1] = 1 + rng() % 5;
        BigMod(b.data(), b.data(), n, c.data(), n);
        // Rounds ending in 0 to 3 force b to 0, 1, c - 1 and 3. The fresh buffers keep the same
        // room as RandomWords gives.
        switch (round % 10) {
        case 0:
            b = Words(BIG_PRODUCT_WORDS + 1, 0);
            break;
        case 1:
            b = Words(BIG_PRODUCT_WORDS + 1, 0);
            b[0] = 1;
            break;
        case 2:
            b = c;
            // c is odd, so subtracting 1 from its low word cannot borrow.
            b[0] -= 1;
            break;
        case 3:
            b = Words(BIG_PRODUCT_WORDS + 1, 0);
            b[0] = 3;
            break;
        default:
            break;
        }
        // Reducing again matters for small c; for example with c = 1, b = 3 becomes 0.
        BigMod(b.data(), b.data(), n, c.data(), n);
        // fast has one extra word set to 0xA5A5A5A5, which must survive: BigModInvOdd writes only
        // n words.
        Words fast(n + 1, 0xA5A5A5A5), slow(n, 0);
        BigModInvOdd(fast.data(), b.data(), c.data(), n);
        BigModInv(slow.data(), b.data(), c.data(), n);
        ASSERT_EQ(H(fast, n), H(slow, n)) << "round " << round << ", " << n << " words";
        ASSERT_EQ(fast[n], 0xA5A5A5A5u) << "round " << round;
        // Counts the coprime rounds; non-coprime ones still had to match BigModInv word for word.
        inverted += Gcd1(b, c, n) != 0;
    }
    EXPECT_GT(inverted, 900);
}

TEST(BigNumber, MontgomeryMatchesPlainSweep) {
    std::mt19937 rng(4113);
    for (int round = 0; round < 1500; round++) {
        uint32_t dLen = 2 + rng() % 17, eLen = 1 + rng() % 2;
        // Moduli are 2 to 18 words and exponents 1 or 2 words, so the window path for long
        // exponents is not taken here.
        Words d = RandomWords(rng, dLen), b = RandomWords(rng, dLen), e = RandomWords(rng, eLen);
        // Montgomery needs an odd modulus; the top word is made nonzero so the length is exact.
        d[0] |= 1;
        if (d[dLen - 1] == 0)
            d[dLen - 1] = 1 + rng() % 7;
        Words plain(dLen), mont(dLen);
        BigModExpPlain(plain.data(), b.data(), e.data(), eLen, d.data(), dLen, nullptr);
        BigModExpMontgomery(mont.data(), b.data(), e.data(), eLen, d.data(), dLen, nullptr);
        ASSERT_EQ(H(mont, dLen), H(plain, dLen)) << "round " << round;
    }
}

// Exponents longer than two words go through the windows of five bits;
// moduli of 32 and 64 words through the unrolled Montgomery products. Each
// result is checked against a bit-by-bit exponentiation written here, on
// BigModMul: for odd moduli (Montgomery) and even ones (plain) without a
// pool, and with a pool for prime moduli, which blinding needs.
Words ModExpBitByBit(const Words &b, const Words &e, uint32_t eLen, const Words &d, uint32_t n) {
    Words a(n, 0), base(n);
    a[0] = 1;
    BigMod(base.data(), b.data(), n, d.data(), n);
    // Reducing 1 as well makes a modulus of 1 give 0 rather than 1.
    BigMod(a.data(), a.data(), n, d.data(), n);
    // Every one of the 32 * eLen bits is processed from the top down, leading zeros included,
    // since squaring 1 changes nothing: square, then multiply by the base when the bit is set.
    for (uint32_t i = 32 * eLen; i-- > 0;) {
        BigModMul(a.data(), a.data(), a.data(), d.data(), n);
        if ((e[i / 32] >> (i % 32)) & 1)
            BigModMul(a.data(), a.data(), base.data(), d.data(), n);
    }
    return a;
}

void CheckAgainstBitByBit(const Words &b, const Words &e, uint32_t eLen, const Words &d,
                          uint32_t dLen, bool pooled, int round) {
    Words expected = ModExpBitByBit(b, e, eLen, d, dLen);
    // Each implementation gets its own freshly seeded pool, so the pooled runs do not depend on
    // one another.
    for (auto fn : {BigModExp, BigModExpPlain, BigModExpMontgomery, BigModExpIfma}) {
        RandomPool pool;
        SeedZ(&pool);
        Words a(dLen);
        ASSERT_EQ(fn(a.data(), b.data(), e.data(), eLen, d.data(), dLen, pooled ? &pool : nullptr),
                  0u);
        ASSERT_EQ(H(a, dLen), H(expected, dLen))
            << "round " << round << ", " << dLen << " words, exponent " << eLen << " words";
    }
}

TEST(BigNumber, LongExponentsMatchBitByBitSweep) {
    std::mt19937 rng(4114);
    const uint32_t sizes[] = {2, 3, 5, 9, 16, 17, 32, 64};
    for (int round = 0; round < 120; round++) {
        uint32_t dLen = sizes[round % 8];
        // Moduli of 32 words or more get 3 to 5 exponent words to keep run time down; smaller ones
        // get 1 to 9.
        uint32_t eLen = dLen >= 32 ? 3 + rng() % 3 : 1 + rng() % 9;
        // Rounds 6, 46 and 86 all fall on a 32-word modulus.
        if (round % 40 == 6)
            eLen = 32; // a 1024-bit exponent, as the primes of a 2048-bit key have
        Words d = RandomWords(rng, dLen), b = RandomWords(rng, dLen), e = RandomWords(rng, eLen);
        // The top word gets a set bit within its top eight, so the modulus is exactly dLen words
        // long.
        d[dLen - 1] |= 0x80000000u >> (rng() % 8);
        if (round % 5 == 0)
            d[0] &= ~1u; // even: the plain ring only
        else
            d[0] |= 1;
        if (round % 3 == 0)
            e[eLen - 1] = 1 + rng() % 3; // lengths that leave a short top window
        CheckAgainstBitByBit(b, e, eLen, d, dLen, false, round);
    }
    // Primes 2^p - 1 and the two primes of the 2048-bit test key.
    std::vector<Words> primes;
    for (uint32_t p : {61u, 89u, 127u, 521u, 607u, 1279u}) {
        Words d(BIG_PRODUCT_WORDS + 1, 0);
        // Setting the p low bits gives 2^p - 1; for p = 61 that is two words.
        for (uint32_t i = 0; i < p; i++)
            d[i / 32] |= 1u << (i % 32);
        primes.push_back(d);
    }
    std::vector<Words> keyPrimes = TestKeyPrimes();
    ASSERT_EQ(keyPrimes.size(), 2u);
    primes.insert(primes.end(), keyPrimes.begin(), keyPrimes.end());
    for (int round = 0; round < 32; round++) {
        const Words &d = primes[round % primes.size()];
        uint32_t dLen = BigLength(d.data(), BIG_WORDS);
        // Every fourth round uses a one-word exponent; the others use up to dLen words, or up to 8
        // for short primes.
        uint32_t eLen = round % 4 == 0 ? 1 : 1 + rng() % (dLen < 8 ? 8 : dLen);
        Words b = RandomWords(rng, dLen), e = RandomWords(rng, eLen);
        // A zero exponent is made 3, so the blinded path sees a real exponentiation.
        if (BigLength(e.data(), eLen) == 0)
            e[0] = 3;
        CheckAgainstBitByBit(b, e, eLen, d, dLen, true, round);
    }
}

// The IFMA products against the portable Montgomery ones on the same
// inputs: moduli of every length they take, with top words from a few bits
// to full; bases at the edges (0, 1, d - 1, d itself, all ones) and random;
// exponents empty, short, of one word and as long as the modulus. With a
// pool on primes only (the blinding needs inverses).
TEST(BigNumber, IfmaMatchesPortableSweep) {
    // The test is skipped, not failed, on machines without the instructions.
    if (!BigModExpIfmaAvailable())
        GTEST_SKIP() << "no AVX-512 IFMA here";
    std::mt19937 rng(4115);
    auto check = [](const Words &b, const Words &e, uint32_t eLen, const Words &d, uint32_t dLen,
                    bool pooled, const std::string &what) {
        RandomPool pool1, pool2;
        SeedZ(&pool1);
        SeedZ(&pool2);
        // Different fill patterns on each side, plus a canary in the word past dLen, catch words
        // left unwritten or written beyond the result.
        Words ifma(dLen + 1, 0xA5A5A5A5), portable(dLen + 1, 0x5A5A5A5A);
        ASSERT_EQ(BigModExpIfma(ifma.data(), b.data(), e.data(), eLen, d.data(), dLen,
                                pooled ? &pool1 : nullptr),
                  0u);
        ASSERT_EQ(BigModExpMontgomery(portable.data(), b.data(), e.data(), eLen, d.data(), dLen,
                                      pooled ? &pool2 : nullptr),
                  0u);
        ASSERT_EQ(H(ifma, dLen), H(portable, dLen)) << what;
        EXPECT_EQ(ifma[dLen], 0xA5A5A5A5u) << what << ": a word past the result was written";
        // Both drew the same bytes: the pools stand alike.
        uint8_t next1[16], next2[16];
        ASSERT_EQ(RandomPoolGenerate(next1, 16, &pool1), 0u);
        ASSERT_EQ(RandomPoolGenerate(next2, 16, &pool2), 0u);
        EXPECT_EQ(testkeys::ToHex(next1, 16), testkeys::ToHex(next2, 16)) << what;
    };
    // Lengths 17 to 32 words, twelve rounds each.
    for (uint32_t dLen = 17; dLen <= 32; dLen++) {
        for (int round = 0; round < 12; round++) {
            Words d = RandomWords(rng, dLen);
            d[0] |= 1;
            // Every third round gives a top word of 1 to 15, only a few bits; the others set the
            // top bit.
            d[dLen - 1] = round % 3 == 0 ? 1 + rng() % 15 : (d[dLen - 1] | 0x80000000u);
            Words b = RandomWords(rng, dLen);
            switch (round % 6) {
            case 0:
                b = Words(BIG_PRODUCT_WORDS + 1, 0);
                break;
            case 1:
                b = Words(BIG_PRODUCT_WORDS + 1, 0);
                b[0] = 1;
                break;
            case 2:
                b = d;
                b[0] -= 1; // d - 1: d is odd
                break;
            case 3:
                b = d;
                break;
            case 4:
                for (uint32_t i = 0; i < dLen; i++)
                    b[i] = 0xFFFFFFFFu;
                break;
            default:
                break;
            }
            // One word, the modulus length, or something in between.
            uint32_t eLen = round % 4 == 0 ? 1 : round % 4 == 1 ? dLen : 1 + rng() % dLen;
            Words e = RandomWords(rng, eLen);
            // Round 5 has eLen equal to dLen with every exponent word zero; round 8 uses 65537 in
            // one word.
            if (round % 12 == 5)
                e = Words(BIG_PRODUCT_WORDS + 1, 0);
            else if (round % 12 == 8)
                e[0] = 65537, eLen = 1;
            check(b, e, eLen, d, dLen, false,
                  std::to_string(dLen) + " words, round " + std::to_string(round));
        }
    }
    // Primes: 2^607 - 1 (19 words) and the primes of the 2048-bit test key,
    // blinded and not.
    std::vector<Words> primes;
    Words mersenne(BIG_PRODUCT_WORDS + 1, 0);
    for (uint32_t i = 0; i < 607; i++)
        mersenne[i / 32] |= 1u << (i % 32);
    primes.push_back(mersenne);
    std::vector<Words> keyPrimes = TestKeyPrimes();
    ASSERT_EQ(keyPrimes.size(), 2u);
    primes.insert(primes.end(), keyPrimes.begin(), keyPrimes.end());
    for (int round = 0; round < 24; round++) {
        const Words &d = primes[round % primes.size()];
        uint32_t dLen = BigLength(d.data(), BIG_WORDS);
        Words b = RandomWords(rng, dLen);
        // The first three rounds use d - 1 as the base, one round for each prime.
        if (round < 3) {
            b = d;
            b[0] -= 1;
        }
        uint32_t eLen = dLen;
        Words e = RandomWords(rng, eLen);
        // Odd rounds are blinded, even ones not, so each prime is run both ways.
        check(b, e, eLen, d, dLen, round % 2 == 1,
              "prime " + std::to_string(round % primes.size()) + ", round " +
                  std::to_string(round));
    }
}

// The public exponentiation keeps the set-up of the last modulus per
// thread. Moduli that share a length and differ in one word, other
// lengths, and even and zero moduli (not kept) come one after the other, so
// that a set-up kept for one would give a wrong result for the next; every
// result is checked against the plain ring's.
TEST(BigNumber, PublicExponentiationAcrossModuli) {
    std::mt19937 rng(4115);
    std::vector<std::pair<Words, uint32_t>> moduli;
    // Lengths chosen to cover 64, 32, 17, 3, 2 and 129 words; the top bit is set so each length is
    // exact.
    for (uint32_t dLen : {64u, 32u, 17u, 3u, 2u, 129u}) {
        Words d = RandomWords(rng, dLen);
        d[0] |= 1;
        d[dLen - 1] |= 0x80000000u;
        moduli.push_back({d, dLen});
    }
    // The two variants of the 64-word modulus differ from it only in the lowest word or the top
    // word, so a kept set-up checked on just one end would be caught.
    Words low = moduli[0].first, high = moduli[0].first;
    low[0] ^= 2; // still odd
    high[63] ^= 1;
    moduli.push_back({low, 64});
    moduli.push_back({high, 64});
    // The even modulus comes from the 32-word one with its low bit cleared, and the zero modulus
    // also has 32 words.
    Words even = moduli[1].first;
    even[0] &= ~1u;
    moduli.push_back({even, 32});
    moduli.push_back({Words(BIG_PRODUCT_WORDS + 1, 0), 32});
    // Each modulus twice in a row (kept, then taken), then the others.
    std::vector<size_t> order;
    for (size_t i = 0; i < moduli.size(); i++)
        order.insert(order.end(), {i, i, (i + 3) % moduli.size(), i});
    Words e = W("00010001", 1);
    for (size_t step = 0; step < order.size(); step++) {
        const Words &d = moduli[order[step]].first;
        uint32_t dLen = moduli[order[step]].second;
        Words b = RandomWords(rng, dLen);
        // The base is reduced except under the zero modulus, where BigMod is not called.
        if (BigLength(d.data(), dLen) != 0)
            BigMod(b.data(), b.data(), dLen, d.data(), dLen);
        // A long exponent now and then: the windows of five bits too.
        Words exponent = step % 5 == 4 ? RandomWords(rng, 3) : e;
        uint32_t eLen = step % 5 == 4 ? 3 : 1;
        Words expected(dLen), got(dLen);
        BigModExpPlain(expected.data(), b.data(), exponent.data(), eLen, d.data(), dLen, nullptr);
        // Under a zero modulus the public call is expected to give all zeros.
        if (BigLength(d.data(), dLen) == 0)
            BigZero(expected.data(), dLen);
        ASSERT_EQ(BigModExpPublic(got.data(), b.data(), exponent.data(), eLen, d.data(), dLen), 0u);
        ASSERT_EQ(H(got, dLen), H(expected, dLen))
            << "step " << step << ", modulus " << order[step] << " of " << dLen << " words";
    }
}

// Threads keep their own set-ups: two threads, each with its own modulus
// of the same length, run side by side many times over.
TEST(BigNumber, PublicExponentiationKeptPerThread) {
    std::mt19937 rng(4116);
    // Each thread writes only its own Work, and ok stays false after the first mismatch.
    struct Work {
        Words d, b, expected;
        bool ok = true;
    } work[2];
    Words e = W("00010001", 1);
    for (Work &w : work) {
        w.d = RandomWords(rng, 32);
        w.d[0] |= 1;
        w.d[31] |= 0x80000000u;
        w.b = RandomWords(rng, 32);
        BigMod(w.b.data(), w.b.data(), 32, w.d.data(), 32);
        w.expected = Words(32);
        // Expected values are computed on the plain ring before the threads start, so the threads
        // only read shared data.
        BigModExpPlain(w.expected.data(), w.b.data(), e.data(), 1, w.d.data(), 32, nullptr);
    }
    std::vector<std::thread> threads;
    for (Work &w : work) {
        threads.emplace_back([&w, &e] {
            for (int i = 0; i < 2000; i++) {
                Words got(32);
                BigModExpPublic(got.data(), w.b.data(), e.data(), 1, w.d.data(), 32);
                w.ok = w.ok && H(got, 32) == H(w.expected, 32);
            }
        });
    }
    // Joining before the checks makes each thread's ok visible here.
    for (std::thread &t : threads)
        t.join();
    EXPECT_TRUE(work[0].ok);
    EXPECT_TRUE(work[1].ok);
}

} // namespace
