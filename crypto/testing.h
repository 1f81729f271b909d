// Seams for tests only. Nothing in the program calls these.
#ifndef ZR_CRYPTO_TESTING_H
#define ZR_CRYPTO_TESTING_H

#include "crypto/rsa/rsa.h"

// Makes ZR_RsaBuiltinKey answer with a copy of key; NULL restores the key
// the build embedded.
void ZR_RsaSetBuiltinKeyForTesting(const RsaPublicKey *key);

// true: the hashes, ciphers and RSA take their portable code even where the
// processor has instructions for them (SHA-256: the SHA extensions; AES:
// AES-NI; RSA: AVX-512 IFMA). crypto/cpufeatures.h tells which it has.
void ZR_CryptoForcePortableForTesting(bool portable);

#endif
