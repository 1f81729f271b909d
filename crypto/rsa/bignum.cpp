// Multi-precision natural numbers in fixed arrays of 32-bit words. Every
// number lives in the caller's frame; locals that held key material are
// wiped before returning.
#include <cstring>

#include "crypto/rsa/bignum_ifma.h"
#include "crypto/rsa/cpufeatures.h"
#include "crypto/rsa/internal.h"
#include "crypto/rsa/rsa.h"
#include "platform/win32.h"

#if defined(__clang__)
// Clang takes the unroll hints below as orders and warns where a bound is
// known only at run time; they are hints.
#pragma clang diagnostic ignored "-Wpass-failed"
#endif

namespace {

// hi:lo = a b, for targets without a 128-bit type (i686): the product is
// built from 32-bit halves. The others multiply in that type where they
// need it (Mac).
#if !defined(__SIZEOF_INT128__) || defined(ZR_BIGNUM_NO_INT128)
inline uint64_t MulWide(uint64_t a, uint64_t b, uint64_t &hi) {
    uint64_t a0 = (uint32_t)a, a1 = a >> 32, b0 = (uint32_t)b, b1 = b >> 32;
    uint64_t p00 = a0 * b0, p01 = a0 * b1, p10 = a1 * b0, p11 = a1 * b1;
    // The middle column: cannot overflow 64 bits (three 32-bit terms).
    uint64_t mid = (p00 >> 32) + (uint32_t)p01 + (uint32_t)p10;
    hi = p11 + (p01 >> 32) + (p10 >> 32) + (mid >> 32);
    return (mid << 32) | (uint32_t)p00;
}
#endif

// Room for the shifted dividend: a product and the word shifted out of it.
const uint32_t kShiftedWords = BIG_PRODUCT_WORDS + 1;
// Montgomery numbers: 64-bit limbs, the top one of an odd word count half
// empty.
const uint32_t kLimbs = (BIG_WORDS + 1) / 2;
// Room for 2^(80 L), L limbs: the power of two the set-up of a Montgomery
// ring divides.
const uint32_t kPowerWords = 80 * kLimbs / 32 + 1;

void Copy(uint32_t *a, const uint32_t *b, uint32_t n) {
    if (a != b && n != 0)
        memmove(a, b, n * sizeof(uint32_t));
}

} // namespace

void BigDecode(uint32_t *a, uint32_t n, const uint8_t *bytes, uint64_t length) {
    uint64_t j = length;
    uint32_t i = 0;
    // Whole words first, four bytes at a time; the bytes left over, fewer
    // than four, make the word above them.
    for (; i < n && j >= 4; i++, j -= 4)
        a[i] = (uint32_t)bytes[j - 4] << 24 | (uint32_t)bytes[j - 3] << 16 |
               (uint32_t)bytes[j - 2] << 8 | bytes[j - 1];
    for (; i < n; i++) {
        uint32_t w = 0;
        for (uint32_t s = 0; s < 32 && j > 0; s += 8)
            w |= (uint32_t)bytes[--j] << s;
        a[i] = w;
    }
}

void BigEncode(uint8_t *bytes, uint64_t length, const uint32_t *a, uint32_t n) {
    uint64_t j = length;
    for (uint32_t i = 0; i < n && j > 0; i++) {
        uint32_t w = a[i];
        for (uint32_t s = 0; s < 32 && j > 0; s += 8)
            bytes[--j] = (uint8_t)(w >> s);
    }
    while (j > 0)
        bytes[--j] = 0;
}

void BigZero(uint32_t *a, uint32_t n) {
    for (uint32_t i = 0; i < n; i++)
        a[i] = 0;
}

uint32_t BigAdd(uint32_t *a, const uint32_t *b, const uint32_t *c, uint32_t n) {
    uint64_t carry = 0;
    for (uint32_t i = 0; i < n; i++) {
        uint64_t sum = (uint64_t)b[i] + c[i] + carry;
        a[i] = (uint32_t)sum;
        carry = sum >> 32;
    }
    return (uint32_t)carry;
}

uint32_t BigSub(uint32_t *a, const uint32_t *b, const uint32_t *c, uint32_t n) {
    uint64_t borrow = 0;
    for (uint32_t i = 0; i < n; i++) {
        uint64_t diff = (uint64_t)b[i] - c[i] - borrow;
        a[i] = (uint32_t)diff;
        borrow = (diff >> 32) & 1;
    }
    return (uint32_t)borrow;
}

uint32_t BigShl(uint32_t *a, const uint32_t *b, uint32_t count, uint32_t n) {
    if (count >= 32)
        return 0;
    if (count == 0) { // a shift by 32 - 0 would be undefined
        Copy(a, b, n);
        return 0;
    }
    uint32_t carry = 0;
    for (uint32_t i = 0; i < n; i++) {
        uint32_t w = b[i];
        a[i] = (w << count) | carry;
        carry = w >> (32 - count);
    }
    return carry;
}

uint32_t BigShr(uint32_t *a, const uint32_t *b, uint32_t count, uint32_t n) {
    if (count >= 32)
        return 0;
    if (count == 0) {
        Copy(a, b, n);
        return 0;
    }
    uint32_t carry = 0;
    for (uint32_t i = n; i-- > 0;) {
        uint32_t w = b[i];
        a[i] = (w >> count) | carry;
        carry = w << (32 - count);
    }
    return carry;
}

int BigCmp(const uint32_t *a, const uint32_t *b, uint32_t n) {
    for (uint32_t i = n; i-- > 0;) {
        if (a[i] > b[i])
            return 1;
        if (a[i] < b[i])
            return -1;
    }
    return 0;
}

uint32_t BigLength(const uint32_t *a, uint32_t n) {
    while (n > 0 && a[n - 1] == 0)
        n--;
    return n;
}

