#include "crypto/rsachunks.h"
#include "crypto/zrrsakey.h"

namespace {

RsaError SealBlock(const zrrsablockop *op, uint8_t *output, uint64_t *outputLength,
                   const uint8_t *input, uint64_t inputLength) {
    return RsaPublicEncryptBlock(output, outputLength, input, inputLength, op->publicKey,
                                 op->pool);
}

} // namespace

// Type-2 blocks, one per chunk of k - 11 bytes, padded from the pool.
//
// A null key or a key of bits 0 means the built-in public key: a key text
// that failed to parse (bits 0) thus encrypts to the built-in key, not to
// the intended recipient. Callers holding a key from outside check its bits
// before they call.
RsaError ZR_RsaPublicEncrypt(uint8_t *output, uint64_t *total, const uint8_t *data, int64_t length,
                             const RsaPublicKey *key, RandomPool *pool) {
    // The fallback comes first: k is the built-in key's.
    if (key == nullptr || key->bits == 0)
        key = ZR_RsaBuiltinKey();
    const zrrsablockop op = {SealBlock, key, nullptr, pool};
    return ZR_RsaChunked(&op, ZR_RSA_ENCRYPT, key->bits, output, total, data, length);
}
