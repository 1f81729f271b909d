// AES blocks (FIPS-197, table-driven form) and the block-by-block buffer mode.
#include <cstring>

#include "crypto/aestables.h"
#include "crypto/hashcore.h"
#include "crypto/zrcrypto.h"

namespace {

// One full round from (i0..i3) into (o0..o3) with round key words k[0..3].
#define AES_ENC_ROUND(o0, o1, o2, o3, i0, i1, i2, i3, k)                                           \
    o0 = te[0][i0 >> 24] ^ te[1][(i1 >> 16) & 255] ^ te[2][(i2 >> 8) & 255] ^ te[3][i3 & 255] ^    \
         (k)[0];                                                                                   \
    o1 = te[0][i1 >> 24] ^ te[1][(i2 >> 16) & 255] ^ te[2][(i3 >> 8) & 255] ^ te[3][i0 & 255] ^    \
         (k)[1];                                                                                   \
    o2 = te[0][i2 >> 24] ^ te[1][(i3 >> 16) & 255] ^ te[2][(i0 >> 8) & 255] ^ te[3][i1 & 255] ^    \
         (k)[2];                                                                                   \
    o3 = te[0][i3 >> 24] ^ te[1][(i0 >> 16) & 255] ^ te[2][(i1 >> 8) & 255] ^ te[3][i2 & 255] ^    \
         (k)[3]
#define AES_DEC_ROUND(o0, o1, o2, o3, i0, i1, i2, i3, k)                                           \
    o0 = td[0][i0 >> 24] ^ td[1][(i3 >> 16) & 255] ^ td[2][(i2 >> 8) & 255] ^ td[3][i1 & 255] ^    \
         (k)[0];                                                                                   \
    o1 = td[0][i1 >> 24] ^ td[1][(i0 >> 16) & 255] ^ td[2][(i3 >> 8) & 255] ^ td[3][i2 & 255] ^    \
         (k)[1];                                                                                   \
    o2 = td[0][i2 >> 24] ^ td[1][(i1 >> 16) & 255] ^ td[2][(i0 >> 8) & 255] ^ td[3][i3 & 255] ^    \
         (k)[2];                                                                                   \
    o3 = td[0][i3 >> 24] ^ td[1][(i2 >> 16) & 255] ^ td[2][(i1 >> 8) & 255] ^ td[3][i0 & 255] ^    \
         (k)[3]

// Electronic-codebook use of a block call, in place. A tail of 1-15 bytes is
// zero-filled to a block and only its first bytes are kept: whole blocks
// survive an encrypt-decrypt round trip, a tail does not. Stored ciphertext
// depends on this exact output, so it stays.
void AesBuffer(const zraes *context, uint8_t *buffer, int32_t length,
               void (*block)(const zraes *, const uint8_t *, uint8_t *)) {
    if (length <= 0)
        return;
    uint32_t remaining = uint32_t(length);
    uint8_t out[16];
    while (remaining > 15) {
        block(context, buffer, out);
        memcpy(buffer, out, 16);
        buffer += 16;
        remaining -= 16;
    }
    if (remaining != 0) {
        uint8_t in[16] = {0};
        memcpy(in, buffer, remaining);
        block(context, in, out);
        memcpy(buffer, out, remaining);
    }
}

} // namespace

void ZR_AesEncryptBlock(const zraes *context, const uint8_t input[16], uint8_t output[16]) {
    const auto &te = kAesTables.enc;
    const uint32_t *rk = context->encRoundKeys;
    uint32_t s0 = HashLoadBe(input) ^ rk[0];
    uint32_t s1 = HashLoadBe(input + 4) ^ rk[1];
    uint32_t s2 = HashLoadBe(input + 8) ^ rk[2];
    uint32_t s3 = HashLoadBe(input + 12) ^ rk[3];
    uint32_t t0, t1, t2, t3;
    // Nine full rounds always, two more for 192-bit keys and two more again
    // for 256-bit keys; the last round follows.
    AES_ENC_ROUND(t0, t1, t2, t3, s0, s1, s2, s3, rk + 4);
    AES_ENC_ROUND(s0, s1, s2, s3, t0, t1, t2, t3, rk + 8);
    AES_ENC_ROUND(t0, t1, t2, t3, s0, s1, s2, s3, rk + 12);
    AES_ENC_ROUND(s0, s1, s2, s3, t0, t1, t2, t3, rk + 16);
    AES_ENC_ROUND(t0, t1, t2, t3, s0, s1, s2, s3, rk + 20);
    AES_ENC_ROUND(s0, s1, s2, s3, t0, t1, t2, t3, rk + 24);
    AES_ENC_ROUND(t0, t1, t2, t3, s0, s1, s2, s3, rk + 28);
    AES_ENC_ROUND(s0, s1, s2, s3, t0, t1, t2, t3, rk + 32);
    AES_ENC_ROUND(t0, t1, t2, t3, s0, s1, s2, s3, rk + 36);
    if (context->rounds > 10) {
        AES_ENC_ROUND(s0, s1, s2, s3, t0, t1, t2, t3, rk + 40);
        AES_ENC_ROUND(t0, t1, t2, t3, s0, s1, s2, s3, rk + 44);
        if (context->rounds > 12) {
            AES_ENC_ROUND(s0, s1, s2, s3, t0, t1, t2, t3, rk + 48);
            AES_ENC_ROUND(t0, t1, t2, t3, s0, s1, s2, s3, rk + 52);
        }
    }
    rk += 4 * context->rounds;
    const uint32_t *s = kAesTables.sbox;
    HashStoreBe(output + 0, ((s[t0 >> 24] << 24) | (s[(t1 >> 16) & 255] << 16) |
                             (s[(t2 >> 8) & 255] << 8) | s[t3 & 255]) ^
                                rk[0]);
    HashStoreBe(output + 4, ((s[t1 >> 24] << 24) | (s[(t2 >> 16) & 255] << 16) |
                             (s[(t3 >> 8) & 255] << 8) | s[t0 & 255]) ^
                                rk[1]);
    HashStoreBe(output + 8, ((s[t2 >> 24] << 24) | (s[(t3 >> 16) & 255] << 16) |
                             (s[(t0 >> 8) & 255] << 8) | s[t1 & 255]) ^
                                rk[2]);
    HashStoreBe(output + 12, ((s[t3 >> 24] << 24) | (s[(t0 >> 16) & 255] << 16) |
                              (s[(t1 >> 8) & 255] << 8) | s[t2 & 255]) ^
                                 rk[3]);
}

