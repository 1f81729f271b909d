// Pieces shared by the signer and the verifier of signature blocks; not for
// callers outside crypto/.
#ifndef ZR_CRYPTO_ZRSIG_INTERNAL_H
#define ZR_CRYPTO_ZRSIG_INTERNAL_H

#include <cstdint>

// The plaintext and RSA buffers of the signer and the verifier; the
// verifier also takes no inner text of this length or more.
#define ZR_SIG_BUFFER_SIZE 8192
// The most RSA bytes a block may carry: its base64 and CR LF then stay
// below ZR_SIG_BUFFER_SIZE characters, the verifier's limit.
#define ZR_SIG_RSA_MAX 6141

// Appends "Bytes: " with the full 64-bit decimal count and CR LF.
char *ZR_SigAppendBytesLine(char *end, uint64_t length);

#endif
