// Pieces of the RSA library that its tests reach directly.
#ifndef ZR_CRYPTO_RSA_INTERNAL_H
#define ZR_CRYPTO_RSA_INTERNAL_H

#include <cstdint>

#include "crypto/rsa/rsa.h"

// All ones when block[0..k-1] is a valid type-2 block, else 0; *start is then
// the index of the first data byte. Neither branches nor indexes memory on
// the block's bytes.
uint32_t RsaCheckType2(const uint8_t *block, uint32_t k, uint32_t *start);

// The two ways BigModExp multiplies: Montgomery form on 64-bit limbs (odd d
// of two words or more only) and BigModMul. Same contract and results.
RsaError BigModExpMontgomery(uint32_t *a, const uint32_t *b, const uint32_t *exponent,
                             uint32_t exponentLen, const uint32_t *d, uint32_t dLen,
                             RandomPool *pool);
RsaError BigModExpPlain(uint32_t *a, const uint32_t *b, const uint32_t *exponent,
                        uint32_t exponentLen, const uint32_t *d, uint32_t dLen, RandomPool *pool);
// The products on AVX-512 IFMA, which BigModExp takes for odd moduli of 17
// to 32 words where the processor has them (and the portable code is not
// forced); elsewhere the same as BigModExpMontgomery.
bool BigModExpIfmaAvailable();
// BigModInv for odd c, by batched binary steps in a fixed number of rounds
// (much faster than division steps). With no inverse it answers as BigModInv.
void BigModInvOdd(uint32_t *a, const uint32_t *b, const uint32_t *c, uint32_t n);
RsaError BigModExpIfma(uint32_t *a, const uint32_t *b, const uint32_t *exponent,
                       uint32_t exponentLen, const uint32_t *d, uint32_t dLen, RandomPool *pool);

#endif