void BigMul(uint32_t *a, const uint32_t *b, const uint32_t *c, uint32_t n) {
    uint32_t t[BIG_PRODUCT_WORDS];
    BigZero(t, 2 * n);
    uint32_t bLen = BigLength(b, n), cLen = BigLength(c, n);
    for (uint32_t i = 0; i < bLen; i++) {
        uint64_t bi = b[i];
        if (bi == 0)
            continue;
        uint64_t carry = 0;
        for (uint32_t j = 0; j < cLen; j++) {
            uint64_t p = bi * c[j] + t[i + j] + carry;
            t[i + j] = (uint32_t)p;
            carry = p >> 32;
        }
        t[i + cLen] += (uint32_t)carry;
    }
    Copy(a, t, 2 * n);
    SecureZeroMemory(t, 2 * n * sizeof(uint32_t));
}

void BigDiv(uint32_t *quotient, uint32_t *remainder, const uint32_t *c, uint32_t cLen,
            const uint32_t *d, uint32_t dLen) {
    uint32_t ddLen = BigLength(d, dLen);
    if (ddLen == 0)
        return;
    uint32_t cc[kShiftedWords], dd[BIG_WORDS];
    // Normalise so that the divisor's top bit is set; the quotient may be c
    // itself, so c is copied out before the quotient is cleared.
    uint32_t shift = (uint32_t)__builtin_clz(d[ddLen - 1]);
    BigZero(cc, ddLen);
    cc[cLen] = BigShl(cc, c, shift, cLen);
    BigShl(dd, d, shift, ddLen);
    uint64_t top = dd[ddLen - 1];
    BigZero(quotient, cLen);
    for (uint32_t i = cLen - ddLen + 1; cLen >= ddLen && i-- > 0;) {
        // Estimate from the top two words, clamped to a word, then refined
        // with the divisor's second word: at most one too high afterwards.
        uint64_t num = ((uint64_t)cc[i + ddLen] << 32) | cc[i + ddLen - 1];
        uint64_t q = num / top, rest = num % top;
        if (q > 0xFFFFFFFFu) {
            q = 0xFFFFFFFFu;
            rest = num - q * top;
        }
        if (ddLen >= 2) {
            while (rest <= 0xFFFFFFFFu && q * dd[ddLen - 2] > ((rest << 32) | cc[i + ddLen - 2])) {
                q--;
                rest += top;
            }
        }
        uint64_t carry = 0, borrow = 0;
        for (uint32_t j = 0; j < ddLen; j++) {
            uint64_t p = q * dd[j] + carry;
            carry = p >> 32;
            uint64_t diff = (uint64_t)cc[i + j] - (uint32_t)p - borrow;
            cc[i + j] = (uint32_t)diff;
            borrow = (diff >> 32) & 1;
        }
        uint64_t diff = (uint64_t)cc[i + ddLen] - carry - borrow;
        cc[i + ddLen] = (uint32_t)diff;
        if (diff >> 63) {
            q--;
            uint64_t sum = 0;
            for (uint32_t j = 0; j < ddLen; j++) {
                sum += (uint64_t)cc[i + j] + dd[j];
                cc[i + j] = (uint32_t)sum;
                sum >>= 32;
            }
            cc[i + ddLen] += (uint32_t)sum;
        }
        quotient[i] = (uint32_t)q;
    }
    BigZero(remainder, dLen);
    BigShr(remainder, cc, shift, ddLen);
    SecureZeroMemory(cc, (cLen + 1 > ddLen ? cLen + 1 : ddLen) * sizeof(uint32_t));
    SecureZeroMemory(dd, ddLen * sizeof(uint32_t));
}

void BigMod(uint32_t *a, const uint32_t *b, uint32_t bLen, const uint32_t *c, uint32_t cLen) {
    // The unwanted quotient stays on this frame, so divisions may run in
    // any number of threads.
    uint32_t scratch[BIG_PRODUCT_WORDS];
    BigDiv(scratch, a, b, bLen, c, cLen);
    SecureZeroMemory(scratch, bLen * sizeof(uint32_t));
}

void BigModMul(uint32_t *a, const uint32_t *b, const uint32_t *c, const uint32_t *d, uint32_t n) {
    uint32_t t[BIG_PRODUCT_WORDS];
    BigMul(t, b, c, n);
    BigMod(a, t, 2 * n, d, n);
    SecureZeroMemory(t, 2 * n * sizeof(uint32_t));
}

void BigModInv(uint32_t *a, const uint32_t *b, const uint32_t *c, uint32_t n) {
    // Extended Euclid without negative numbers: the sign of the coefficient
    // alternates, so it is kept apart.
    struct {
        uint32_t coef[BIG_WORDS], nextCoef[BIG_WORDS], rem[BIG_WORDS], nextRem[BIG_WORDS];
        uint32_t q[BIG_WORDS], r[BIG_WORDS], t[BIG_PRODUCT_WORDS];
    } s;
    BigZero(s.coef, n);
    BigZero(s.nextCoef, n);
    if (n > 0)
        s.coef[0] = 1;
    Copy(s.rem, b, n);
    Copy(s.nextRem, c, n);
    bool positive = true;
    // The remainders shrink: each division runs over their current lengths.
    uint32_t remLen = BigLength(s.rem, n), nextLen = BigLength(s.nextRem, n);
    while (nextLen != 0) {
        BigZero(s.q, n);
        BigZero(s.r, n);
        BigDiv(s.q, s.r, s.rem, remLen, s.nextRem, nextLen);
        // The coefficients stay below c: the low n words of the product hold
        // all of it.
        BigMul(s.t, s.q, s.nextCoef, n);
        BigAdd(s.t, s.t, s.coef, n);
        Copy(s.coef, s.nextCoef, n);
        Copy(s.nextCoef, s.t, n);
        Copy(s.rem, s.nextRem, nextLen);
        remLen = nextLen;
        Copy(s.nextRem, s.r, nextLen);
        nextLen = BigLength(s.r, nextLen);
        positive = !positive;
    }
    if (positive)
        Copy(a, s.coef, n);
    else
        BigSub(a, c, s.coef, n);
    SecureZeroMemory(&s, sizeof s);
}

