// The one MD5 compression (RFC 1321) of the program: the runtime's MD5 and the
// RSA library's own MD5 both call it, so there is a single copy of the 64
// steps to get right.
#ifndef ZR_CRYPTO_RSA_MD5CORE_H
#define ZR_CRYPTO_RSA_MD5CORE_H

#include <cstdint>

inline uint32_t Md5CoreRotl(uint32_t x, int n) {
    return (x << n) | (x >> (32 - n));
}

// Bytes are assembled with shifts, so the result does not depend on the
// host's byte order or on the block's alignment.
inline uint32_t Md5CoreLoadLe(const uint8_t *p) {
    return uint32_t(p[0]) | (uint32_t(p[1]) << 8) | (uint32_t(p[2]) << 16) | (uint32_t(p[3]) << 24);
}

// Every step waits on the b of the step before, so each function is
// written to take b last, and a + w + k is added first, before b is known.
// G's two halves never share a set bit: (b & d) + (c & ~d) is their OR, and
// the half without b joins the early sum.
#define ZR_MD5_F(x, y, z) ((z) ^ ((x) & ((y) ^ (z))))
#define ZR_MD5_G(x, y, z) ((x) & (z))
#define ZR_MD5_H(x, y, z) (((y) ^ (z)) ^ (x))
#define ZR_MD5_I(x, y, z) ((y) ^ ((x) | ~(z)))
#define ZR_MD5_EARLY(f, c, d) 0
#define ZR_MD5_EARLY_G(f, c, d) ((c) & ~(d))
#define ZR_MD5_STEP_WITH(f, early, a, b, c, d, w, k, s)                                            \
    (a) = ((a) + (w) + (k) + early(f, c, d)) + f((b), (c), (d));                                   \
    (a) = Md5CoreRotl((a), (s)) + (b)
#define ZR_MD5_STEP(f, a, b, c, d, w, k, s) ZR_MD5_STEP_WITH(f, ZR_MD5_EARLY, a, b, c, d, w, k, s)

