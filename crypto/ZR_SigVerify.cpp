#include "crypto/zrsig.h"

// The RSA and digest code is not part of this build yet, so no signature can
// be checked: every block is treated as malformed and every signed open is
// refused.
int32_t ZR_SigVerify(const RsaPublicKey *key, const uint8_t *data, int64_t length, zrvalue file,
                     const uint8_t *block, int64_t blockLength) {
    (void)key;
    (void)data;
    (void)length;
    (void)file;
    (void)block;
    (void)blockLength;
    return -1;
}