#if defined(__SIZEOF_INT128__) && !defined(ZR_BIGNUM_NO_INT128)
namespace {

// Limbs of 64 bits for the inverse below: a number of BIG_WORDS words and
// one more for the sums before they are halved.
const uint32_t kInvLimbs = (BIG_WORDS + 1) / 2 + 1;

// The numbers of the inverse and the scratch of its rounds, wiped once by
// their owner.
struct InverseState {
    uint64_t x[kInvLimbs], m[kInvLimbs], u[kInvLimbs], v[kInvLimbs], c[kInvLimbs];
    uint64_t uu[kInvLimbs], vv[kInvLimbs], nu[kInvLimbs], t1[kInvLimbs + 1], t2[kInvLimbs + 1];
};

// Bits of a, looking at every limb.
template <uint32_t FixedL> uint32_t BitLength64(const uint64_t *a, uint32_t limbs) {
    const uint32_t L = FixedL != 0 ? FixedL : limbs;
    uint32_t length = 0;
    for (uint32_t i = 0; i < L; i++) {
        uint32_t here = 64 * i + 64 - (uint32_t)__builtin_clzll(a[i] | 1);
        uint32_t take = 0u - (uint32_t)(a[i] != 0);
        length = (here & take) | (length & ~take);
    }
    return length;
}

// The 64 bits of a from bit `at` up, reading every limb.
template <uint32_t FixedL> uint64_t BitsAt(const uint64_t *a, uint32_t limbs, uint32_t at) {
    const uint32_t L = FixedL != 0 ? FixedL : limbs;
    uint32_t word = at / 64, shift = at % 64;
    uint64_t low = 0, high = 0;
    for (uint32_t i = 0; i < L; i++) {
        uint64_t isLow = 0 - (uint64_t)(i == word), isHigh = 0 - (uint64_t)(i == word + 1);
        low |= a[i] & isLow;
        high |= a[i] & isHigh;
    }
    // high << 64 - shift, without the undefined shift by 64.
    return (low >> shift) | ((high << 1) << (63 - shift));
}

// t = |x f + m g| / 2^31 in place of x, which the caller knows to be exact;
// the same for (f1, g1) in place of m. Returns masks, all ones where a sum
// was negative.
template <uint32_t FixedL>
void CombineShifted(InverseState &s, int64_t f0, int64_t g0, int64_t f1, int64_t g1, uint32_t limbs,
                    uint64_t &neg0, uint64_t &neg1) {
    const uint32_t L = FixedL != 0 ? FixedL : limbs;
    __int128 acc0 = 0, acc1 = 0;
    for (uint32_t i = 0; i < L; i++) {
        acc0 += (__int128)s.x[i] * f0 + (__int128)s.m[i] * g0;
        acc1 += (__int128)s.x[i] * f1 + (__int128)s.m[i] * g1;
        s.t1[i] = (uint64_t)acc0;
        s.t2[i] = (uint64_t)acc1;
        acc0 >>= 64;
        acc1 >>= 64;
    }
    s.t1[L] = (uint64_t)acc0;
    s.t2[L] = (uint64_t)acc1;
    neg0 = 0 - (s.t1[L] >> 63);
    neg1 = 0 - (s.t2[L] >> 63);
    uint64_t carry0 = neg0 & 1, carry1 = neg1 & 1;
    for (uint32_t i = 0; i < L; i++) {
        uint64_t w0 = ((s.t1[i] >> 31) | (s.t1[i + 1] << 33)) ^ neg0;
        uint64_t w1 = ((s.t2[i] >> 31) | (s.t2[i + 1] << 33)) ^ neg1;
        s.x[i] = w0 + carry0;
        s.m[i] = w1 + carry1;
        carry0 = s.x[i] < carry0;
        carry1 = s.m[i] < carry1;
    }
}

// out = (u f + v g) / 2^shift mod c for u and v below c, |f| + |g| at
// most 2^shift (shift 31 or 62), from uu = u or c - u and vv = v or c - v
// as the signs of f and g ask: a multiple of c clears the low bits of the
// sum, which stays below 2^(shift + 1) c, so the quotient is below 2c: one
// subtraction, kept or not by a mask.
template <uint32_t FixedL>
void CombineModular(InverseState &s, uint64_t *out, uint64_t *t, uint64_t f, uint64_t g,
                    uint64_t cInv, uint32_t shift, uint32_t limbs) {
    const uint32_t L = FixedL != 0 ? FixedL : limbs;
    uint64_t fNeg = 0 - (f >> 63), gNeg = 0 - (g >> 63);
    uint64_t fAbs = (f ^ fNeg) - fNeg, gAbs = (g ^ gNeg) - gNeg;
    unsigned __int128 acc = 0;
    for (uint32_t i = 0; i < L; i++) {
        uint64_t uf = (s.uu[i] & fNeg) | (s.u[i] & ~fNeg);
        uint64_t vg = (s.vv[i] & gNeg) | (s.v[i] & ~gNeg);
        acc += (unsigned __int128)uf * fAbs;
        acc += (unsigned __int128)vg * gAbs;
        t[i] = (uint64_t)acc;
        acc >>= 64;
    }
    t[L] = (uint64_t)acc;
    uint64_t k = (t[0] * cInv) & ((1ull << shift) - 1);
    acc = 0;
    for (uint32_t i = 0; i < L; i++) {
        acc += (unsigned __int128)s.c[i] * k + t[i];
        t[i] = (uint64_t)acc;
        acc >>= 64;
    }
    t[L] += (uint64_t)acc;
    uint64_t borrow = 0;
    for (uint32_t i = 0; i < L; i++) {
        uint64_t q = (t[i] >> shift) | (t[i + 1] << (64 - shift));
        unsigned __int128 diff = (unsigned __int128)q - s.c[i] - borrow;
        borrow = (uint64_t)(diff >> 64) & 1;
        t[i] = q;
        out[i] = (uint64_t)diff;
    }
    uint64_t keep = 0 - borrow; // below c already
    for (uint32_t i = 0; i < L; i++)
        out[i] = (t[i] & keep) | (out[i] & ~keep);
}

// The rounds of BigModInvOdd, on limbs limbs (FixedL when not 0).
// u, v = (u, v) times the matrix (f0 g0, f1 g1), divided by 2^shift.
template <uint32_t FixedL>
void ApplyToCoefficients(InverseState &s, int64_t f0, int64_t g0, int64_t f1, int64_t g1,
                         uint64_t cInv, uint32_t shift, uint32_t limbs) {
    const uint32_t L = FixedL != 0 ? FixedL : limbs;
    // c - u and c - v once for both combinations.
    uint64_t borrowU = 0, borrowV = 0;
    for (uint32_t i = 0; i < L; i++) {
        unsigned __int128 du = (unsigned __int128)s.c[i] - s.u[i] - borrowU;
        unsigned __int128 dv = (unsigned __int128)s.c[i] - s.v[i] - borrowV;
        borrowU = (uint64_t)(du >> 64) & 1;
        borrowV = (uint64_t)(dv >> 64) & 1;
        s.uu[i] = (uint64_t)du;
        s.vv[i] = (uint64_t)dv;
    }
    // v is read through before it is written; u is still needed then.
    CombineModular<FixedL>(s, s.nu, s.t1, (uint64_t)f0, (uint64_t)g0, cInv, shift, L);
    CombineModular<FixedL>(s, s.v, s.t2, (uint64_t)f1, (uint64_t)g1, cInv, shift, L);
    memcpy(s.u, s.nu, L * sizeof(uint64_t));
}

// The rounds of BigModInvOdd, on limbs limbs (FixedL when not 0), at most
// rounds of them: they stop once x is 0. The matrices of two rounds are
// multiplied (entries stay within 2^62) before they reach u and v.
template <uint32_t FixedL> void InverseRounds(InverseState &s, uint32_t limbs, uint32_t rounds) {
    const uint32_t L = FixedL != 0 ? FixedL : limbs;
    uint64_t inv = s.c[0]; // -c^-1 mod 2^64
    for (int i = 0; i < 5; i++)
        inv *= 2 - s.c[0] * inv;
    uint64_t cInv = 0 - inv;
    int64_t p0 = 1, q0 = 0, p1 = 0, q1 = 1; // the rounds not yet applied
    uint32_t pending = 0;
    for (uint32_t round = 0; round < rounds; round++) {
        uint32_t length = BitLength64<FixedL>(s.x, L), mLength = BitLength64<FixedL>(s.m, L);
        if (length == 0)
            break; // x is 0: m is the gcd
        length = length > mLength ? length : mLength;
        length = length > 64 ? length : 64;
        const uint64_t low31 = 0x7FFFFFFFu;
        uint64_t xa = (s.x[0] & low31) | (BitsAt<FixedL>(s.x, L, length - 33) << 31);
        uint64_t ma = (s.m[0] & low31) | (BitsAt<FixedL>(s.m, L, length - 33) << 31);
        uint64_t f0 = 1, g0 = 0, f1 = 0, g1 = 1;
        for (int step = 0; step < 31; step++) {
            uint64_t odd = 0 - (xa & 1);
            uint64_t swap = odd & (0 - (uint64_t)(xa < ma));
            uint64_t t = (xa ^ ma) & swap;
            xa ^= t;
            ma ^= t;
            t = (f0 ^ f1) & swap;
            f0 ^= t;
            f1 ^= t;
            t = (g0 ^ g1) & swap;
            g0 ^= t;
            g1 ^= t;
            xa -= ma & odd;
            f0 -= f1 & odd;
            g0 -= g1 & odd;
            xa >>= 1;
            f1 <<= 1;
            g1 <<= 1;
        }
        uint64_t neg0, neg1;
        CombineShifted<FixedL>(s, (int64_t)f0, (int64_t)g0, (int64_t)f1, (int64_t)g1, L, neg0,
                               neg1);
        int64_t a0 = (int64_t)((f0 ^ neg0) - neg0), b0 = (int64_t)((g0 ^ neg0) - neg0);
        int64_t a1 = (int64_t)((f1 ^ neg1) - neg1), b1 = (int64_t)((g1 ^ neg1) - neg1);
        int64_t n0 = a0 * p0 + b0 * p1, m0 = a0 * q0 + b0 * q1;
        int64_t n1 = a1 * p0 + b1 * p1, m1 = a1 * q0 + b1 * q1;
        p0 = n0, q0 = m0, p1 = n1, q1 = m1;
        if (++pending == 2) {
            ApplyToCoefficients<FixedL>(s, p0, q0, p1, q1, cInv, 62, L);
            p0 = 1, q0 = 0, p1 = 0, q1 = 1;
            pending = 0;
        }
    }
    if (pending != 0)
        ApplyToCoefficients<FixedL>(s, p0, q0, p1, q1, cInv, 31, L);
}

} // namespace

