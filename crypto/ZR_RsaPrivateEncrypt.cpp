#include "crypto/rsachunks.h"
#include "crypto/zrrsakey.h"

namespace {

RsaError SignBlock(const zrrsablockop *op, uint8_t *output, uint64_t *outputLength,
                   const uint8_t *input, uint64_t inputLength) {
    return RsaPrivateEncryptBlock(output, outputLength, input, inputLength, op->privateKey);
}

} // namespace

// Type-1 blocks, one per chunk of k - 11 bytes. The private operation is not
// blinded (the block call takes no pool): signatures are made on the
// signer's own machine, where nobody times the private key.
RsaError ZR_RsaPrivateEncrypt(uint8_t *output, uint64_t *total, const uint8_t *data, int64_t length,
                              const RsaPrivateKey *key) {
    const zrrsablockop op = {SignBlock, nullptr, key, nullptr};
    return ZR_RsaChunked(&op, ZR_RSA_ENCRYPT, key->bits, output, total, data, length);
}
