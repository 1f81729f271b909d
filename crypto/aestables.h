// The AES tables, computed by the compiler from GF(2^8) arithmetic: nothing
// to build or guard at run time.
#ifndef ZR_CRYPTO_AESTABLES_H
#define ZR_CRYPTO_AESTABLES_H

#include <cstdint>

struct zraestables {
    uint32_t sbox[256];    // byte value in the low 8 bits
    uint32_t invSbox[256]; // likewise
    uint32_t enc[4][256];  // forward round tables; enc[k] is enc[0] rotated right by 8k bits
    uint32_t dec[4][256];  // inverse round tables, rotated alike
    uint32_t rcon[10];     // round constants in the top byte
    // derived[k][x] = dec[k][sbox[x]]: four lookups give InvMixColumns of a
    // word, which turns encryption round keys into decryption ones.
    uint32_t derived[4][256];
};

constexpr uint8_t AesTimes2(uint8_t x) {
    return uint8_t((x << 1) ^ ((x & 0x80) ? 0x1b : 0));
}

constexpr uint8_t AesMultiply(uint8_t x, uint8_t y) {
    uint8_t product = 0;
    for (int bit = 0; bit < 8; ++bit) {
        if (y & (1 << bit))
            product ^= x;
        x = AesTimes2(x);
    }
    return product;
}

constexpr uint8_t AesRotl8(uint8_t x, int n) {
    return uint8_t((x << n) | (x >> (8 - n)));
}

constexpr uint32_t AesRotr32(uint32_t x, int n) {
    return n == 0 ? x : (x >> n) | (x << (32 - n));
}

constexpr uint32_t AesWord(uint8_t b0, uint8_t b1, uint8_t b2, uint8_t b3) {
    return (uint32_t(b0) << 24) | (uint32_t(b1) << 16) | (uint32_t(b2) << 8) | uint32_t(b3);
}

constexpr zraestables AesBuildTables() {
    zraestables t{};
    // Walk the multiplicative group with generator 3: p runs through 3^k and
    // q through 3^-k, so q is the inverse of p.
    uint8_t p = 1, q = 1;
    do {
        p = uint8_t(p ^ AesTimes2(p));
        q = uint8_t(q ^ (q << 1));
        q = uint8_t(q ^ (q << 2));
        q = uint8_t(q ^ (q << 4));
        if (q & 0x80)
            q ^= 0x09;
        uint8_t s =
            uint8_t(q ^ AesRotl8(q, 1) ^ AesRotl8(q, 2) ^ AesRotl8(q, 3) ^ AesRotl8(q, 4) ^ 0x63);
        t.sbox[p] = s;
    } while (p != 1);
    t.sbox[0] = 0x63;
    for (int x = 0; x < 256; ++x)
        t.invSbox[t.sbox[x]] = uint32_t(x);
    for (int x = 0; x < 256; ++x) {
        uint8_t s = uint8_t(t.sbox[x]);
        uint8_t v = uint8_t(t.invSbox[x]);
        uint32_t e = AesWord(AesMultiply(s, 2), s, s, AesMultiply(s, 3));
        uint32_t d =
            AesWord(AesMultiply(v, 14), AesMultiply(v, 9), AesMultiply(v, 13), AesMultiply(v, 11));
        for (int k = 0; k < 4; ++k) {
            t.enc[k][x] = AesRotr32(e, 8 * k);
            t.dec[k][x] = AesRotr32(d, 8 * k);
        }
    }
    for (int k = 0; k < 4; ++k)
        for (int x = 0; x < 256; ++x)
            t.derived[k][x] = t.dec[k][t.sbox[x]];
    uint8_t r = 1;
    for (int i = 0; i < 10; ++i) {
        t.rcon[i] = uint32_t(r) << 24;
        r = AesTimes2(r);
    }
    return t;
}

inline constexpr zraestables kAesTables = AesBuildTables();

#endif