void BigModInvOdd(uint32_t *a, const uint32_t *b, const uint32_t *c, uint32_t n) {
    // Binary steps on x = b u and m = b v (mod c), from x = b, m = c, 31 at
    // a time: the steps are chosen on 64-bit stand-ins made of the low 31
    // bits and the top 33 of the longer number, and their product matrix is
    // then applied to the whole numbers; at most 2 bits(c) steps bring x to
    // 0 and m to gcd(b, c). Each round does the same work; how many there
    // are follows b and c, as the division steps' count does.
    InverseState s;
    uint32_t limbs = (n + 1) / 2 + 1;
    for (uint32_t j = 0; j < limbs; j++) {
        uint64_t lo = 2 * j < n ? b[2 * j] : 0, hi = 2 * j + 1 < n ? b[2 * j + 1] : 0;
        s.x[j] = lo | (hi << 32);
        lo = 2 * j < n ? c[2 * j] : 0;
        hi = 2 * j + 1 < n ? c[2 * j + 1] : 0;
        s.c[j] = s.m[j] = lo | (hi << 32);
        s.u[j] = j == 0;
        s.v[j] = 0;
    }
    uint32_t rounds = (2 * BitLength64<0>(s.c, limbs) + 30) / 31 + 1;
    if (limbs == 17) // the primes of 2048-bit keys
        InverseRounds<17>(s, limbs, rounds);
    else
        InverseRounds<0>(s, limbs, rounds);
    // m is now gcd(b, c): 1 for coprime numbers, and then v = b^-1.
    uint64_t notOne = s.m[0] ^ 1;
    for (uint32_t j = 1; j < limbs; j++)
        notOne |= s.m[j];
    if (notOne != 0) {
        BigModInv(a, b, c, n); // no inverse: whatever the other method says
    } else {
        for (uint32_t i = 0; i < n; i++)
            a[i] = (uint32_t)(s.v[i / 2] >> (32 * (i % 2)));
    }
    SecureZeroMemory(&s, sizeof s);
}
#else
void BigModInvOdd(uint32_t *a, const uint32_t *b, const uint32_t *c, uint32_t n) {
    BigModInv(a, b, c, n);
}
#endif

