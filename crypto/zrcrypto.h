// The runtime library's digests and symmetric ciphers (MD5, SHA-1, SHA-256,
// AES, RC4) and the signature-block pieces. Contexts are plain records on the
// caller's side; nothing here allocates.
#ifndef ZR_CRYPTO_ZRCRYPTO_H
#define ZR_CRYPTO_ZRCRYPTO_H

#include <cstdint>

#include "crypto/zrsig.h"

// Field order is fixed: the player's commands embed these records.
// byteCount is the number of bytes hashed so far, low word first.
struct zrmd5 {
    uint32_t byteCount[2];
    uint32_t state[4];
    uint8_t buffer[64];
};

struct zrsha1 {
    uint32_t byteCount[2];
    uint32_t state[5];
    uint8_t buffer[64];
};

struct zrsha256 {
    uint32_t byteCount[2];
    uint32_t state[8];
    uint8_t buffer[64];
};

// Round keys are big-endian words (byte 0 of a group is the top byte).
// decRoundKeys are those of the equivalent inverse cipher, so a block
// decrypts with the same table work as it encrypts.
struct zraes {
    uint32_t encRoundKeys[64];
    uint32_t decRoundKeys[64];
    int32_t rounds;
};

// ready is 0 until a key has been set.
struct zrrc4 {
    uint8_t perm[256];
    uint8_t i;
    uint8_t j;
    uint8_t ready;
};

// Digests: Init, any number of Updates (any split gives the same digest),
// Final. Final neither wipes nor resets the context; reuse it after Init.
void ZR_Md5Init(zrmd5 *context);
void ZR_Md5Update(zrmd5 *context, const uint8_t *data, uint32_t length);
void ZR_Md5Final(zrmd5 *context, uint8_t digest[16]);
void ZR_Md5Transform(uint32_t state[4], const uint8_t block[64]);
void ZR_Md5Buffer(uint8_t digest[16], const uint8_t *data, uint32_t length);
// 1 when digest equals the MD5 of the data, else 0.
int32_t ZR_Md5Check(const uint8_t digest[16], const uint8_t *data, uint32_t length);

void ZR_Sha1Init(zrsha1 *context);
void ZR_Sha1Update(zrsha1 *context, const uint8_t *data, uint32_t length);
void ZR_Sha1Final(zrsha1 *context, uint8_t digest[20]);
void ZR_Sha1Transform(uint32_t state[5], const uint8_t block[64]);

void ZR_Sha256Init(zrsha256 *context);
void ZR_Sha256Update(zrsha256 *context, const uint8_t *data, uint32_t length);
void ZR_Sha256Final(zrsha256 *context, uint8_t digest[32]);
void ZR_Sha256Transform(uint32_t state[8], const uint8_t block[64]);

// 0 on success; 1 when bits is not 128, 192 or 256, and the context is then
// left exactly as it was.
int32_t ZR_AesSetKey(zraes *context, const uint8_t *key, uint32_t bits);
// Key = SHA-256 (256 bits) or MD5 (128 bits) of the text; returns 0.
int32_t ZR_AesSetKey256FromText(zraes *context, const uint8_t *text, uint32_t length);
int32_t ZR_AesSetKey128FromText(zraes *context, const uint8_t *text, uint32_t length);
// One block; input and output may be the same bytes.
void ZR_AesEncryptBlock(const zraes *context, const uint8_t input[16], uint8_t output[16]);
void ZR_AesDecryptBlock(const zraes *context, const uint8_t input[16], uint8_t output[16]);
// Block by block in place, no padding and no change of length. A tail of 1-15
// bytes is zero-filled to a block, transformed, and cut back, so only whole
// blocks survive an encrypt-decrypt round trip. A length of 0 or less does
// nothing.
void ZR_AesEncryptBuffer(const zraes *context, uint8_t *buffer, int32_t length);
void ZR_AesDecryptBuffer(const zraes *context, uint8_t *buffer, int32_t length);

// 0 when keyed; 1 for an empty key, which reads no key byte and leaves the
// context as it was.
int32_t ZR_Rc4SetKey(zrrc4 *context, const uint8_t *key, uint32_t length);
// XORs the keystream over the buffer, continuing where the last call ended;
// does nothing on a context that was never keyed.
void ZR_Rc4Crypt(zrrc4 *context, uint8_t *buffer, uint32_t length);

#endif
