// The RSA library: PKCS #1 v1.5 blocks and the raw operations, for keys of
// up to 4096 bits, with the random pool and the big-number arithmetic under
// them. Nothing here allocates: keys, numbers and blocks live in the
// caller's records and on the stack.
#ifndef ZR_CRYPTO_RSA_RSA_H
#define ZR_CRYPTO_RSA_RSA_H

#include <cstdint>

// The library's status. 0 is success.
//   RSA_ERR_DATA: an input number not below the modulus; a decrypted block
//     of the wrong type or with bad padding; also a key whose fields are
//     unusable or inconsistent (zero modulus, zero exponent or prime, or a
//     private result that the public exponent does not take back).
//   RSA_ERR_LEN: input too long for one block; a key of more than 4096
//     bits, one whose modulus is longer than its bits say, or one too short
//     to hold any block.
//   RSA_ERR_NEED_RANDOM: the random pool still needs seed bytes.
typedef uint32_t RsaError;
#define RSA_ERR_DATA 0x401u
#define RSA_ERR_LEN 0x406u
#define RSA_ERR_NEED_RANDOM 0x408u

#define RSA_MAX_BITS 4096u
#define RSA_MAX_BYTES 512u
#define RSA_PRIME_BYTES 256u

// Key records: every number is big-endian, right-aligned in its array with
// zero bytes in front. A block of the key is k = (bits + 7) / 8 bytes long.
// A public key with bits 0 is no key.
struct RsaPublicKey {
    uint32_t bits;
    uint8_t modulus[RSA_MAX_BYTES];
    uint8_t exponent[RSA_MAX_BYTES];
};

// coefficient is the inverse of prime2 modulo prime1. The primes may come
// in either order and of different lengths. publicExponent, when not zero,
// checks every private result before it leaves.
struct RsaPrivateKey {
    uint32_t bits;
    uint8_t modulus[RSA_MAX_BYTES];
    uint8_t publicExponent[RSA_MAX_BYTES];
    uint8_t privateExponent[RSA_MAX_BYTES];
    uint8_t prime1[RSA_PRIME_BYTES];
    uint8_t prime2[RSA_PRIME_BYTES];
    uint8_t exponent1[RSA_PRIME_BYTES];
    uint8_t exponent2[RSA_PRIME_BYTES];
    uint8_t coefficient[RSA_PRIME_BYTES];
};

// ---- Random pool -------------------------------------------------------

// The library's own MD5: it counts bits and wipes what it used.
struct RsaMd5Context {
    uint32_t state[4];
    uint32_t count[2]; // message length in bits, low word first
    uint8_t buffer[64];
};

// Output is refused until 256 seed bytes have been mixed in. A wiped pool
// is all zero (bytesNeeded 0, so it would generate from an empty state):
// it must go through RandomPoolInit again before any further use.
struct RandomPool {
    uint32_t bytesNeeded;
    uint8_t state[32];
    uint32_t outputAvailable; // bytes of output not yet handed out, from its end
    uint8_t output[16];
};

RsaError RandomPoolInit(RandomPool *pool);
RsaError RandomPoolMix(RandomPool *pool, const uint8_t *block, uint32_t length);
RsaError RandomPoolBytesNeeded(uint32_t *bytesNeeded, RandomPool *pool);
// RSA_ERR_NEED_RANDOM, with nothing written, while seed is still needed.
RsaError RandomPoolGenerate(uint8_t *output, uint32_t length, RandomPool *pool);
void RandomPoolWipe(RandomPool *pool);

void RsaMd5Init(RsaMd5Context *context);
void RsaMd5Update(RsaMd5Context *context, const uint8_t *data, uint32_t length);
// Writes the digest and zeroes the whole context.
void RsaMd5Final(uint8_t digest[16], RsaMd5Context *context);
void RsaMd5Transform(uint32_t state[4], const uint8_t block[64]);
void RsaMd5Encode(uint8_t *output, const uint32_t *input, uint32_t length);
void RsaMd5Decode(uint32_t *output, const uint8_t *input, uint32_t length);

// ---- Big numbers -------------------------------------------------------

// Numbers are arrays of 32-bit words, least significant first, with room
// for BIG_WORDS words (products 2 * BIG_WORDS). Every length counts words;
// words beyond it are neither read nor written. Results may overwrite
// operands.
#define BIG_WORDS 129u
#define BIG_PRODUCT_WORDS (2u * BIG_WORDS)
typedef uint32_t BigNumber[BIG_WORDS];