// ---- Exponentiation -------------------------------------------------------

namespace {

// out = table[index], reading every entry's words whatever the index, so
// which power is taken leaves no trace in the memory accessed.
template <class Word, class Element>
void SelectPower(Element &out, const Element *table, uint32_t count, uint32_t index,
                 uint32_t words) {
    for (uint32_t j = 0; j < words; j++)
        out[j] = 0;
    for (uint32_t i = 0; i < count; i++) {
        Word mask = (Word)0 - (Word)(i == index);
        for (uint32_t j = 0; j < words; j++)
            out[j] |= table[i][j] & mask;
    }
}

// Multiplication modulo d through BigModMul; numbers are words.
struct PlainRing {
    typedef uint32_t Element[BIG_WORDS];
    const uint32_t *d;
    uint32_t n;

    void Setup(const uint32_t *modulus, uint32_t length, bool) {
        d = modulus;
        n = length;
    }
    uint32_t Words() const { return n; }
    void In(Element e, const uint32_t *words) { BigMod(e, words, n, d, n); }
    void Out(uint32_t *words, const Element e) { Copy(words, e, n); }
    void One(Element e) {
        BigZero(e, n);
        e[0] = 1;
    }
    void Mul(Element a, const Element b, const Element c) { BigModMul(a, b, c, d, n); }
    void Sqr(Element a, const Element b) { BigModMul(a, b, b, d, n); }
    void Select(Element &out, const Element *table, uint32_t count, uint32_t index) {
        SelectPower<uint32_t>(out, table, count, index, n);
    }
};

// lo:mid:hi += a b. The sum of one column of a Montgomery product never
// needs more than these 192 bits.
inline void Mac(uint64_t &lo, uint64_t &mid, uint64_t &hi, uint64_t a, uint64_t b) {
#if defined(__SIZEOF_INT128__) && !defined(ZR_BIGNUM_NO_INT128)
    unsigned __int128 p = (unsigned __int128)a * b;
    unsigned __int128 sum = (((unsigned __int128)mid << 64) | lo) + p;
    hi += sum < p;
    lo = (uint64_t)sum;
    mid = (uint64_t)(sum >> 64);
#else
    uint64_t ph, pl = MulWide(a, b, ph);
    lo += pl;
    ph += lo < pl; // the high word of a product is at most 2^64 - 2
    mid += ph;
    hi += mid < ph;
#endif
}

// out = a b / R mod d, R = 2^(64 L), for a and b below d (b unused when
// squaring), column by column: each column adds its products a[i] b[k - i]
// and m[i] d[k - i], where m[k] is the multiple of d that clears column k.
// The sum stays in three registers and every column is written once. A
// square takes the products off the diagonal once and doubles them. Loops
// run on L alone, never on the numbers; out may be a or b. Fixed L (not 0)
// lets the compiler unroll. ReduceOnly takes a times 1 (b unused): column
// k < L holds a[k] alone, for the way out of the ring.
template <uint32_t FixedL, bool Square, bool ReduceOnly = false>
void MontMul(uint64_t *out, const uint64_t *__restrict a, const uint64_t *__restrict b,
             const uint64_t *__restrict dl, uint64_t n0inv, uint32_t limbs, uint64_t *__restrict m,
             uint64_t *__restrict u) {
    const uint32_t L = FixedL != 0 ? FixedL : limbs;
    uint64_t lo = 0, mid = 0, hi = 0;
#pragma GCC unroll 128
    for (uint32_t k = 0; k + 1 < 2 * L; k++) {
        uint32_t first = k < L ? 0 : k - L + 1;
        if (Square) {
            uint64_t lo2 = 0, mid2 = 0, hi2 = 0;
#pragma GCC unroll 32
            for (uint32_t i = first; i < k - i; i++)
                Mac(lo2, mid2, hi2, a[i], a[k - i]);
            hi2 = (hi2 << 1) | (mid2 >> 63);
            mid2 = (mid2 << 1) | (lo2 >> 63);
            lo2 <<= 1;
            if ((k & 1) == 0)
                Mac(lo2, mid2, hi2, a[k / 2], a[k / 2]);
            lo += lo2;
            uint64_t c = lo < lo2;
            mid += c;
            hi += mid < c;
            mid += mid2;
            hi += (mid < mid2) + hi2;
        } else if (ReduceOnly) {
            if (k < L) {
                lo += a[k];
                uint64_t c = lo < a[k];
                mid += c;
                hi += mid < c;
            }
        } else {
            uint32_t last = k < L ? k : L - 1;
#pragma GCC unroll 64
            for (uint32_t i = first; i <= last; i++)
                Mac(lo, mid, hi, a[i], b[k - i]);
        }
        uint32_t reduced = k < L ? k : L;
#pragma GCC unroll 64
        for (uint32_t i = first; i < reduced; i++)
            Mac(lo, mid, hi, m[i], dl[k - i]);
        if (k < L) {
            m[k] = lo * n0inv;
            Mac(lo, mid, hi, m[k], dl[0]); // clears lo
        } else {
            u[k - L] = lo;
        }
        lo = mid;
        mid = hi;
        hi = 0;
    }
    u[L - 1] = lo;
    // u < 2d: one subtraction, also when the value spills into the word
    // above (mid).
    uint64_t borrow = 0;
    for (uint32_t j = 0; j < L; j++) {
        uint64_t s = u[j] - dl[j];
        uint64_t next = (uint64_t)(u[j] < dl[j]) | (uint64_t)(s < borrow);
        m[j] = s - borrow;
        borrow = next;
    }
    uint64_t keep = 0 - (uint64_t)(mid == 0 && borrow != 0);
    for (uint32_t j = 0; j < L; j++)
        out[j] = (u[j] & keep) | (m[j] & ~keep);
}

// The set-up of the last public modulus a thread worked with, taken again
// for the same modulus: a verifier checks block after block against one
// key. Only public moduli come here; n is 0 until the first.
struct PublicSetup {
    uint32_t n;
    uint32_t d[BIG_WORDS];
    uint64_t r2[kLimbs], one[kLimbs], n0inv;
};
thread_local PublicSetup tPublicSetup;

// Montgomery multiplication on 64-bit limbs with R = 2^(64 L). Numbers in
// the ring stand for x R mod d; every product keeps that form, so the
// residues are the same as those of PlainRing.
struct MontgomeryRing {
    typedef uint64_t Element[kLimbs];
    const uint32_t *d;
    uint32_t n;     // words of d
    uint32_t limbs; // L
    uint64_t dl[kLimbs];
    uint64_t r2[kLimbs];  // R^2 mod d
    uint64_t one[kLimbs]; // R mod d, the form of 1
    uint64_t n0inv;       // -d^-1 mod 2^64
    // Scratch of the products; wiped with the ring by its owner.
    uint64_t m[kLimbs];
    uint64_t u[kLimbs];

