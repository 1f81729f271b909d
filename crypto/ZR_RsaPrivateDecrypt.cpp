#include "crypto/rsachunks.h"
#include "crypto/zrrsakey.h"

namespace {

RsaError OpenBlock(const zrrsablockop *op, uint8_t *output, uint64_t *outputLength,
                   const uint8_t *input, uint64_t inputLength) {
    return RsaPrivateDecryptBlock(output, outputLength, input, inputLength, op->privateKey,
                                  op->pool);
}

} // namespace

// The payloads of type-2 blocks, k input bytes each, one after the other;
// the private operation is blinded from the pool.
RsaError ZR_RsaPrivateDecrypt(uint8_t *output, uint64_t *total, const uint8_t *input,
                              int64_t length, const RsaPrivateKey *key, RandomPool *pool) {
    const zrrsablockop op = {OpenBlock, nullptr, key, pool};
    return ZR_RsaChunked(&op, ZR_RSA_DECRYPT, key->bits, output, total, input, length);
}
