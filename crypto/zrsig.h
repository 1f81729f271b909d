// Signature blocks: a block of text at the end of a file that carries an RSA
// signature over the bytes before it.
#ifndef ZR_CRYPTO_ZRSIG_H
#define ZR_CRYPTO_ZRSIG_H

#include <cstdint>

#include "crypto/rsa/rsa.h"

typedef uint64_t zrvalue;

#define ZR_SIG_BEGIN_MARKER "# Begin Morvenlith Signature\r\n"
#define ZR_SIG_BEGIN_LENGTH 30
#define ZR_SIG_END_MARKER "# End Morvenlith Signature\r\n"
#define ZR_SIG_END_LENGTH 28

// Bytes from the last block's Begin marker to the end of the buffer, or -1
// when the buffer holds no End marker with a Begin marker before it.
int64_t ZR_SigFindBlock(const uint8_t *buffer, int64_t length);

// 0 when the signature verifies, 1 on a digest mismatch, -1 when malformed.
// file is a FILE or OS handle value, or 0 to check data.
int32_t ZR_SigVerify(const RsaPublicKey *key, const uint8_t *data, int64_t length, zrvalue file,
                     const uint8_t *block, int64_t blockLength);

#endif