    void ToLimbs(uint64_t *l, const uint32_t *words) {
        for (uint32_t j = 0; j < limbs; j++) {
            uint64_t lo = 2 * j < n ? words[2 * j] : 0;
            uint64_t hi = 2 * j + 1 < n ? words[2 * j + 1] : 0;
            l[j] = lo | (hi << 32);
        }
    }
    void FromLimbs(uint32_t *words, const uint64_t *l) {
        for (uint32_t i = 0; i < n; i++)
            words[i] = (uint32_t)(l[i / 2] >> (32 * (i % 2)));
    }

    void Setup(const uint32_t *modulus, uint32_t length, bool publicModulus) {
        d = modulus;
        n = length;
        limbs = (n + 1) / 2;
        ToLimbs(dl, d);
        PublicSetup &kept = tPublicSetup;
        if (publicModulus && kept.n == n && memcmp(kept.d, d, n * sizeof(uint32_t)) == 0) {
            memcpy(r2, kept.r2, limbs * sizeof(uint64_t));
            memcpy(one, kept.one, limbs * sizeof(uint64_t));
            n0inv = kept.n0inv;
            return;
        }
        uint64_t inv = dl[0]; // right to 3 bits for odd d; each step doubles that
        for (int i = 0; i < 5; i++)
            inv *= 2 - dl[0] * inv;
        n0inv = 0 - inv;
        // R mod d and, for R^2 mod d, x = 2^(16 L) R mod d, both by short
        // divisions (R^2 itself would take a division of 4 L words).
        // x stands for 2^(16 L) in the ring: two squares make it 2^(64 L),
        // which stands for R, as R^2 mod d.
        uint32_t w[kPowerWords], rmod[BIG_WORDS];
        BigZero(w, 2 * limbs);
        w[2 * limbs] = 1;
        BigMod(rmod, w, 2 * limbs + 1, d, n);
        ToLimbs(one, rmod);
        uint32_t top = 80 * limbs / 32;
        BigZero(w, top);
        w[top] = 1u << (80 * limbs % 32);
        BigMod(rmod, w, top + 1, d, n);
        ToLimbs(r2, rmod);
        Sqr(r2, r2);
        Sqr(r2, r2);
        SecureZeroMemory(w, sizeof w);
        SecureZeroMemory(rmod, sizeof rmod);
        if (publicModulus) {
            kept.n = n;
            memcpy(kept.d, d, n * sizeof(uint32_t));
            memcpy(kept.r2, r2, limbs * sizeof(uint64_t));
            memcpy(kept.one, one, limbs * sizeof(uint64_t));
            kept.n0inv = n0inv;
        }
    }
    uint32_t Words() const { return limbs; }

    template <bool Square, bool ReduceOnly = false>
    void Product(uint64_t *out, const uint64_t *a, const uint64_t *b) {
#if defined(__SIZEOF_INT128__) && !defined(ZR_BIGNUM_NO_INT128)
        // 1024- and 2048-bit moduli and the primes of keys up to 4096 bits
        // get unrolled copies. Not where products are built from 32-bit
        // halves: the compiler takes minutes over those.
        switch (limbs) {
        case 8:
            return MontMul<8, Square, ReduceOnly>(out, a, b, dl, n0inv, limbs, m, u);
        case 16:
            return MontMul<16, Square, ReduceOnly>(out, a, b, dl, n0inv, limbs, m, u);
        case 32:
            return MontMul<32, Square, ReduceOnly>(out, a, b, dl, n0inv, limbs, m, u);
        default:
            break;
        }
#endif
        return MontMul<0, Square, ReduceOnly>(out, a, b, dl, n0inv, limbs, m, u);
    }
    void Mul(uint64_t *out, const uint64_t *a, const uint64_t *b) {
        Product<false>(out, a, b);
    }
    void Sqr(uint64_t *out, const uint64_t *a) {
        Product<true>(out, a, a);
    }

    void In(Element e, const uint32_t *words) {
        uint32_t reduced[BIG_WORDS];
        BigMod(reduced, words, n, d, n);
        uint64_t l[kLimbs];
        ToLimbs(l, reduced);
        Mul(e, l, r2);
        SecureZeroMemory(reduced, sizeof reduced);
        SecureZeroMemory(l, sizeof l);
    }
    void Out(uint32_t *words, const Element e) {
        uint64_t l[kLimbs];
        Product<false, true>(l, e, e); // e times 1
        FromLimbs(words, l);
        SecureZeroMemory(l, sizeof l);
    }
    void One(Element e) {
        for (uint32_t j = 0; j < limbs; j++)
            e[j] = one[j];
    }
    void Select(Element &out, const Element *table, uint32_t count, uint32_t index) {
        SelectPower<uint64_t>(out, table, count, index, limbs);
    }
};

#ifdef ZR_BIGNUM_IFMA
// Montgomery products on 52-bit digits (bignum_ifma.cpp), R = 2^1040, for
// odd moduli of 17 to 32 words. Elements stay almost reduced (below 2d)
// from product to product; Out reduces fully, so the residues are those of
// the other rings.
struct IfmaRing {
    typedef uint64_t Element[IFMA_WORDS];
    const uint32_t *d;
    uint32_t n;
    uint64_t dd[IFMA_WORDS];
    uint64_t r2[IFMA_WORDS];  // R^2 mod d
    uint64_t one[IFMA_WORDS]; // R mod d, the form of 1
    uint64_t k0;              // -d^-1 mod 2^52

