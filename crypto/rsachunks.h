// The loop the chunked RSA operations share (crypto/ZR_Rsa*crypt.cpp).
#ifndef ZR_CRYPTO_RSACHUNKS_H
#define ZR_CRYPTO_RSACHUNKS_H

#include <cstdint>

#include "crypto/rsa/rsa.h"

// One block operation of the RSA library, bound to its key and pool.
struct zrrsablockop {
    RsaError (*run)(const zrrsablockop *op, uint8_t *output, uint64_t *outputLength,
                    const uint8_t *input, uint64_t inputLength);
    const RsaPublicKey *publicKey;
    const RsaPrivateKey *privateKey;
    RandomPool *pool;
};

enum zrrsachunking {
    ZR_RSA_ENCRYPT,       // chunks of k - 11 bytes of data
    ZR_RSA_DECRYPT,       // chunks of k bytes, one block each
    ZR_RSA_DECRYPT_STRICT // the same, and every block but the last full
};

// Runs op over the input in chunks for a key of the given bits. Refuses a
// key of fewer than 12 or more than 512 bytes and a negative length with
// RSA_ERR_LEN before anything is written; stores *total only on success.
RsaError ZR_RsaChunked(const zrrsablockop *op, zrrsachunking chunking, uint32_t bits,
                       uint8_t *output, uint64_t *total, const uint8_t *input, int64_t length);

#endif
