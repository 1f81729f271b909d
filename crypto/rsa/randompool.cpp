// The random pool of the RSA library and the MD5 it is built on. The pool
// gives nothing until 256 seed bytes went in; each output block is the MD5
// of the 32 state bytes, which then step on.
#include "crypto/rsa/md5core.h"
#include "crypto/rsa/rsa.h"
#include "platform/win32.h"

namespace {

// Each RandomPoolMix subtracts its length from the pool's bytesNeeded count, and
// RandomPoolGenerate refuses to give output until that count reaches zero.
const uint32_t kSeedBytes = 256;

// Only the first byte is 0x80; the other 63 are zero. RsaMd5Final feeds 1 to 64 of them, so the
// length field starts at byte 56 of a block.
const uint8_t kPadding[64] = {0x80};

} // namespace

void RsaMd5Init(RsaMd5Context *context) {
    context->count[0] = context->count[1] = 0;
    context->state[0] = 0x67452301u;
    context->state[1] = 0xefcdab89u;
    context->state[2] = 0x98badcfeu;
    context->state[3] = 0x10325476u;
}

// The decoded words of the block stay in x after the compression, so they are wiped here before
// the stack frame is left.
void RsaMd5Transform(uint32_t state[4], const uint8_t block[64]) {
    uint32_t x[16];
    Md5CoreCompress(state, block, x);
    SecureZeroMemory(x, sizeof x);
}

// count is a 64-bit bit count split across two words. The carry test catches wrap of the low word,
// and length >> 29 adds the bits that length << 3 shifted out: for a length of 2^29, bits is 0 and
// count[1] gains 1.
void RsaMd5Update(RsaMd5Context *context, const uint8_t *data, uint32_t length) {
    uint32_t index = (context->count[0] >> 3) & 0x3F;
    uint32_t bits = length << 3;
    context->count[0] += bits;
    if (context->count[0] < bits)
        context->count[1]++;
    context->count[1] += length >> 29;

    // When the input reaches the end of the partly filled buffer, the buffer is completed and
    // compressed, whole blocks are compressed straight from data, and the tail is buffered from
    // index 0.
    uint32_t room = 64 - index, i = 0;
    if (length >= room) {
        for (uint32_t j = 0; j < room; j++)
            context->buffer[index + j] = data[j];
        RsaMd5Transform(context->state, context->buffer);
        for (i = room; i + 63 < length; i += 64)
            RsaMd5Transform(context->state, data + i);
        index = 0;
    }
    for (uint32_t j = 0; i + j < length; j++)
        context->buffer[index + j] = data[i + j];
}

void RsaMd5Final(uint8_t digest[16], RsaMd5Context *context) {
    uint8_t bits[8];
    // The bit count is encoded before padding, because the padding updates change count.
    RsaMd5Encode(bits, context->count, 8);
    uint32_t index = (context->count[0] >> 3) & 0x3F;
    // With index 60, padLength is 60, and 60 + 60 = 120 leaves 56 bytes in the block.
    uint32_t padLength = index < 56 ? 56 - index : 120 - index;
    RsaMd5Update(context, kPadding, padLength);
    RsaMd5Update(context, bits, 8);
    RsaMd5Encode(digest, context->state, 16);
    // The whole context is zeroed, so it must go through RsaMd5Init again before reuse.
    SecureZeroMemory(context, sizeof *context);
}

void RsaMd5Encode(uint8_t *output, const uint32_t *input, uint32_t length) {
    // length counts bytes, and a tail of length % 4 bytes is not written.
    for (uint32_t i = 0, j = 0; j + 3 < length; i++, j += 4) {
        output[j] = (uint8_t)input[i];
        output[j + 1] = (uint8_t)(input[i] >> 8);
        output[j + 2] = (uint8_t)(input[i] >> 16);
        output[j + 3] = (uint8_t)(input[i] >> 24);
    }
}

void RsaMd5Decode(uint32_t *output, const uint8_t *input, uint32_t length) {
    for (uint32_t i = 0, j = 0; j + 3 < length; i++, j += 4)
        output[i] = Md5CoreLoadLe(input + j);
}

RsaError RandomPoolInit(RandomPool *pool) {
    pool->bytesNeeded = kSeedBytes;
    for (uint8_t &b : pool->state)
        b = 0;
    pool->outputAvailable = 0;
    return 0;
}

RsaError RandomPoolMix(RandomPool *pool, const uint8_t *block, uint32_t length) {
    RsaMd5Context context;
    uint8_t digest[16];
    RsaMd5Init(&context);
    RsaMd5Update(&context, block, length);
    RsaMd5Final(digest, &context);
    // State bytes 0-15 are one big-endian number; the digest adds into it.
    uint32_t carry = 0;
    for (int i = 15; i >= 0; i--) {
        carry += (uint32_t)pool->state[i] + digest[i];
        pool->state[i] = (uint8_t)carry;
        carry >>= 8;
    }
    // The subtraction stops at zero rather than wrapping.
    pool->bytesNeeded = pool->bytesNeeded > length ? pool->bytesNeeded - length : 0;
    SecureZeroMemory(digest, sizeof digest);
    SecureZeroMemory(&carry, sizeof carry);
    return 0;
}

RsaError RandomPoolBytesNeeded(uint32_t *bytesNeeded, RandomPool *pool) {
    *bytesNeeded = pool->bytesNeeded;
    return 0;
}

namespace {

// Not a carry chain: a byte that was 0 becomes 1 and the walk goes on; any
// other byte (0xFF included) takes one more and the walk stops there.
void StepState(uint8_t state[32]) {
    for (int i = 31; i >= 0; i--) {
        uint8_t old = state[i]++;
        if (old != 0)
            break;
    }
}

} // namespace

RsaError RandomPoolGenerate(uint8_t *output, uint32_t length, RandomPool *pool) {
    // Nothing is written while seeding is incomplete.
    if (pool->bytesNeeded != 0)
        return RSA_ERR_NEED_RANDOM;
    uint32_t available = pool->outputAvailable;
    // Unused bytes sit at the end of output, at indices 16 - available to 15. With 5 left and 20
    // wanted, those 5 are copied, a fresh block is made, and its first 15 bytes are taken, leaving
    // 1. A request that exactly uses up the available bytes makes no new block.
    while (length > available) {
        for (uint32_t j = 0; j < available; j++)
            output[j] = pool->output[16 - available + j];
        output += available;
        length -= available;
        RsaMd5Context context;
        RsaMd5Init(&context);
        RsaMd5Update(&context, pool->state, 32);
        RsaMd5Final(pool->output, &context);
        available = 16;
        StepState(pool->state);
    }
    for (uint32_t j = 0; j < length; j++)
        output[j] = pool->output[16 - available + j];
    pool->outputAvailable = available - length;
    return 0;
}

void RandomPoolWipe(RandomPool *pool) {
    SecureZeroMemory(pool, sizeof *pool);
}