    static bool Fits(const uint32_t *modulus, uint32_t length) {
        return length >= 17 && length <= 32 && (modulus[0] & 1) != 0;
    }

    void ToDigits(uint64_t *digits, const uint32_t *words) {
        const uint64_t mask = (1ull << 52) - 1;
        for (uint32_t j = 0; j < IFMA_WORDS; j++)
            digits[j] = 0;
        for (uint32_t j = 0; j < IFMA_DIGITS; j++) {
            uint32_t bit = 52 * j, w = bit / 32, shift = bit % 32;
            uint64_t low = w < n ? words[w] : 0, mid = w + 1 < n ? words[w + 1] : 0;
            uint64_t v = (low | (mid << 32)) >> shift;
            if (shift > 12) // the digit reaches into a third word
                v |= (uint64_t)(w + 2 < n ? words[w + 2] : 0) << (64 - shift);
            digits[IFMA_PAD + j] = v & mask;
        }
    }
    void FromDigits(uint32_t *words, const uint64_t *digits) {
        for (uint32_t i = 0; i < n; i++) {
            uint32_t bit = 32 * i, j = bit / 52, shift = bit % 52;
            uint64_t v = digits[IFMA_PAD + j] >> shift;
            if (shift > 20)
                v |= digits[IFMA_PAD + j + 1] << (52 - shift);
            words[i] = (uint32_t)v;
        }
    }

    void Setup(const uint32_t *modulus, uint32_t length, bool) {
        d = modulus;
        n = length;
        ToDigits(dd, d);
        uint64_t inv = dd[IFMA_PAD]; // right to 3 bits for odd d; each step doubles that
        for (int i = 0; i < 5; i++)
            inv *= 2 - dd[IFMA_PAD] * inv;
        k0 = (0 - inv) & ((1ull << 52) - 1);
        uint32_t w[33], rmod[BIG_WORDS];
        BigZero(w, 32);
        w[32] = 1u << 16; // 2^1040
        BigMod(rmod, w, 33, d, n);
        ToDigits(one, rmod);
        BigModMul(rmod, rmod, rmod, d, n);
        ToDigits(r2, rmod);
        SecureZeroMemory(rmod, sizeof rmod);
    }
    uint32_t Words() const { return IFMA_WORDS; }
    void Mul(uint64_t *out, const uint64_t *a, const uint64_t *b) {
        IfmaMontMul(out, a, b, dd, k0);
    }
    void Sqr(uint64_t *out, const uint64_t *a) { IfmaMontMul(out, a, a, dd, k0); }

