// SHA-1 (FIPS 180-2).
#include "crypto/hashcore.h"
#include "crypto/zrcrypto.h"

namespace {

// The schedule keeps only the last 16 words, computed as the steps need them.
#define SHA1_W(i)                                                                                  \
    (w[(i)&15] =                                                                                   \
         HashRotl(w[((i) + 13) & 15] ^ w[((i) + 8) & 15] ^ w[((i) + 2) & 15] ^ w[(i)&15], 1))
// The step's result goes into e and b is rotated in place; callers rotate the argument names
// instead of moving values, so the next step's a is this step's e.
#define SHA1_STEP(a, b, c, d, e, f, wi, k)                                                         \
    (e) += HashRotl((a), 5) + (f) + (wi) + (k);                                                    \
    (b) = HashRotl((b), 30)
// Steps 0 to 15 read the loaded words straight from w; d ^ (b & (c ^ d)) takes c's bit where b has
// a 1 and d's where it has a 0, one operation fewer than (b & c) | (~b & d).
#define SHA1_R0(a, b, c, d, e, i)                                                                  \
    SHA1_STEP(a, b, c, d, e, ((d) ^ ((b) & ((c) ^ (d)))), w[i], 0x5a827999u)
// From step 16 on, the schedule is extended first: SHA1_W(16) writes w[0] from w[13], w[8], w[2]
// and w[0], so each slot is overwritten only at its old word's last use.
#define SHA1_R1(a, b, c, d, e, i)                                                                  \
    SHA1_STEP(a, b, c, d, e, ((d) ^ ((b) & ((c) ^ (d)))), SHA1_W(i), 0x5a827999u)
#define SHA1_R2(a, b, c, d, e, i)                                                                  \
    SHA1_STEP(a, b, c, d, e, ((b) ^ (c) ^ (d)), SHA1_W(i), 0x6ed9eba1u)
// Majority of b, c and d: a bit is set where at least two of them have it.
#define SHA1_R3(a, b, c, d, e, i)                                                                  \
    SHA1_STEP(a, b, c, d, e, (((b) & (c)) | ((d) & ((b) | (c)))), SHA1_W(i), 0x8f1bbcdcu)
#define SHA1_R4(a, b, c, d, e, i)                                                                  \
    SHA1_STEP(a, b, c, d, e, ((b) ^ (c) ^ (d)), SHA1_W(i), 0xca62c1d6u)

// Compresses one 64-byte block into the five-word state, with no buffering or length counting of
// its own.
void Sha1Compress(uint32_t *state, const uint8_t *block) {
    uint32_t w[16];
    for (int i = 0; i < 16; ++i)
        w[i] = HashLoadBe(block + 4 * i);
    uint32_t a = state[0], b = state[1], c = state[2], d = state[3], e = state[4];

    // Every fifth step the names return to a, b, c, d, e, so the 80 steps are 16 turns of this
    // five-call pattern.
    SHA1_R0(a, b, c, d, e, 0);
    SHA1_R0(e, a, b, c, d, 1);
    SHA1_R0(d, e, a, b, c, 2);
    SHA1_R0(c, d, e, a, b, 3);
    SHA1_R0(b, c, d, e, a, 4);
    SHA1_R0(a, b, c, d, e, 5);
    SHA1_R0(e, a, b, c, d, 6);
    SHA1_R0(d, e, a, b, c, 7);
    SHA1_R0(c, d, e, a, b, 8);
    SHA1_R0(b, c, d, e, a, 9);
    SHA1_R0(a, b, c, d, e, 10);
    SHA1_R0(e, a, b, c, d, 11);
    SHA1_R0(d, e, a, b, c, 12);
    SHA1_R0(c, d, e, a, b, 13);
    SHA1_R0(b, c, d, e, a, 14);
    SHA1_R0(a, b, c, d, e, 15);
    SHA1_R1(e, a, b, c, d, 16);
    SHA1_R1(d, e, a, b, c, 17);
    SHA1_R1(c, d, e, a, b, 18);
    SHA1_R1(b, c, d, e, a, 19);
    SHA1_R2(a, b, c, d, e, 20);
    SHA1_R2(e, a, b, c, d, 21);
    SHA1_R2(d, e, a, b, c, 22);
    SHA1_R2(c, d, e, a, b, 23);
    SHA1_R2(b, c, d, e, a, 24);
    SHA1_R2(a, b, c, d, e, 25);
    SHA1_R2(e, a, b, c, d, 26);
    SHA1_R2(d, e, a, b, c, 27);
    SHA1_R2(c, d, e, a, b, 28);
    SHA1_R2(b, c, d, e, a, 29);
    SHA1_R2(a, b, c, d, e, 30);
    SHA1_R2(e, a, b, c, d, 31);
    SHA1_R2(d, e, a, b, c, 32);
    SHA1_R2(c, d, e, a, b, 33);
    SHA1_R2(b, c, d, e, a, 34);
    SHA1_R2(a, b, c, d, e, 35);
    SHA1_R2(e, a, b, c, d, 36);
    SHA1_R2(d, e, a, b, c, 37);
    SHA1_R2(c, d, e, a, b, 38);
    SHA1_R2(b, c, d, e, a, 39);
    SHA1_R3(a, b, c, d, e, 40);
    SHA1_R3(e, a, b, c, d, 41);
    SHA1_R3(d, e, a, b, c, 42);
    SHA1_R3(c, d, e, a, b, 43);
    SHA1_R3(b, c, d, e, a, 44);
    SHA1_R3(a, b, c, d, e, 45);
    SHA1_R3(e, a, b, c, d, 46);
    SHA1_R3(d, e, a, b, c, 47);
    SHA1_R3(c, d, e, a, b, 48);
    SHA1_R3(b, c, d, e, a, 49);
    SHA1_R3(a, b, c, d, e, 50);
    SHA1_R3(e, a, b, c, d, 51);
    SHA1_R3(d, e, a, b, c, 52);
    SHA1_R3(c, d, e, a, b, 53);
    SHA1_R3(b, c, d, e, a, 54);
    SHA1_R3(a, b, c, d, e, 55);
    SHA1_R3(e, a, b, c, d, 56);
    SHA1_R3(d, e, a, b, c, 57);
    SHA1_R3(c, d, e, a, b, 58);
    SHA1_R3(b, c, d, e, a, 59);
    SHA1_R4(a, b, c, d, e, 60);
    SHA1_R4(e, a, b, c, d, 61);
    SHA1_R4(d, e, a, b, c, 62);
    SHA1_R4(c, d, e, a, b, 63);
    SHA1_R4(b, c, d, e, a, 64);
    SHA1_R4(a, b, c, d, e, 65);
    SHA1_R4(e, a, b, c, d, 66);
    SHA1_R4(d, e, a, b, c, 67);
    SHA1_R4(c, d, e, a, b, 68);
    SHA1_R4(b, c, d, e, a, 69);
    SHA1_R4(a, b, c, d, e, 70);
    SHA1_R4(e, a, b, c, d, 71);
    SHA1_R4(d, e, a, b, c, 72);
    SHA1_R4(c, d, e, a, b, 73);
    SHA1_R4(b, c, d, e, a, 74);
    SHA1_R4(a, b, c, d, e, 75);
    SHA1_R4(e, a, b, c, d, 76);
    SHA1_R4(d, e, a, b, c, 77);
    SHA1_R4(c, d, e, a, b, 78);
    SHA1_R4(b, c, d, e, a, 79);

    // The working variables are added back into the chaining state modulo 2^32, so each block's
    // result depends on the state before it.
    state[0] += a;
    state[1] += b;
    state[2] += c;
    state[3] += d;
    state[4] += e;
}

} // namespace

void ZR_Sha1Init(zrsha1 *context) {
    // The whole context is zeroed before the five initial state words are set, so nothing from an
    // earlier use carries over.
    memset(context, 0, sizeof *context);
    context->state[0] = 0x67452301u;
    context->state[1] = 0xefcdab89u;
    context->state[2] = 0x98badcfeu;
    context->state[3] = 0x10325476u;
    context->state[4] = 0xc3d2e1f0u;
}

// The length is 32 bits, so one call takes under 4 GiB; longer input goes in several calls.
void ZR_Sha1Update(zrsha1 *context, const uint8_t *data, uint32_t length) {
    HashCoreUpdate<zrsha1, Sha1Compress>(context, data, length);
}

void ZR_Sha1Final(zrsha1 *context, uint8_t digest[20]) {
    HashCoreFinal<zrsha1, Sha1Compress, true, true, 5>(context, digest);
}

// Runs the compression on one block directly, skipping the buffering and length tracking of
// ZR_Sha1Update and ZR_Sha1Final.
void ZR_Sha1Transform(uint32_t state[5], const uint8_t block[64]) {
    Sha1Compress(state, block);
}
