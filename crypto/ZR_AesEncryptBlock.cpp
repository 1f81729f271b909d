// AES blocks (FIPS-197): the table-driven form, and AES-NI on x86 processors
// that have it; the block-by-block buffer mode.
#include <cstring>

#include "crypto/aestables.h"
#include "crypto/hashcore.h"
#include "crypto/rsa/cpufeatures.h"
#include "crypto/zrcrypto.h"

#ifdef ZR_CRYPTO_X86
#include <immintrin.h>
#endif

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

#ifdef ZR_CRYPTO_X86
// The schedule's words are big-endian numbers of four key bytes: a byte swap
// within each 32-bit lane gives the bytes in the order AES-NI takes. The
// decryption words are those of the equivalent inverse cipher, which is what
// aesdec expects. Eight blocks go at a time, so that each round's
// instructions overlap; a fixed round count lets the compiler unroll.
template <bool Encrypt, int Rounds>
__attribute__((target("aes,ssse3"))) void
AesBlocksNiRounds(const uint32_t *words, const uint8_t *in, uint8_t *out, uint32_t count) {
    const __m128i swap = _mm_set_epi8(12, 13, 14, 15, 8, 9, 10, 11, 4, 5, 6, 7, 0, 1, 2, 3);
    __m128i keys[Rounds + 1];
#pragma GCC unroll 15
    for (int r = 0; r <= Rounds; r++)
        keys[r] = _mm_shuffle_epi8(_mm_loadu_si128((const __m128i *)(words + 4 * r)), swap);
    for (; count >= 8; count -= 8, in += 128, out += 128) {
        __m128i b[8];
#pragma GCC unroll 8
        for (int i = 0; i < 8; i++)
            b[i] = _mm_xor_si128(_mm_loadu_si128((const __m128i *)(in + 16 * i)), keys[0]);
#pragma GCC unroll 14
        for (int r = 1; r < Rounds; r++) {
#pragma GCC unroll 8
            for (int i = 0; i < 8; i++)
                b[i] = Encrypt ? _mm_aesenc_si128(b[i], keys[r]) : _mm_aesdec_si128(b[i], keys[r]);
        }
#pragma GCC unroll 8
        for (int i = 0; i < 8; i++) {
            b[i] = Encrypt ? _mm_aesenclast_si128(b[i], keys[Rounds])
                           : _mm_aesdeclast_si128(b[i], keys[Rounds]);
            _mm_storeu_si128((__m128i *)(out + 16 * i), b[i]);
        }
    }
    for (; count != 0; count--, in += 16, out += 16) {
        __m128i b = _mm_xor_si128(_mm_loadu_si128((const __m128i *)in), keys[0]);
#pragma GCC unroll 14
        for (int r = 1; r < Rounds; r++)
            b = Encrypt ? _mm_aesenc_si128(b, keys[r]) : _mm_aesdec_si128(b, keys[r]);
        b = Encrypt ? _mm_aesenclast_si128(b, keys[Rounds]) : _mm_aesdeclast_si128(b, keys[Rounds]);
        _mm_storeu_si128((__m128i *)out, b);
    }
}

template <bool Encrypt>
void AesBlocksNi(const zraes *context, const uint8_t *in, uint8_t *out, uint32_t count) {
    const uint32_t *words = Encrypt ? context->encRoundKeys : context->decRoundKeys;
    if (context->rounds == 10)
        AesBlocksNiRounds<Encrypt, 10>(words, in, out, count);
    else if (context->rounds == 12)
        AesBlocksNiRounds<Encrypt, 12>(words, in, out, count);
    else
        AesBlocksNiRounds<Encrypt, 14>(words, in, out, count);
}
#endif

#ifdef ZR_CRYPTO_X86
template <bool Encrypt> void AesBlockNi(const zraes *context, const uint8_t *in, uint8_t *out) {
    AesBlocksNi<Encrypt>(context, in, out, 1);
}
#endif

bool UseAesNi() {
    return ZR_CpuHasAesNi() && !ZR_CryptoPortableOnly();
}

// Electronic-codebook use of a block call, in place. A tail of 1-15 bytes is
// zero-filled to a block and only its first bytes are kept: whole blocks
// survive an encrypt-decrypt round trip, a tail does not. Stored ciphertext
// depends on this exact output, so it stays. block is the table-driven
// call; with AES-NI the whole blocks go in one call and the tail through
// AES-NI too.
template <bool Encrypt>
void AesBuffer(const zraes *context, uint8_t *buffer, int32_t length,
               void (*block)(const zraes *, const uint8_t *, uint8_t *)) {
    if (length <= 0)
        return;
    uint32_t remaining = uint32_t(length);
#ifdef ZR_CRYPTO_X86
    if (UseAesNi()) {
        AesBlocksNi<Encrypt>(context, buffer, buffer, remaining / 16);
        buffer += remaining & ~15u;
        remaining &= 15;
        block = AesBlockNi<Encrypt>;
    }
#endif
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

void AesEncryptTables(const zraes *context, const uint8_t input[16], uint8_t output[16]);
void AesDecryptTables(const zraes *context, const uint8_t input[16], uint8_t output[16]);

} // namespace

void ZR_AesEncryptBlock(const zraes *context, const uint8_t input[16], uint8_t output[16]) {
#ifdef ZR_CRYPTO_X86
    if (UseAesNi())
        return AesBlocksNi<true>(context, input, output, 1);
#endif
    AesEncryptTables(context, input, output);
}

void ZR_AesDecryptBlock(const zraes *context, const uint8_t input[16], uint8_t output[16]) {
#ifdef ZR_CRYPTO_X86
    if (UseAesNi())
        return AesBlocksNi<false>(context, input, output, 1);
#endif
    AesDecryptTables(context, input, output);
}

namespace {

void AesEncryptTables(const zraes *context, const uint8_t input[16], uint8_t output[16]) {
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

void AesDecryptTables(const zraes *context, const uint8_t input[16], uint8_t output[16]) {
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

} // namespace

// Only whole blocks survive a round trip: a tail's lost bytes are not kept.
void ZR_AesEncryptBuffer(const zraes *context, uint8_t *buffer, int32_t length) {
    AesBuffer<true>(context, buffer, length, AesEncryptTables);
}

void ZR_AesDecryptBuffer(const zraes *context, uint8_t *buffer, int32_t length) {
    AesBuffer<false>(context, buffer, length, AesDecryptTables);
}
