// Almost-Montgomery products on 52-bit digits with the IFMA multiply-adds on
// 256-bit registers. The rows of the product a b (which do not wait on each
// other) go in a few ahead of its reduction, digit by digit: each digit's
// multiple of d comes from scalar code that keeps the digit under
// reduction, so the vector sums only have to catch up one step later.
// Everything runs in straight lines over the digit count; nothing branches
// on or indexes by the numbers.
#include "crypto/rsa/bignum_ifma.h"

#ifdef ZR_BIGNUM_IFMA
#include <immintrin.h>

#include <utility>

#define IFMA_TARGET __attribute__((target("avx512ifma,avx512vl,avx512f")))
#define IFMA_INLINE IFMA_TARGET __attribute__((always_inline)) inline

namespace {

const uint64_t kDigitMask = (1ull << 52) - 1;
// The 40 digits of a whole product, four to a register.
const int kRegs = 2 * IFMA_DIGITS / 4;
const int kResultRegs = IFMA_DIGITS / 4;

// Columns of the product: the low halves of the digit products in lo, the
// high halves in hi, so the two chains of additions run side by side. A
// lane sums at most 80 halves below 2^52: no overflow.
struct Columns {
    __m256i lo[kRegs];
    __m256i hi[kRegs];
};

// The four digits of x, moved up by `by` digits, that fall in register k.
IFMA_INLINE __m256i Shifted(const uint64_t *x, int k, int by) {
    return _mm256_loadu_si256((const __m256i *)(x + IFMA_PAD + 4 * k - by));
}

// columns += x y 2^(52 At) for a broadcast digit y: the low halves from
// digit At upwards, the high halves from At + 1.
template <int At> IFMA_INLINE void AddRow(Columns &c, const uint64_t *x, __m256i y) {
    const int first = At / 4, last = (At + IFMA_DIGITS - 1) / 4;
#pragma GCC unroll 8
    for (int k = first; k <= last; k++)
        c.lo[k] = _mm256_madd52lo_epu64(c.lo[k], Shifted(x, k, At), y);
    const int firstHi = (At + 1) / 4, lastHi = (At + IFMA_DIGITS) / 4;
#pragma GCC unroll 8
    for (int k = firstHi; k <= lastHi; k++)
        c.hi[k] = _mm256_madd52hi_epu64(c.hi[k], Shifted(x, k, At + 1), y);
}

template <int Digit> IFMA_INLINE uint64_t ColumnSum(const Columns &c) {
    __m256i sum = _mm256_add_epi64(c.lo[Digit / 4], c.hi[Digit / 4]);
    return (uint64_t)_mm256_extract_epi64(sum, Digit % 4);
}

// Clears digit I: on entry sum is that digit's whole column with the carry
// from below, but for m d0 itself; on return it is the same for digit I + 1
// and carry what digit I passed up. The column of digit I + 1 is read before
// the multiple of this step reaches it, and this step's share is added here.
template <int I>
IFMA_INLINE void ReduceDigit(Columns &c, const uint64_t *d, uint64_t d0, uint64_t d1, uint64_t k0,
                             uint64_t &sum, uint64_t &carry) {
    uint64_t next = ColumnSum<I + 1>(c);
    uint64_t m = (sum * k0) & kDigitMask;
    unsigned __int128 q = (unsigned __int128)d0 * m;
    carry = (sum + ((uint64_t)q & kDigitMask)) >> 52;
    AddRow<I>(c, d, _mm256_set1_epi64x((long long)m));
    sum = carry + next + ((d1 * m) & kDigitMask) + (uint64_t)(q >> 52);
}

// Rows of the product this far ahead of the reduction: enough for the
// columns it reads, few enough that they share the columns' registers with
// the reduction without waiting on it.
const int kRowsAhead = 2;

template <int Row> IFMA_INLINE void ProductRow(Columns &c, const uint64_t *a, const uint64_t *b) {
    if constexpr (Row < (int)IFMA_DIGITS)
        AddRow<Row>(c, a, _mm256_set1_epi64x((long long)b[IFMA_PAD + Row]));
}

template <int... I>
IFMA_INLINE void FirstRows(Columns &c, const uint64_t *a, const uint64_t *b,
                           std::integer_sequence<int, I...>) {
    (ProductRow<I>(c, a, b), ...);
}

// The product a b and its reduction: row I + kRowsAhead + 1 of the product
// goes in before digit I is cleared.
template <int... I>
IFMA_INLINE void MultiplyReduce(Columns &c, const uint64_t *a, const uint64_t *b, const uint64_t *d,
                                uint64_t k0, uint64_t &carry, std::integer_sequence<int, I...>) {
    FirstRows(c, a, b, std::make_integer_sequence<int, kRowsAhead + 1>());
    uint64_t d0 = d[IFMA_PAD], d1 = d[IFMA_PAD + 1];
    uint64_t sum = ColumnSum<0>(c);
    ((ProductRow<I + kRowsAhead + 1>(c, a, b), ReduceDigit<I>(c, d, d0, d1, k0, sum, carry)), ...);
}

// Brings every lane of z back to 52 bits, passing carries up. One pass of
// shifted carries leaves lanes at most 2^52 + 2^12; the single carries
// those still make run through lanes of all ones, found for all lanes at
// once by an addition on the masks of lanes above and at 2^52 - 1.
IFMA_INLINE void Normalize(__m256i (&z)[kResultRegs]) {
    const __m256i mask = _mm256_set1_epi64x((long long)kDigitMask);
    __m256i carries[kResultRegs];
#pragma GCC unroll 8
    for (int k = 0; k < kResultRegs; k++) {
        carries[k] = _mm256_srli_epi64(z[k], 52);
        z[k] = _mm256_and_si256(z[k], mask);
    }
    z[0] = _mm256_add_epi64(z[0], _mm256_alignr_epi64(carries[0], _mm256_setzero_si256(), 3));
#pragma GCC unroll 8
    for (int k = 1; k < kResultRegs; k++)
        z[k] = _mm256_add_epi64(z[k], _mm256_alignr_epi64(carries[k], carries[k - 1], 3));
    uint32_t over = 0, full = 0;
#pragma GCC unroll 8
    for (int k = 0; k < kResultRegs; k++) {
        over |= (uint32_t)_mm256_cmpgt_epu64_mask(z[k], mask) << (4 * k);
        full |= (uint32_t)_mm256_cmpeq_epu64_mask(z[k], mask) << (4 * k);
    }
    // A lane takes a carry when the one below is over, or is full and takes
    // one itself: exactly the bits the addition flips in full.
    uint32_t taken = ((over << 1) + full) ^ full;
    const __m256i one = _mm256_set1_epi64x(1);
#pragma GCC unroll 8
    for (int k = 0; k < kResultRegs; k++) {
        z[k] = _mm256_mask_add_epi64(z[k], (__mmask8)((taken >> (4 * k)) & 15), z[k], one);
        z[k] = _mm256_and_si256(z[k], mask);
    }
}

} // namespace