void ZR_AesDecryptBlock(const zraes *context, const uint8_t input[16], uint8_t output[16]) {
    const auto &td = kAesTables.dec;
    const uint32_t *rk = context->decRoundKeys;
    uint32_t s0 = HashLoadBe(input) ^ rk[0];
    uint32_t s1 = HashLoadBe(input + 4) ^ rk[1];
    uint32_t s2 = HashLoadBe(input + 8) ^ rk[2];
    uint32_t s3 = HashLoadBe(input + 12) ^ rk[3];
    uint32_t t0, t1, t2, t3;
    // Nine full rounds always, two more for 192-bit keys and two more again
    // for 256-bit keys; the last round follows.
    AES_DEC_ROUND(t0, t1, t2, t3, s0, s1, s2, s3, rk + 4);
    AES_DEC_ROUND(s0, s1, s2, s3, t0, t1, t2, t3, rk + 8);
    AES_DEC_ROUND(t0, t1, t2, t3, s0, s1, s2, s3, rk + 12);
    AES_DEC_ROUND(s0, s1, s2, s3, t0, t1, t2, t3, rk + 16);
    AES_DEC_ROUND(t0, t1, t2, t3, s0, s1, s2, s3, rk + 20);
    AES_DEC_ROUND(s0, s1, s2, s3, t0, t1, t2, t3, rk + 24);
    AES_DEC_ROUND(t0, t1, t2, t3, s0, s1, s2, s3, rk + 28);
    AES_DEC_ROUND(s0, s1, s2, s3, t0, t1, t2, t3, rk + 32);
    AES_DEC_ROUND(t0, t1, t2, t3, s0, s1, s2, s3, rk + 36);
    if (context->rounds > 10) {
        AES_DEC_ROUND(s0, s1, s2, s3, t0, t1, t2, t3, rk + 40);
        AES_DEC_ROUND(t0, t1, t2, t3, s0, s1, s2, s3, rk + 44);
        if (context->rounds > 12) {
            AES_DEC_ROUND(s0, s1, s2, s3, t0, t1, t2, t3, rk + 48);
            AES_DEC_ROUND(t0, t1, t2, t3, s0, s1, s2, s3, rk + 52);
        }
    }
    rk += 4 * context->rounds;
    const uint32_t *s = kAesTables.invSbox;
    HashStoreBe(output + 0, ((s[t0 >> 24] << 24) | (s[(t3 >> 16) & 255] << 16) |
                             (s[(t2 >> 8) & 255] << 8) | s[t1 & 255]) ^
                                rk[0]);
    HashStoreBe(output + 4, ((s[t1 >> 24] << 24) | (s[(t0 >> 16) & 255] << 16) |
                             (s[(t3 >> 8) & 255] << 8) | s[t2 & 255]) ^
                                rk[1]);
    HashStoreBe(output + 8, ((s[t2 >> 24] << 24) | (s[(t1 >> 16) & 255] << 16) |
                             (s[(t0 >> 8) & 255] << 8) | s[t3 & 255]) ^
                                rk[2]);
    HashStoreBe(output + 12, ((s[t3 >> 24] << 24) | (s[(t2 >> 16) & 255] << 16) |
                              (s[(t1 >> 8) & 255] << 8) | s[t0 & 255]) ^
                                 rk[3]);
}

// Only whole blocks survive a round trip: a tail's lost bytes are not kept.
void ZR_AesEncryptBuffer(const zraes *context, uint8_t *buffer, int32_t length) {
    AesBuffer(context, buffer, length, ZR_AesEncryptBlock);
}

void ZR_AesDecryptBuffer(const zraes *context, uint8_t *buffer, int32_t length) {
    AesBuffer(context, buffer, length, ZR_AesDecryptBlock);
}
