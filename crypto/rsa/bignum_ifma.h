// Montgomery products of numbers up to 1024 bits on the 52-bit multiply-adds
// of AVX-512 IFMA, for the exponentiations of the primes of keys up to 2048
// bits. x86-64 only; the caller asks ZR_CpuHasAvx512Ifma before any call.
#ifndef ZR_CRYPTO_RSA_BIGNUM_IFMA_H
#define ZR_CRYPTO_RSA_BIGNUM_IFMA_H

#include <cstdint>

// Not on Windows: its x86-64 calling convention keeps the stack aligned to
// 16 bytes only, and GCC spills 256-bit registers there with aligned moves.
#if defined(__x86_64__) && defined(__GNUC__) && !defined(_WIN32)
#define ZR_BIGNUM_IFMA 1

// A number is IFMA_DIGITS digits of 52 bits, least significant first, kept
// between IFMA_PAD zero words on either side: the products read the digits
// shifted by any count through unaligned loads that see zeros beyond them.
// R = 2^(52 IFMA_DIGITS).
#define IFMA_DIGITS 20u
#define IFMA_PAD 4u
#define IFMA_WORDS (IFMA_DIGITS + 2 * IFMA_PAD)

// out = a b / R mod d, almost reduced: for a and b below 2d and d below
// 2^1024 the result is below 2d. k0 = -d^-1 mod 2^52. out may be a or b; its
// pads are written as zeros.
void IfmaMontMul(uint64_t *out, const uint64_t *a, const uint64_t *b, const uint64_t *d,
                 uint64_t k0);

// out = table[index], reading every entry whatever the index. The entries'
// pads must be zero (as the products and ToDigits leave them).
void IfmaSelect(uint64_t *out, const uint64_t (*table)[IFMA_WORDS], uint32_t count, uint32_t index);

#endif

#endif
