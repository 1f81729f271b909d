#include "crypto/rsachunks.h"
#include "crypto/zrrsakey.h"

namespace {

RsaError RecoverBlock(const zrrsablockop *op, uint8_t *output, uint64_t *outputLength,
                      const uint8_t *input, uint64_t inputLength) {
    return RsaPublicDecryptBlock(output, outputLength, input, inputLength, op->publicKey);
}

RsaError PublicDecrypt(zrrsachunking chunking, uint8_t *output, uint64_t *total,
                       const uint8_t *input, int64_t length, const RsaPublicKey *key) {
    // The fallback comes first: k is the built-in key's. A named key of
    // bits 0 is refused by the chunking (too short for a block).
    if (key == nullptr)
        key = ZR_RsaBuiltinKey();
    const zrrsablockop op = {RecoverBlock, key, nullptr, nullptr};
    return ZR_RsaChunked(&op, chunking, key->bits, output, total, input, length);
}

} // namespace

// The payloads of type-1 blocks, k input bytes each, one after the other.
// A null key means the built-in public key.
//
// The blocks were made by the private operation without blinding (see
// ZR_RsaPrivateEncrypt): signing belongs on the signer's own machine.
RsaError ZR_RsaPublicDecrypt(uint8_t *output, uint64_t *total, const uint8_t *input, int64_t length,
                             const RsaPublicKey *key) {
    return PublicDecrypt(ZR_RSA_DECRYPT, output, total, input, length, key);
}

// Signatures sign independent chunks; only full chunks before the last keep
// a signature from being cut short or spliced from several.
RsaError ZR_RsaPublicDecryptStrict(uint8_t *output, uint64_t *total, const uint8_t *input,
                                   int64_t length, const RsaPublicKey *key) {
    return PublicDecrypt(ZR_RSA_DECRYPT_STRICT, output, total, input, length, key);
}