// One compression of a 64-byte block into state. The block's 16 words are
// decoded (little-endian) into x, which the caller owns: a caller that hashes
// secrets wipes it afterwards.
inline void Md5CoreCompress(uint32_t state[4], const uint8_t block[64], uint32_t x[16]) {
    for (int i = 0; i < 16; ++i)
        x[i] = Md5CoreLoadLe(block + 4 * i);
    uint32_t a = state[0], b = state[1], c = state[2], d = state[3];

    ZR_MD5_STEP(ZR_MD5_F, a, b, c, d, x[0], 0xd76aa478u, 7);
    ZR_MD5_STEP(ZR_MD5_F, d, a, b, c, x[1], 0xe8c7b756u, 12);
    ZR_MD5_STEP(ZR_MD5_F, c, d, a, b, x[2], 0x242070dbu, 17);
    ZR_MD5_STEP(ZR_MD5_F, b, c, d, a, x[3], 0xc1bdceeeu, 22);
    ZR_MD5_STEP(ZR_MD5_F, a, b, c, d, x[4], 0xf57c0fafu, 7);
    ZR_MD5_STEP(ZR_MD5_F, d, a, b, c, x[5], 0x4787c62au, 12);
    ZR_MD5_STEP(ZR_MD5_F, c, d, a, b, x[6], 0xa8304613u, 17);
    ZR_MD5_STEP(ZR_MD5_F, b, c, d, a, x[7], 0xfd469501u, 22);
    ZR_MD5_STEP(ZR_MD5_F, a, b, c, d, x[8], 0x698098d8u, 7);
    ZR_MD5_STEP(ZR_MD5_F, d, a, b, c, x[9], 0x8b44f7afu, 12);
    ZR_MD5_STEP(ZR_MD5_F, c, d, a, b, x[10], 0xffff5bb1u, 17);
    ZR_MD5_STEP(ZR_MD5_F, b, c, d, a, x[11], 0x895cd7beu, 22);
    ZR_MD5_STEP(ZR_MD5_F, a, b, c, d, x[12], 0x6b901122u, 7);
    ZR_MD5_STEP(ZR_MD5_F, d, a, b, c, x[13], 0xfd987193u, 12);
    ZR_MD5_STEP(ZR_MD5_F, c, d, a, b, x[14], 0xa679438eu, 17);
    ZR_MD5_STEP(ZR_MD5_F, b, c, d, a, x[15], 0x49b40821u, 22);

    ZR_MD5_STEP_WITH(ZR_MD5_G, ZR_MD5_EARLY_G, a, b, c, d, x[1], 0xf61e2562u, 5);
    ZR_MD5_STEP_WITH(ZR_MD5_G, ZR_MD5_EARLY_G, d, a, b, c, x[6], 0xc040b340u, 9);
    ZR_MD5_STEP_WITH(ZR_MD5_G, ZR_MD5_EARLY_G, c, d, a, b, x[11], 0x265e5a51u, 14);
    ZR_MD5_STEP_WITH(ZR_MD5_G, ZR_MD5_EARLY_G, b, c, d, a, x[0], 0xe9b6c7aau, 20);
    ZR_MD5_STEP_WITH(ZR_MD5_G, ZR_MD5_EARLY_G, a, b, c, d, x[5], 0xd62f105du, 5);
    ZR_MD5_STEP_WITH(ZR_MD5_G, ZR_MD5_EARLY_G, d, a, b, c, x[10], 0x02441453u, 9);
    ZR_MD5_STEP_WITH(ZR_MD5_G, ZR_MD5_EARLY_G, c, d, a, b, x[15], 0xd8a1e681u, 14);
    ZR_MD5_STEP_WITH(ZR_MD5_G, ZR_MD5_EARLY_G, b, c, d, a, x[4], 0xe7d3fbc8u, 20);
    ZR_MD5_STEP_WITH(ZR_MD5_G, ZR_MD5_EARLY_G, a, b, c, d, x[9], 0x21e1cde6u, 5);
    ZR_MD5_STEP_WITH(ZR_MD5_G, ZR_MD5_EARLY_G, d, a, b, c, x[14], 0xc33707d6u, 9);
    ZR_MD5_STEP_WITH(ZR_MD5_G, ZR_MD5_EARLY_G, c, d, a, b, x[3], 0xf4d50d87u, 14);
    ZR_MD5_STEP_WITH(ZR_MD5_G, ZR_MD5_EARLY_G, b, c, d, a, x[8], 0x455a14edu, 20);
    ZR_MD5_STEP_WITH(ZR_MD5_G, ZR_MD5_EARLY_G, a, b, c, d, x[13], 0xa9e3e905u, 5);
    ZR_MD5_STEP_WITH(ZR_MD5_G, ZR_MD5_EARLY_G, d, a, b, c, x[2], 0xfcefa3f8u, 9);
    ZR_MD5_STEP_WITH(ZR_MD5_G, ZR_MD5_EARLY_G, c, d, a, b, x[7], 0x676f02d9u, 14);
    ZR_MD5_STEP_WITH(ZR_MD5_G, ZR_MD5_EARLY_G, b, c, d, a, x[12], 0x8d2a4c8au, 20);

    ZR_MD5_STEP(ZR_MD5_H, a, b, c, d, x[5], 0xfffa3942u, 4);
    ZR_MD5_STEP(ZR_MD5_H, d, a, b, c, x[8], 0x8771f681u, 11);
    ZR_MD5_STEP(ZR_MD5_H, c, d, a, b, x[11], 0x6d9d6122u, 16);
    ZR_MD5_STEP(ZR_MD5_H, b, c, d, a, x[14], 0xfde5380cu, 23);
    ZR_MD5_STEP(ZR_MD5_H, a, b, c, d, x[1], 0xa4beea44u, 4);
    ZR_MD5_STEP(ZR_MD5_H, d, a, b, c, x[4], 0x4bdecfa9u, 11);
    ZR_MD5_STEP(ZR_MD5_H, c, d, a, b, x[7], 0xf6bb4b60u, 16);
    ZR_MD5_STEP(ZR_MD5_H, b, c, d, a, x[10], 0xbebfbc70u, 23);
    ZR_MD5_STEP(ZR_MD5_H, a, b, c, d, x[13], 0x289b7ec6u, 4);
    ZR_MD5_STEP(ZR_MD5_H, d, a, b, c, x[0], 0xeaa127fau, 11);
    ZR_MD5_STEP(ZR_MD5_H, c, d, a, b, x[3], 0xd4ef3085u, 16);
    ZR_MD5_STEP(ZR_MD5_H, b, c, d, a, x[6], 0x04881d05u, 23);
    ZR_MD5_STEP(ZR_MD5_H, a, b, c, d, x[9], 0xd9d4d039u, 4);
    ZR_MD5_STEP(ZR_MD5_H, d, a, b, c, x[12], 0xe6db99e5u, 11);
    ZR_MD5_STEP(ZR_MD5_H, c, d, a, b, x[15], 0x1fa27cf8u, 16);
    ZR_MD5_STEP(ZR_MD5_H, b, c, d, a, x[2], 0xc4ac5665u, 23);

    ZR_MD5_STEP(ZR_MD5_I, a, b, c, d, x[0], 0xf4292244u, 6);
    ZR_MD5_STEP(ZR_MD5_I, d, a, b, c, x[7], 0x432aff97u, 10);
    ZR_MD5_STEP(ZR_MD5_I, c, d, a, b, x[14], 0xab9423a7u, 15);
    ZR_MD5_STEP(ZR_MD5_I, b, c, d, a, x[5], 0xfc93a039u, 21);
    ZR_MD5_STEP(ZR_MD5_I, a, b, c, d, x[12], 0x655b59c3u, 6);
    ZR_MD5_STEP(ZR_MD5_I, d, a, b, c, x[3], 0x8f0ccc92u, 10);
    ZR_MD5_STEP(ZR_MD5_I, c, d, a, b, x[10], 0xffeff47du, 15);
    ZR_MD5_STEP(ZR_MD5_I, b, c, d, a, x[1], 0x85845dd1u, 21);
    ZR_MD5_STEP(ZR_MD5_I, a, b, c, d, x[8], 0x6fa87e4fu, 6);
    ZR_MD5_STEP(ZR_MD5_I, d, a, b, c, x[15], 0xfe2ce6e0u, 10);
    ZR_MD5_STEP(ZR_MD5_I, c, d, a, b, x[6], 0xa3014314u, 15);
    ZR_MD5_STEP(ZR_MD5_I, b, c, d, a, x[13], 0x4e0811a1u, 21);
    ZR_MD5_STEP(ZR_MD5_I, a, b, c, d, x[4], 0xf7537e82u, 6);
    ZR_MD5_STEP(ZR_MD5_I, d, a, b, c, x[11], 0xbd3af235u, 10);
    ZR_MD5_STEP(ZR_MD5_I, c, d, a, b, x[2], 0x2ad7d2bbu, 15);
    ZR_MD5_STEP(ZR_MD5_I, b, c, d, a, x[9], 0xeb86d391u, 21);

    state[0] += a;
    state[1] += b;
    state[2] += c;
    state[3] += d;
}

#undef ZR_MD5_STEP
#undef ZR_MD5_STEP_WITH
#undef ZR_MD5_EARLY_G
#undef ZR_MD5_EARLY
#undef ZR_MD5_I
#undef ZR_MD5_H
#undef ZR_MD5_G
#undef ZR_MD5_F

#endif
