// Seams for tests only. Nothing in the program calls these.
#ifndef ZR_CRYPTO_TESTING_H
#define ZR_CRYPTO_TESTING_H

#include "crypto/rsa/cpufeatures.h"
#include "crypto/rsa/rsa.h"

// Makes ZR_RsaBuiltinKey answer with a copy of key; NULL restores the key
// the build embedded.
void ZR_RsaSetBuiltinKeyForTesting(const RsaPublicKey *key);

// ZR_CryptoForcePortableForTesting (crypto/rsa/cpufeatures.h) keeps the
// hashes, ciphers and RSA to their portable code (SHA-256: not the SHA
// extensions; AES: not AES-NI; RSA: not AVX-512 IFMA).

#endif
