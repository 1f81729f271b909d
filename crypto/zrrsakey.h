// RSA keys read from text, the random pool seeded from the operating system,
// and the RSA block operations run over data of any length, chunk by chunk.
// Key records, pools and errors are the RSA library's (crypto/rsa/rsa.h).
#ifndef ZR_CRYPTO_ZRRSAKEY_H
#define ZR_CRYPTO_ZRRSAKEY_H

#include <cstdint>

#include "crypto/rsa/rsa.h"

// Reads "name: value" entries into the records given (either may be null)
// and returns the key's bits, also stored in each record given. Both
// records: the private one is filled, then its bits, modulus and public
// exponent are copied into the public one. Nothing usable gives 0 and
// zeroed records.
uint32_t ZR_RsaKeyParseText(RsaPublicKey *publicKey, RsaPrivateKey *privateKey, const char *text,
                            int64_t length);

// Initialises the pool and seeds it fully from the operating system's
// generator. When the generator fails the pool stays unseeded, so every
// operation that needs it returns RSA_ERR_NEED_RANDOM.
void ZR_RandomSeed(RandomPool *pool);

// The chunked operations. Encrypting cuts the data into chunks of k - 11
// bytes and writes one k-byte block each; decrypting cuts the input into
// k-byte blocks and writes their payloads one after the other. The output
// must hold the whole result. *total is written only on success; on failure
// the output may hold the blocks done before the failing one. A key of
// fewer than 12 or more than 512 bytes, or a negative length, gives
// RSA_ERR_LEN with nothing written.
//
// The two public-key operations use the built-in public key when key is
// null. A key given with bits 0 (a key text that could not be read) gives
// RSA_ERR_LEN like any key too short for a block. Signing
// (ZR_RsaPrivateEncrypt) is not blinded.
RsaError ZR_RsaPrivateEncrypt(uint8_t *output, uint64_t *total, const uint8_t *data, int64_t length,
                              const RsaPrivateKey *key);
RsaError ZR_RsaPublicEncrypt(uint8_t *output, uint64_t *total, const uint8_t *data, int64_t length,
                             const RsaPublicKey *key, RandomPool *pool);
RsaError ZR_RsaPrivateDecrypt(uint8_t *output, uint64_t *total, const uint8_t *input,
                              int64_t length, const RsaPrivateKey *key, RandomPool *pool);
RsaError ZR_RsaPublicDecrypt(uint8_t *output, uint64_t *total, const uint8_t *input, int64_t length,
                             const RsaPublicKey *key);
// ZR_RsaPublicDecrypt that also requires every block but the last to carry
// exactly k - 11 bytes (RSA_ERR_DATA otherwise): what signature checks use.
RsaError ZR_RsaPublicDecryptStrict(uint8_t *output, uint64_t *total, const uint8_t *input,
                                   int64_t length, const RsaPublicKey *key);

// The program's built-in public key, read once from the key text the build
// embeds (the ZR_BUILTIN_PUBLIC_KEY setting). ZR_RsaPublicEncrypt,
// ZR_RsaPublicDecrypt and ZR_SigVerify use it when they are given no key.
const RsaPublicKey *ZR_RsaBuiltinKey(void);

#endif