    void In(Element e, const uint32_t *words) {
        uint32_t reduced[BIG_WORDS];
        BigMod(reduced, words, n, d, n);
        uint64_t l[IFMA_WORDS];
        ToDigits(l, reduced);
        Mul(e, l, r2);
        SecureZeroMemory(reduced, sizeof reduced);
        SecureZeroMemory(l, sizeof l);
    }
    void Out(uint32_t *words, const Element e) {
        // e / R is at most d: one subtraction, kept or not by a mask.
        uint64_t unit[IFMA_WORDS], l[IFMA_WORDS], diff[IFMA_DIGITS];
        for (uint32_t j = 0; j < IFMA_WORDS; j++)
            unit[j] = j == IFMA_PAD;
        Mul(l, e, unit);
        uint64_t borrow = 0;
        for (uint32_t j = 0; j < IFMA_DIGITS; j++) {
            uint64_t x = l[IFMA_PAD + j] - dd[IFMA_PAD + j] - borrow;
            diff[j] = x & ((1ull << 52) - 1);
            borrow = x >> 63;
        }
        uint64_t keep = 0 - borrow;
        for (uint32_t j = 0; j < IFMA_DIGITS; j++)
            l[IFMA_PAD + j] = (l[IFMA_PAD + j] & keep) | (diff[j] & ~keep);
        FromDigits(words, l);
        SecureZeroMemory(l, sizeof l);
        SecureZeroMemory(diff, sizeof diff);
    }
    void One(Element e) {
        for (uint32_t j = 0; j < IFMA_WORDS; j++)
            e[j] = one[j];
    }
    void Select(Element &out, const Element *table, uint32_t count, uint32_t index) {
        IfmaSelect(out, table, count, index);
    }
};
#endif

// count (at most 5) bits of the exponent from bit position at upwards.
inline uint32_t ExponentBits(const uint32_t *exponent, uint32_t at, uint32_t count) {
    uint32_t word = at / 32, shift = at % 32;
    uint64_t pair = exponent[word];
    if (shift + count > 32)
        pair |= (uint64_t)exponent[word + 1] << 32;
    return (uint32_t)(pair >> shift) & ((1u << count) - 1);
}

// Width of the windows: exponents as short as public ones go bit by bit;
// longer ones take 5 bits (32 powers) at a time.
const uint32_t kMaxWindowBits = 5;
const uint32_t kShortExponentBits = 64;

// The exponentiation of the rings: left to right in fixed windows. The
// powers b^0 .. b^(2^w - 1) are computed first; every window of a long
// exponent squares w times and multiplies by the power its bits name, taken
// by Select, whatever the bits (a zero window multiplies by the power 1). A
// short exponent skips the multiplication of a zero bit unless there is a
// pool. With a pool the accumulator always holds r times the true value:
// after the squarings it holds r^(2^w), so the powers are x r b^j with
// x = r^-(2^w), which take it back to r; the top window's power is first
// multiplied by r^(2^w). Timing still follows the data in BigMul's skipping
// of zero words and the division's corrections, which the set-up and the
// plain ring use; the blinding stands against that.
template <class Ring>
RsaError ModExpWith(uint32_t *a, const uint32_t *b, const uint32_t *exponent, uint32_t exponentLen,
                    const uint32_t *d, uint32_t dLen, RandomPool *pool,
                    bool publicModulus = false) {
    struct {
        Ring ring;
        typename Ring::Element power[1u << kMaxWindowBits], t, x, r, rInv;
        uint32_t rw[BIG_WORDS], rInvW[BIG_WORDS];
        uint8_t bytes[BIG_WORDS * 4];
    } s;
    RsaError status = 0;
    if (pool != nullptr) {
        status = RandomPoolGenerate(s.bytes, sizeof s.bytes, pool);
        if (status != 0) {
            SecureZeroMemory(&s, sizeof s);
            return status;
        }
    }
    uint32_t eLen = BigLength(exponent, exponentLen);
    uint32_t eBits = eLen == 0 ? 0 : 32 * eLen - (uint32_t)__builtin_clz(exponent[eLen - 1]);
    uint32_t width = eBits > kShortExponentBits ? kMaxWindowBits : 1;
    uint32_t powers = 1u << width;
    bool everyWindow = pool != nullptr || width > 1;
    s.ring.Setup(d, dLen, publicModulus);
    if (pool != nullptr) {
        BigDecode(s.rw, BIG_WORDS, s.bytes, sizeof s.bytes);
        BigMod(s.rw, s.rw, BIG_WORDS, d, dLen);
        if ((d[0] & 1) != 0)
            BigModInvOdd(s.rInvW, s.rw, d, dLen);
        else
            BigModInv(s.rInvW, s.rw, d, dLen);
        s.ring.In(s.r, s.rw);
        s.ring.In(s.rInv, s.rInvW);
        s.ring.Sqr(s.x, s.rInv);
        for (uint32_t i = 1; i < width; i++)
            s.ring.Sqr(s.x, s.x);
        s.ring.Mul(s.power[0], s.x, s.r);
        // x is r^(2^w) from here on, for the top window.
        s.ring.Sqr(s.x, s.r);
        for (uint32_t i = 1; i < width; i++)
            s.ring.Sqr(s.x, s.x);
    } else {
        s.ring.One(s.power[0]);
    }
    {
        typename Ring::Element bm;
        s.ring.In(bm, b);
        for (uint32_t i = 1; i < powers; i++) {
            // Without a pool the power 0 is the ring's 1: its product with
            // b is b.
            if (i == 1 && pool == nullptr)
                memcpy(s.power[1], bm, sizeof bm);
            else
                s.ring.Mul(s.power[i], s.power[i - 1], bm);
        }
        SecureZeroMemory(bm, sizeof bm);
    }
    // The top window takes what is left over above whole windows; it starts
    // the accumulator with the power it names, times r.
    uint32_t at = eBits == 0 ? 0 : eBits - (eBits % width == 0 ? width : eBits % width);
    if (eBits == 0) {
        memcpy(s.t, pool != nullptr ? s.r : s.power[0], sizeof s.t);
    } else {
        s.ring.Select(s.t, s.power, powers, ExponentBits(exponent, at, eBits - at));
        if (pool != nullptr)
            s.ring.Mul(s.t, s.t, s.x);
    }
    while (at > 0) {
        at -= width;
        for (uint32_t i = 0; i < width; i++)
            s.ring.Sqr(s.t, s.t);
        uint32_t window = ExponentBits(exponent, at, width);
        if (everyWindow) {
            typename Ring::Element p;
            s.ring.Select(p, s.power, powers, window);
            s.ring.Mul(s.t, s.t, p);
            SecureZeroMemory(p, sizeof p);
        } else if (window != 0) {
            s.ring.Mul(s.t, s.t, s.power[1]);
        }
    }
    if (pool != nullptr)
        s.ring.Mul(s.t, s.t, s.rInv);
    s.ring.Out(a, s.t);
    SecureZeroMemory(&s, sizeof s);
    return 0;
}

} // namespace

RsaError BigModExpPlain(uint32_t *a, const uint32_t *b, const uint32_t *exponent,
                        uint32_t exponentLen, const uint32_t *d, uint32_t dLen, RandomPool *pool) {
    return ModExpWith<PlainRing>(a, b, exponent, exponentLen, d, dLen, pool);
}

RsaError BigModExpMontgomery(uint32_t *a, const uint32_t *b, const uint32_t *exponent,
                             uint32_t exponentLen, const uint32_t *d, uint32_t dLen,
                             RandomPool *pool) {
    if (dLen < 2 || (d[0] & 1) == 0)
        return ModExpWith<PlainRing>(a, b, exponent, exponentLen, d, dLen, pool);
    return ModExpWith<MontgomeryRing>(a, b, exponent, exponentLen, d, dLen, pool);
}

bool BigModExpIfmaAvailable() {
#ifdef ZR_BIGNUM_IFMA
    return ZR_CpuHasAvx512Ifma();
#else
    return false;
#endif
}

RsaError BigModExpIfma(uint32_t *a, const uint32_t *b, const uint32_t *exponent,
                       uint32_t exponentLen, const uint32_t *d, uint32_t dLen, RandomPool *pool) {
#ifdef ZR_BIGNUM_IFMA
    if (IfmaRing::Fits(d, dLen) && ZR_CpuHasAvx512Ifma())
        return ModExpWith<IfmaRing>(a, b, exponent, exponentLen, d, dLen, pool);
#endif
    return BigModExpMontgomery(a, b, exponent, exponentLen, d, dLen, pool);
}

RsaError BigModExp(uint32_t *a, const uint32_t *b, const uint32_t *exponent, uint32_t exponentLen,
                   const uint32_t *d, uint32_t dLen, RandomPool *pool) {
    if (BigLength(d, dLen) == 0) { // no residues: a defined zero rather than stale words
        BigZero(a, dLen);
        return 0;
    }
    if (!ZR_CryptoPortableOnly())
        return BigModExpIfma(a, b, exponent, exponentLen, d, dLen, pool);
    return BigModExpMontgomery(a, b, exponent, exponentLen, d, dLen, pool);
}

RsaError BigModExpPublic(uint32_t *a, const uint32_t *b, const uint32_t *exponent,
                         uint32_t exponentLen, const uint32_t *d, uint32_t dLen) {
    if (BigLength(d, dLen) == 0 || dLen < 2 || (d[0] & 1) == 0)
        return BigModExp(a, b, exponent, exponentLen, d, dLen, nullptr);
    return ModExpWith<MontgomeryRing>(a, b, exponent, exponentLen, d, dLen, nullptr, true);
}