namespace {

IFMA_INLINE void Clear(Columns &c) {
#pragma GCC unroll 16
    for (int k = 0; k < kRegs; k++) {
        c.lo[k] = _mm256_setzero_si256();
        c.hi[k] = _mm256_setzero_si256();
    }
}

// The low 20 digits are all zero after the reduction; the result is the
// high 20, with the carry out of the low ones.
IFMA_INLINE void Finish(uint64_t *out, const Columns &c, uint64_t carry) {
    __m256i z[kResultRegs];
#pragma GCC unroll 8
    for (int k = 0; k < kResultRegs; k++)
        z[k] = _mm256_add_epi64(c.lo[kResultRegs + k], c.hi[kResultRegs + k]);
    z[0] = _mm256_add_epi64(z[0], _mm256_set_epi64x(0, 0, 0, (long long)carry));
    Normalize(z);
    _mm256_storeu_si256((__m256i *)out, _mm256_setzero_si256());
#pragma GCC unroll 8
    for (int k = 0; k < kResultRegs; k++)
        _mm256_storeu_si256((__m256i *)(out + IFMA_PAD + 4 * k), z[k]);
    _mm256_storeu_si256((__m256i *)(out + IFMA_PAD + IFMA_DIGITS), _mm256_setzero_si256());
}

} // namespace

IFMA_TARGET void IfmaMontMul(uint64_t *out, const uint64_t *a, const uint64_t *b, const uint64_t *d,
                             uint64_t k0) {
    Columns c;
    Clear(c);
    uint64_t carry = 0;
    MultiplyReduce(c, a, b, d, k0, carry, std::make_integer_sequence<int, IFMA_DIGITS>());
    Finish(out, c, carry);
}

IFMA_TARGET void IfmaSelect(uint64_t *out, const uint64_t (*table)[IFMA_WORDS], uint32_t count,
                            uint32_t index) {
    // Only the digits are read: every number's pads are zero.
    __m256i r[kResultRegs];
    const __m256i wanted = _mm256_set1_epi64x(index);
#pragma GCC unroll 8
    for (int k = 0; k < kResultRegs; k++)
        r[k] = _mm256_setzero_si256();
    for (uint32_t i = 0; i < count; i++) {
        __m256i take = _mm256_cmpeq_epi64(_mm256_set1_epi64x(i), wanted);
#pragma GCC unroll 8
        for (int k = 0; k < kResultRegs; k++) {
            __m256i x = _mm256_loadu_si256((const __m256i *)(table[i] + IFMA_PAD + 4 * k));
            r[k] = _mm256_or_si256(r[k], _mm256_and_si256(x, take));
        }
    }
    _mm256_storeu_si256((__m256i *)out, _mm256_setzero_si256());
#pragma GCC unroll 8
    for (int k = 0; k < kResultRegs; k++)
        _mm256_storeu_si256((__m256i *)(out + IFMA_PAD + 4 * k), r[k]);
    _mm256_storeu_si256((__m256i *)(out + IFMA_PAD + IFMA_DIGITS), _mm256_setzero_si256());
}

#endif
