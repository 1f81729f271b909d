// MD5 (RFC 1321).
#include "crypto/hashcore.h"
#include "crypto/rsa/md5core.h"
#include "crypto/zrcrypto.h"

namespace {

// Gives the shared compression core a 16-word scratch array on the stack and folds one 64-byte
// block into state.
void Md5Compress(uint32_t *state, const uint8_t *block) {
    uint32_t words[16];
    Md5CoreCompress(state, block, words);
}

} // namespace

void ZR_Md5Init(zrmd5 *context) {
    // Clears everything in the context before setting the four starting chaining values.
    memset(context, 0, sizeof *context);
    context->state[0] = 0x67452301u;
    context->state[1] = 0xefcdab89u;
    context->state[2] = 0x98badcfeu;
    context->state[3] = 0x10325476u;
}

void ZR_Md5Update(zrmd5 *context, const uint8_t *data, uint32_t length) {
    HashCoreUpdate<zrmd5, Md5Compress>(context, data, length);
}

void ZR_Md5Final(zrmd5 *context, uint8_t digest[16]) {
    HashCoreFinal<zrmd5, Md5Compress, false, false, 4>(context, digest);
}

// Compresses one raw block into the caller's state, with no buffering, counting or padding.
void ZR_Md5Transform(uint32_t state[4], const uint8_t block[64]) {
    Md5Compress(state, block);
}

void ZR_Md5Buffer(uint8_t digest[16], const uint8_t *data, uint32_t length) {
    zrmd5 context;
    ZR_Md5Init(&context);
    ZR_Md5Update(&context, data, length);
    ZR_Md5Final(&context, digest);
}

// Returns 1 when the MD5 of data equals digest, and 0 otherwise.
int32_t ZR_Md5Check(const uint8_t digest[16], const uint8_t *data, uint32_t length) {
    uint8_t actual[16];
    ZR_Md5Buffer(actual, data, length);
    // All 16 bytes are compared before deciding, so the time does not tell
    // how many leading bytes matched.
    uint8_t difference = 0;
    for (int i = 0; i < 16; ++i)
        difference |= uint8_t(actual[i] ^ digest[i]);
    return difference == 0 ? 1 : 0;
}