// Big-endian bytes into n words; bytes that do not fit are dropped from the
// front, missing ones read as zero.
void BigDecode(uint32_t *a, uint32_t n, const uint8_t *bytes, uint64_t length);
// n words into exactly length big-endian bytes: zero bytes in front, or the
// top dropped when they do not fit.
void BigEncode(uint8_t *bytes, uint64_t length, const uint32_t *a, uint32_t n);
void BigZero(uint32_t *a, uint32_t n);
uint32_t BigAdd(uint32_t *a, const uint32_t *b, const uint32_t *c, uint32_t n);
uint32_t BigSub(uint32_t *a, const uint32_t *b, const uint32_t *c, uint32_t n);
// Shifts by 0-31 bits; the bits shifted out come back (BigShr: in the top
// bits of the result). A count of 32 or more returns 0 and writes nothing.
uint32_t BigShl(uint32_t *a, const uint32_t *b, uint32_t count, uint32_t n);
uint32_t BigShr(uint32_t *a, const uint32_t *b, uint32_t count, uint32_t n);
int BigCmp(const uint32_t *a, const uint32_t *b, uint32_t n);
uint32_t BigLength(const uint32_t *a, uint32_t n);
// a (2n words) = b * c; n at most BIG_WORDS.
void BigMul(uint32_t *a, const uint32_t *b, const uint32_t *c, uint32_t n);
// quotient (cLen words) and remainder (dLen words) of c / d; cLen at most
// BIG_PRODUCT_WORDS, dLen at most BIG_WORDS. Division by zero leaves both
// outputs as they were.
void BigDiv(uint32_t *quotient, uint32_t *remainder, const uint32_t *c, uint32_t cLen,
            const uint32_t *d, uint32_t dLen);
// a (cLen words) = b mod c.
void BigMod(uint32_t *a, const uint32_t *b, uint32_t bLen, const uint32_t *c, uint32_t cLen);
void BigModMul(uint32_t *a, const uint32_t *b, const uint32_t *c, const uint32_t *d, uint32_t n);
// Inverse of b modulo c; meaningless unless they are coprime.
void BigModInv(uint32_t *a, const uint32_t *b, const uint32_t *c, uint32_t n);
// a (dLen words) = b ^ exponent mod d. b has dLen words. With a pool the
// sequence is blinded by a random r, which must be invertible modulo d: d
// prime (or coprime to every r). Returns 0, or the pool's status with a
// untouched.
RsaError BigModExp(uint32_t *a, const uint32_t *b, const uint32_t *exponent, uint32_t exponentLen,
                   const uint32_t *d, uint32_t dLen, RandomPool *pool);
// BigModExp without a pool, for a public modulus: the set-up for the last
// one is kept (per thread) and taken again when the same modulus comes back.
RsaError BigModExpPublic(uint32_t *a, const uint32_t *b, const uint32_t *exponent,
                         uint32_t exponentLen, const uint32_t *d, uint32_t dLen);

// ---- RSA operations ----------------------------------------------------

// Data and byte lengths are 64-bit; the length out is written only on
// success, and no byte reaches the output on any failure. Encrypting
// writes k bytes; decrypting at most k - 11.

// Type-2 block (random padding from the pool), then the public operation.
RsaError RsaPublicEncryptBlock(uint8_t *output, uint64_t *outputLength, const uint8_t *data,
                               uint64_t dataLength, const RsaPublicKey *key, RandomPool *pool);
// The public operation, then the type-1 check; the data out.
RsaError RsaPublicDecryptBlock(uint8_t *output, uint64_t *outputLength, const uint8_t *input,
                               uint64_t inputLength, const RsaPublicKey *key);
// Type-1 block (0xFF padding), then the private operation unblinded.
RsaError RsaPrivateEncryptBlock(uint8_t *output, uint64_t *outputLength, const uint8_t *data,
                                uint64_t dataLength, const RsaPrivateKey *key);
// The private operation blinded by the pool, then the type-2 check.
RsaError RsaPrivateDecryptBlock(uint8_t *output, uint64_t *outputLength, const uint8_t *input,
                                uint64_t inputLength, const RsaPrivateKey *key, RandomPool *pool);
RsaError RsaPublicRaw(uint8_t *output, uint64_t *outputLength, const uint8_t *input,
                      uint64_t inputLength, const RsaPublicKey *key);
// Blinded when a pool is given.
RsaError RsaPrivateRaw(uint8_t *output, uint64_t *outputLength, const uint8_t *input,
                       uint64_t inputLength, const RsaPrivateKey *key, RandomPool *pool);

#endif
