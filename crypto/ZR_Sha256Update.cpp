// SHA-256 (FIPS 180-2): portable C++, and on x86 processors that have them
// the SHA extensions, chosen once at run time.
#include "crypto/hashcore.h"
#include "crypto/rsa/cpufeatures.h"
#include "crypto/zrcrypto.h"

#include <cstring>

#ifdef ZR_CRYPTO_X86
#include <immintrin.h>
#endif

namespace {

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

// The portable code runs the steps on scalars and extends the schedule four
// words at a time in a generic vector of four words: the compiler turns it
// into the target's vector instructions (SSE2 on any x86-64, NEON on arm64)
// or into scalar code where there are none. Taking the schedule off the
// integer units leaves them to the steps, which are the longer chain.
typedef uint32_t Sha256Vec __attribute__((vector_size(16)));

// Big sigma 0 nested, ((a >>> 9 ^ a) >>> 11 ^ a) >>> 2: one copy of a in
// place of three. Big sigma 1 keeps its three rotations side by side: with
// both nested (fewest instructions) or neither, the steps ran slower.
#define SHA256_BIG0(x) HashRotr(HashRotr(HashRotr((x), 9) ^ (x), 11) ^ (x), 2)
#define SHA256_BIG1(x) (HashRotr((x), 6) ^ HashRotr((x), 11) ^ HashRotr((x), 25))
// One step; wk holds schedule word i plus constant i at i % 16. Each step
// waits on the e and a of the step before, so the sums are grouped to put
// those last: h + wk is ready a step early. Maj(a, b, c) = b ^ ((a ^ b) &
// (b ^ c)), and this step's a ^ b is the next step's b ^ c: carried over in
// y, it saves an operation a step.
#define SHA256_STEP(a, b, c, d, e, f, g, h, i)                                                     \
    t = ((h) + wk[(i)&15]) + ((g) ^ ((e) & ((f) ^ (g)))) + SHA256_BIG1(e);                         \
    (d) += t;                                                                                      \
    x = (a) ^ (b);                                                                                 \
    (h) = t + (SHA256_BIG0(a) + ((b) ^ (x & y)));                                                  \
    y = x
// Four steps from i, with the variables named, not moved: after eight steps
// the names are back where they started.
#define SHA256_FOUR_A(i)                                                                           \
    SHA256_STEP(a, b, c, d, e, f, g, h, (i));                                                      \
    SHA256_STEP(h, a, b, c, d, e, f, g, (i) + 1);                                                  \
    SHA256_STEP(g, h, a, b, c, d, e, f, (i) + 2);                                                  \
    SHA256_STEP(f, g, h, a, b, c, d, e, (i) + 3)
#define SHA256_FOUR_E(i)                                                                           \
    SHA256_STEP(e, f, g, h, a, b, c, d, (i));                                                      \
    SHA256_STEP(d, e, f, g, h, a, b, c, (i) + 1);                                                  \
    SHA256_STEP(c, d, e, f, g, h, a, b, (i) + 2);                                                  \
    SHA256_STEP(b, c, d, e, f, g, h, a, (i) + 3)
// x0 .. x3 hold schedule words i - 16 .. i - 1; x0 becomes words i .. i + 3
// and their sums with the constants go to wk, over words i - 16 .. i - 13,
// which the steps have used. Words i + 2 and i + 3 need the small sigma 1 of
// words i and i + 1, so that sigma is taken twice, on two words each time.
#define SHA256_SCHEDULE(x0, x1, x2, x3, i)                                                         \
    do {                                                                                           \
        Sha256Vec sum, lanes, pair;                                                                \
        Sha256Words1To4(sum, (x2), (x3));                                                          \
        sum += (x0);                                                                               \
        Sha256Words1To4(lanes, (x0), (x1));                                                        \
        Sha256Small0(lanes);                                                                       \
        sum += lanes;                                                                              \
        Sha256Small1Pair(pair, __builtin_shufflevector((x3), (x3), 2, 2, 3, 3));                   \
        sum += __builtin_shufflevector(pair, zero, 0, 2, 4, 4);                                    \
        Sha256Small1Pair(pair, __builtin_shufflevector(sum, sum, 0, 0, 1, 1));                     \
        (x0) = sum + __builtin_shufflevector(zero, pair, 0, 0, 4, 6);                              \
        Sha256AddConstants(wk + ((i)&15), (x0), kSha256K + (i));                                   \
    } while (0)

// The vectors go by reference: a vector passed by value would change the
// calling convention where the target has no vector registers (i686).
inline void Sha256LoadWords(Sha256Vec &v, const uint8_t *bytes) {
    memcpy(&v, bytes, sizeof v);
#if !defined(__BYTE_ORDER__) || __BYTE_ORDER__ != __ORDER_BIG_ENDIAN__
    v = (v << 24) | ((v & 0xff00) << 8) | ((v >> 8) & 0xff00) | (v >> 24);
#endif
}

// out = words 1 .. 4 of x:y. Where the lanes are little-endian this is two
// shifts of 64-bit lanes and a shuffle of them, which any vector unit has;
// the same shuffle on 32-bit lanes took SSE2 twice the instructions.
inline void Sha256Words1To4(Sha256Vec &out, const Sha256Vec &x, const Sha256Vec &y) {
#if !defined(__BYTE_ORDER__) || __BYTE_ORDER__ != __ORDER_BIG_ENDIAN__
    typedef uint64_t Pairs __attribute__((vector_size(16)));
    Pairs low = (Pairs)x, middle = __builtin_shufflevector((Pairs)x, (Pairs)y, 1, 2);
    out = (Sha256Vec)((low >> 32) | (middle << 32));
#else
    out = __builtin_shufflevector(x, y, 1, 2, 3, 4);
#endif
}

// Small sigma 0 of four words; a rotation is two shifts in a vector.
inline void Sha256Small0(Sha256Vec &v) {
    v = (v >> 3) ^ (v >> 7) ^ (v << 25) ^ (v >> 18) ^ (v << 14);
}

// Small sigma 1 of the words in lanes 0 and 2 of x, each also in the lane
// above it, to lanes 0 and 2. A 64-bit lane holding a word twice shifted
// right has the word rotated in its low half (lane 0 or 2 where the lanes
// are little-endian): two rotations for two shifts.
inline void Sha256Small1Pair(Sha256Vec &out, const Sha256Vec &x) {
#if !defined(__BYTE_ORDER__) || __BYTE_ORDER__ != __ORDER_BIG_ENDIAN__
    typedef uint64_t Pairs __attribute__((vector_size(16)));
    Pairs rotated = (Pairs)x >> 17;
    out = (x >> 10) ^ (Sha256Vec)rotated ^ (Sha256Vec)(rotated >> 2);
#else
    out = (x >> 10) ^ (x >> 17) ^ (x << 15) ^ (x >> 19) ^ (x << 13);
#endif
}

inline void Sha256AddConstants(uint32_t *wk, const Sha256Vec &words, const uint32_t *constants) {
    Sha256Vec k;
    memcpy(&k, constants, sizeof k);
    k += words;
    memcpy(wk, &k, sizeof k);
}

void Sha256BlocksPortable(uint32_t *state, const uint8_t *block, uint32_t count) {
    uint32_t a = state[0], b = state[1], c = state[2], d = state[3];
    uint32_t e = state[4], f = state[5], g = state[6], h = state[7];
    const Sha256Vec zero = {0, 0, 0, 0};
    for (; count != 0; --count, block += 64) {
        Sha256Vec x0, x1, x2, x3;
        Sha256LoadWords(x0, block);
        Sha256LoadWords(x1, block + 16);
        Sha256LoadWords(x2, block + 32);
        Sha256LoadWords(x3, block + 48);
        uint32_t wk[16];
        Sha256AddConstants(wk, x0, kSha256K);
        Sha256AddConstants(wk + 4, x1, kSha256K + 4);
        Sha256AddConstants(wk + 8, x2, kSha256K + 8);
        Sha256AddConstants(wk + 12, x3, kSha256K + 12);
        uint32_t t, x, y = b ^ c;
        for (int i = 0; i < 48; i += 16) {
            SHA256_FOUR_A(i);
            SHA256_SCHEDULE(x0, x1, x2, x3, i + 16);
            SHA256_FOUR_E(i + 4);
            SHA256_SCHEDULE(x1, x2, x3, x0, i + 20);
            SHA256_FOUR_A(i + 8);
            SHA256_SCHEDULE(x2, x3, x0, x1, i + 24);
            SHA256_FOUR_E(i + 12);
            SHA256_SCHEDULE(x3, x0, x1, x2, i + 28);
        }
        SHA256_FOUR_A(48);
        SHA256_FOUR_E(52);
        SHA256_FOUR_A(56);
        SHA256_FOUR_E(60);
        a += state[0];
        b += state[1];
        c += state[2];
        d += state[3];
        e += state[4];
        f += state[5];
        g += state[6];
        h += state[7];
        state[0] = a;
        state[1] = b;
        state[2] = c;
        state[3] = d;
        state[4] = e;
        state[5] = f;
        state[6] = g;
        state[7] = h;
    }
}

#ifdef ZR_CRYPTO_X86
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
    Sha256BlocksPortable(state, blocks, count);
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
