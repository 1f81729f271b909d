#include "crypto/rsachunks.h"
#include "crypto/zrrsakey.h"

namespace {

RsaError SealBlock(const zrrsablockop *op, uint8_t *output, uint64_t *outputLength,
                   const uint8_t *input, uint64_t inputLength) {
    return RsaPublicEncryptBlock(output, outputLength, input, inputLength, op->publicKey, op->pool);
}

} // namespace

// Type-2 blocks, one per chunk of k - 11 bytes, padded from the pool.
//
// No key means the built-in public key. A key named but unreadable (bits 0,
// as a key text that failed to parse leaves it) is refused like any key too
// short for a block: data meant for someone else never goes to the built-in
// key instead.
RsaError ZR_RsaPublicEncrypt(uint8_t *output, uint64_t *total, const uint8_t *data, int64_t length,
                             const RsaPublicKey *key, RandomPool *pool) {
    // The fallback comes first: k is the built-in key's.
    if (key == nullptr)
        key = ZR_RsaBuiltinKey();
    const zrrsablockop op = {SealBlock, key, nullptr, pool};
    return ZR_RsaChunked(&op, ZR_RSA_ENCRYPT, key->bits, output, total, data, length);
}
