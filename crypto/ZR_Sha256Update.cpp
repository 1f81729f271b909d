// SHA-256 (FIPS 180-2): portable C++, and on x86 processors that have them
// the SHA extensions, chosen once at run time.
#include "crypto/cpufeatures.h"
#include "crypto/hashcore.h"
#include "crypto/zrcrypto.h"

#ifdef ZR_CRYPTO_X86
#include <immintrin.h>
#endif

namespace {

#define SHA256_BIG0(x) (HashRotr((x), 2) ^ HashRotr((x), 13) ^ HashRotr((x), 22))
#define SHA256_BIG1(x) (HashRotr((x), 6) ^ HashRotr((x), 11) ^ HashRotr((x), 25))
#define SHA256_SMALL0(x) (HashRotr((x), 7) ^ HashRotr((x), 18) ^ ((x) >> 3))
#define SHA256_SMALL1(x) (HashRotr((x), 17) ^ HashRotr((x), 19) ^ ((x) >> 10))
// The schedule keeps only the last 16 words, computed as the steps need them.
#define SHA256_W(i)                                                                                \
    (w[(i)&15] +=                                                                                  \
     SHA256_SMALL1(w[((i) + 14) & 15]) + w[((i) + 9) & 15] + SHA256_SMALL0(w[((i) + 1) & 15]))
// Each step waits on the e and a of the step before, so the sums are
// grouped to put those last: h + k + w is ready a step early.
// Maj(a, b, c) = b ^ ((a ^ b) & (b ^ c)), and this step's a ^ b is the next
// step's b ^ c: carried over in y, it saves an operation a step.
#define SHA256_STEP(a, b, c, d, e, f, g, h, wi, k)                                                 \
    t = (((h) + (k) + (wi)) + ((g) ^ ((e) & ((f) ^ (g))))) + SHA256_BIG1(e);                       \
    (d) += t;                                                                                      \
    x = (a) ^ (b);                                                                                 \
    (h) = t + (SHA256_BIG0(a) + ((b) ^ (x & y)));                                                  \
    y = x
#define SHA256_R0(a, b, c, d, e, f, g, h, i, k) SHA256_STEP(a, b, c, d, e, f, g, h, w[i], k)
#define SHA256_R1(a, b, c, d, e, f, g, h, i, k) SHA256_STEP(a, b, c, d, e, f, g, h, SHA256_W(i), k)

void Sha256CompressPortable(uint32_t *state, const uint8_t *block) {
    uint32_t w[16];
    for (int i = 0; i < 16; ++i)
        w[i] = HashLoadBe(block + 4 * i);
    uint32_t a = state[0], b = state[1], c = state[2], d = state[3];
    uint32_t e = state[4], f = state[5], g = state[6], h = state[7];
    uint32_t t, x, y = b ^ c;

    SHA256_R0(a, b, c, d, e, f, g, h, 0, 0x428a2f98u);
    SHA256_R0(h, a, b, c, d, e, f, g, 1, 0x71374491u);
    SHA256_R0(g, h, a, b, c, d, e, f, 2, 0xb5c0fbcfu);
    SHA256_R0(f, g, h, a, b, c, d, e, 3, 0xe9b5dba5u);
    SHA256_R0(e, f, g, h, a, b, c, d, 4, 0x3956c25bu);
    SHA256_R0(d, e, f, g, h, a, b, c, 5, 0x59f111f1u);
    SHA256_R0(c, d, e, f, g, h, a, b, 6, 0x923f82a4u);
    SHA256_R0(b, c, d, e, f, g, h, a, 7, 0xab1c5ed5u);
    SHA256_R0(a, b, c, d, e, f, g, h, 8, 0xd807aa98u);
    SHA256_R0(h, a, b, c, d, e, f, g, 9, 0x12835b01u);
    SHA256_R0(g, h, a, b, c, d, e, f, 10, 0x243185beu);
    SHA256_R0(f, g, h, a, b, c, d, e, 11, 0x550c7dc3u);
    SHA256_R0(e, f, g, h, a, b, c, d, 12, 0x72be5d74u);
    SHA256_R0(d, e, f, g, h, a, b, c, 13, 0x80deb1feu);
    SHA256_R0(c, d, e, f, g, h, a, b, 14, 0x9bdc06a7u);
    SHA256_R0(b, c, d, e, f, g, h, a, 15, 0xc19bf174u);
    SHA256_R1(a, b, c, d, e, f, g, h, 16, 0xe49b69c1u);
    SHA256_R1(h, a, b, c, d, e, f, g, 17, 0xefbe4786u);
    SHA256_R1(g, h, a, b, c, d, e, f, 18, 0x0fc19dc6u);
    SHA256_R1(f, g, h, a, b, c, d, e, 19, 0x240ca1ccu);
    SHA256_R1(e, f, g, h, a, b, c, d, 20, 0x2de92c6fu);
    SHA256_R1(d, e, f, g, h, a, b, c, 21, 0x4a7484aau);
    SHA256_R1(c, d, e, f, g, h, a, b, 22, 0x5cb0a9dcu);
    SHA256_R1(b, c, d, e, f, g, h, a, 23, 0x76f988dau);
    SHA256_R1(a, b, c, d, e, f, g, h, 24, 0x983e5152u);
    SHA256_R1(h, a, b, c, d, e, f, g, 25, 0xa831c66du);
    SHA256_R1(g, h, a, b, c, d, e, f, 26, 0xb00327c8u);
    SHA256_R1(f, g, h, a, b, c, d, e, 27, 0xbf597fc7u);
    SHA256_R1(e, f, g, h, a, b, c, d, 28, 0xc6e00bf3u);
    SHA256_R1(d, e, f, g, h, a, b, c, 29, 0xd5a79147u);
    SHA256_R1(c, d, e, f, g, h, a, b, 30, 0x06ca6351u);
    SHA256_R1(b, c, d, e, f, g, h, a, 31, 0x14292967u);
    SHA256_R1(a, b, c, d, e, f, g, h, 32, 0x27b70a85u);
    SHA256_R1(h, a, b, c, d, e, f, g, 33, 0x2e1b2138u);
    SHA256_R1(g, h, a, b, c, d, e, f, 34, 0x4d2c6dfcu);
    SHA256_R1(f, g, h, a, b, c, d, e, 35, 0x53380d13u);
    SHA256_R1(e, f, g, h, a, b, c, d, 36, 0x650a7354u);
    SHA256_R1(d, e, f, g, h, a, b, c, 37, 0x766a0abbu);
    SHA256_R1(c, d, e, f, g, h, a, b, 38, 0x81c2c92eu);
    SHA256_R1(b, c, d, e, f, g, h, a, 39, 0x92722c85u);
    SHA256_R1(a, b, c, d, e, f, g, h, 40, 0xa2bfe8a1u);
    SHA256_R1(h, a, b, c, d, e, f, g, 41, 0xa81a664bu);
    SHA256_R1(g, h, a, b, c, d, e, f, 42, 0xc24b8b70u);
    SHA256_R1(f, g, h, a, b, c, d, e, 43, 0xc76c51a3u);
    SHA256_R1(e, f, g, h, a, b, c, d, 44, 0xd192e819u);
    SHA256_R1(d, e, f, g, h, a, b, c, 45, 0xd6990624u);
    SHA256_R1(c, d, e, f, g, h, a, b, 46, 0xf40e3585u);
    SHA256_R1(b, c, d, e, f, g, h, a, 47, 0x106aa070u);
    SHA256_R1(a, b, c, d, e, f, g, h, 48, 0x19a4c116u);
    SHA256_R1(h, a, b, c, d, e, f, g, 49, 0x1e376c08u);
    SHA256_R1(g, h, a, b, c, d, e, f, 50, 0x2748774cu);
    SHA256_R1(f, g, h, a, b, c, d, e, 51, 0x34b0bcb5u);
    SHA256_R1(e, f, g, h, a, b, c, d, 52, 0x391c0cb3u);
    SHA256_R1(d, e, f, g, h, a, b, c, 53, 0x4ed8aa4au);
    SHA256_R1(c, d, e, f, g, h, a, b, 54, 0x5b9cca4fu);
    SHA256_R1(b, c, d, e, f, g, h, a, 55, 0x682e6ff3u);
    SHA256_R1(a, b, c, d, e, f, g, h, 56, 0x748f82eeu);
    SHA256_R1(h, a, b, c, d, e, f, g, 57, 0x78a5636fu);
    SHA256_R1(g, h, a, b, c, d, e, f, 58, 0x84c87814u);
    SHA256_R1(f, g, h, a, b, c, d, e, 59, 0x8cc70208u);
    SHA256_R1(e, f, g, h, a, b, c, d, 60, 0x90befffau);
    SHA256_R1(d, e, f, g, h, a, b, c, 61, 0xa4506cebu);
    SHA256_R1(c, d, e, f, g, h, a, b, 62, 0xbef9a3f7u);
    SHA256_R1(b, c, d, e, f, g, h, a, 63, 0xc67178f2u);

    state[0] += a;
    state[1] += b;
    state[2] += c;
    state[3] += d;
    state[4] += e;
    state[5] += f;
    state[6] += g;
    state[7] += h;
}

#ifdef ZR_CRYPTO_X86
const uint32_t kSha256K[64] = {
    0x428a2f98u, 0x71374491u, 0xb5c0fbcfu, 0xe9b5dba5u, 0x3956c25bu, 0x59f111f1u, 0x923f82a4u,
    0xab1c5ed5u, 0xd807aa98u, 0x12835b01u, 0x243185beu, 0x550c7dc3u, 0x72be5d74u, 0x80deb1feu,
    0x9bdc06a7u, 0xc19bf174u, 0xe49b69c1u, 0xefbe4786u, 0x0fc19dc6u, 0x240ca1ccu, 0x2de92c6fu,
    0x4a7484aau, 0x5cb0a9dcu, 0x76f988dau, 0x983e5152u, 0xa831c66du, 0xb00327c8u, 0xbf597fc7u,
    0xc6e00bf3u, 0xd5a79147u, 0x06ca6351u, 0x14292967u, 0x27b70a85u, 0x2e1b2138u, 0x4d2c6dfcu,
    0x53380d13u, 0x650a7354u, 0x766a0abbu, 0x81c2c92eu, 0x92722c85u, 0xa2bfe8a1u, 0xa81a664bu,
    0xc24b8b70u, 0xc76c51a3u, 0xd192e819u, 0xd6990624u, 0xf40e3585u, 0x106aa070u, 0x19a4c116u,
    0x1e376c08u, 0x2748774cu, 0x34b0bcb5u, 0x391c0cb3u, 0x4ed8aa4au, 0x5b9cca4fu, 0x682e6ff3u,
    0x748f82eeu, 0x78a5636fu, 0x84c87814u, 0x8cc70208u, 0x90befffau, 0xa4506cebu, 0xbef9a3f7u,
    0xc67178f2u};

// The SHA extensions keep the state as ABEF and CDGH and do two steps per
// sha256rnds2; sha256msg1 and sha256msg2 extend the schedule four words at a
// time, msg[g % 4] holding words 4g .. 4g + 3.
__attribute__((target("sha,sse4.1"))) void Sha256BlocksShaExt(uint32_t *state, const uint8_t *block,
                                                              uint32_t count) {
    const __m128i byteSwap = _mm_set_epi64x(0x0c0d0e0f08090a0bLL, 0x0405060700010203LL);
    __m128i dcba = _mm_loadu_si128((const __m128i *)state);
    __m128i hgfe = _mm_loadu_si128((const __m128i *)(state + 4));
    __m128i cdab = _mm_shuffle_epi32(dcba, 0xB1);
    __m128i efgh = _mm_shuffle_epi32(hgfe, 0x1B);
    __m128i abef = _mm_alignr_epi8(cdab, efgh, 8);
    __m128i cdgh = _mm_blend_epi16(efgh, cdab, 0xF0);
    for (; count != 0; --count, block += 64) {
        const __m128i abefStart = abef, cdghStart = cdgh;
        __m128i msg[4];
#pragma GCC unroll 16
        for (int g = 0; g < 16; g++) {
            if (g < 4)
                msg[g] =
                    _mm_shuffle_epi8(_mm_loadu_si128((const __m128i *)(block + 16 * g)), byteSwap);
            __m128i words =
                _mm_add_epi32(msg[g % 4], _mm_loadu_si128((const __m128i *)(kSha256K + 4 * g)));
            cdgh = _mm_sha256rnds2_epu32(cdgh, abef, words);
            if (g >= 3 && g <= 14) {
                __m128i next = _mm_add_epi32(msg[(g + 1) % 4],
                                             _mm_alignr_epi8(msg[g % 4], msg[(g + 3) % 4], 4));
                msg[(g + 1) % 4] = _mm_sha256msg2_epu32(next, msg[g % 4]);
            }
            abef = _mm_sha256rnds2_epu32(abef, cdgh, _mm_shuffle_epi32(words, 0x0E));
            if (g >= 1 && g <= 12)
                msg[(g + 3) % 4] = _mm_sha256msg1_epu32(msg[(g + 3) % 4], msg[g % 4]);
        }
        abef = _mm_add_epi32(abef, abefStart);
        cdgh = _mm_add_epi32(cdgh, cdghStart);
    }
    __m128i feba = _mm_shuffle_epi32(abef, 0x1B);
    __m128i dchg = _mm_shuffle_epi32(cdgh, 0xB1);
    _mm_storeu_si128((__m128i *)state, _mm_blend_epi16(feba, dchg, 0xF0));
    _mm_storeu_si128((__m128i *)(state + 4), _mm_alignr_epi8(dchg, feba, 8));
}

#endif

void Sha256Blocks(uint32_t *state, const uint8_t *blocks, uint32_t count) {
#ifdef ZR_CRYPTO_X86
    if (ZR_CpuHasShaExtensions() && !ZR_CryptoPortableOnly())
        return Sha256BlocksShaExt(state, blocks, count);
#endif
    HashBlocksOf<Sha256CompressPortable>(state, blocks, count);
}

void Sha256Compress(uint32_t *state, const uint8_t *block) {
    Sha256Blocks(state, block, 1);
}

} // namespace

void ZR_Sha256Init(zrsha256 *context) {
    memset(context, 0, sizeof *context);
    context->state[0] = 0x6a09e667u;
    context->state[1] = 0xbb67ae85u;
    context->state[2] = 0x3c6ef372u;
    context->state[3] = 0xa54ff53au;
    context->state[4] = 0x510e527fu;
    context->state[5] = 0x9b05688cu;
    context->state[6] = 0x1f83d9abu;
    context->state[7] = 0x5be0cd19u;
}

void ZR_Sha256Update(zrsha256 *context, const uint8_t *data, uint32_t length) {
    HashCoreUpdate<zrsha256, Sha256Compress, Sha256Blocks>(context, data, length);
}

void ZR_Sha256Final(zrsha256 *context, uint8_t digest[32]) {
    HashCoreFinal<zrsha256, Sha256Compress, true, true, 8>(context, digest);
}

void ZR_Sha256Transform(uint32_t state[8], const uint8_t block[64]) {
    Sha256Compress(state, block);
}
