// PKCS #1 v1.5 blocks and the raw RSA operations. Every operation computes
// into its own frame and writes the caller's output only after the last
// check; intermediates are wiped on every path.
#include "crypto/rsa/rsa.h"
#include "crypto/rsa/internal.h"
#include "platform/win32.h"

namespace {

// Words of the numbers a key's half-size fields decode into.
const uint32_t kPrimeWords = RSA_PRIME_BYTES / 4 + 1;
// A block needs its three header bytes and eight of padding.
const uint32_t kBlockOverhead = 11;

uint32_t KeyBytes(uint32_t bits) {
    return (bits + 7) / 8;
}

bool AllZero(const uint8_t *bytes, uint32_t length) {
    uint8_t any = 0;
    for (uint32_t i = 0; i < length; i++)
        any |= bytes[i];
    return any == 0;
}

// Refusals that come before anything else: sizes the records and blocks
// cannot hold, and a modulus longer than the key says.
RsaError CheckKeySize(uint32_t bits, const uint8_t modulus[RSA_MAX_BYTES], bool block) {
    if (bits > RSA_MAX_BITS)
        return RSA_ERR_LEN;
    uint32_t k = KeyBytes(bits), first = 0;
    while (first < RSA_MAX_BYTES && modulus[first] == 0)
        first++;
    if (RSA_MAX_BYTES - first > k)
        return RSA_ERR_LEN;
    if (block && k < kBlockOverhead + 1)
        return RSA_ERR_LEN;
    if (first == RSA_MAX_BYTES)
        return RSA_ERR_DATA;
    return 0;
}

RsaError CheckPublicKey(const RsaPublicKey *key, bool block) {
    RsaError status = CheckKeySize(key->bits, key->modulus, block);
    if (status == 0 && AllZero(key->exponent, RSA_MAX_BYTES))
        status = RSA_ERR_DATA;
    return status;
}

RsaError CheckPrivateKey(const RsaPrivateKey *key, bool block) {
    RsaError status = CheckKeySize(key->bits, key->modulus, block);
    if (status == 0 &&
        (AllZero(key->prime1, RSA_PRIME_BYTES) || AllZero(key->prime2, RSA_PRIME_BYTES)))
        status = RSA_ERR_DATA;
    return status;
}

// Decodes an input number for the modulus n of nLen words; false when it
// is not below n. Bytes before the last 516 and words above nLen must be
// zero, or a long input would pass as a truncated number.
bool DecodeBelow(uint32_t x[BIG_WORDS], const uint8_t *input, uint64_t length, const uint32_t *n,
                 uint32_t nLen) {
    const uint64_t fits = BIG_WORDS * 4;
    for (uint64_t i = 0; length > fits && i < length - fits; i++) {
        if (input[i] != 0)
            return false;
    }
    BigDecode(x, BIG_WORDS, input, length);
    if (BigLength(x, BIG_WORDS) > nLen)
        return false;
    return BigCmp(x, n, nLen) < 0;
}

} // namespace

// ---- Raw operations ------------------------------------------------------

RsaError RsaPublicRaw(uint8_t *output, uint64_t *outputLength, const uint8_t *input,
                      uint64_t inputLength, const RsaPublicKey *key) {
    RsaError status = CheckPublicKey(key, false);
    if (status != 0)
        return status;
    struct {
        BigNumber m, n, e, c;
    } s;
    BigDecode(s.n, BIG_WORDS, key->modulus, RSA_MAX_BYTES);
    BigDecode(s.e, BIG_WORDS, key->exponent, RSA_MAX_BYTES);
    uint32_t nLen = BigLength(s.n, BIG_WORDS), eLen = BigLength(s.e, BIG_WORDS);
    uint32_t k = KeyBytes(key->bits);
    if (!DecodeBelow(s.m, input, inputLength, s.n, nLen)) {
        status = RSA_ERR_DATA;
    } else {
        BigModExpPublic(s.c, s.m, s.e, eLen, s.n, nLen);
        BigEncode(output, k, s.c, nLen);
        *outputLength = k;
    }
    SecureZeroMemory(&s, sizeof s);
    return status;
}

RsaError RsaPrivateRaw(uint8_t *output, uint64_t *outputLength, const uint8_t *input,
                       uint64_t inputLength, const RsaPrivateKey *key, RandomPool *pool) {
    RsaError status = CheckPrivateKey(key, false);
    if (status != 0)
        return status;
    struct {
        BigNumber c, n, e, mQ, h, result;
        uint32_t product[BIG_PRODUCT_WORDS];
        uint32_t p[kPrimeWords], q[kPrimeWords], dP[kPrimeWords], dQ[kPrimeWords],
            qInv[kPrimeWords];
        uint32_t cP[kPrimeWords], cQ[kPrimeWords], mP[kPrimeWords], u[kPrimeWords], t[kPrimeWords];
    } s;
    BigDecode(s.n, BIG_WORDS, key->modulus, RSA_MAX_BYTES);
    BigDecode(s.e, BIG_WORDS, key->publicExponent, RSA_MAX_BYTES);
    BigDecode(s.p, kPrimeWords, key->prime1, RSA_PRIME_BYTES);
    BigDecode(s.q, kPrimeWords, key->prime2, RSA_PRIME_BYTES);
    BigDecode(s.dP, kPrimeWords, key->exponent1, RSA_PRIME_BYTES);
    BigDecode(s.dQ, kPrimeWords, key->exponent2, RSA_PRIME_BYTES);
    BigDecode(s.qInv, kPrimeWords, key->coefficient, RSA_PRIME_BYTES);
    uint32_t nLen = BigLength(s.n, BIG_WORDS), eLen = BigLength(s.e, BIG_WORDS);
    uint32_t pLen = BigLength(s.p, kPrimeWords), qLen = BigLength(s.q, kPrimeWords);
    uint32_t wide = pLen > qLen ? pLen : qLen;
    uint32_t k = KeyBytes(key->bits);

    if (!DecodeBelow(s.c, input, inputLength, s.n, nLen)) {
        status = RSA_ERR_DATA;
        goto done;
    }
    // Each prime works with its own length, for its exponent too, so the
    // primes may come in either order and of different sizes.
    BigMod(s.cP, s.c, nLen, s.p, pLen);
    BigMod(s.cQ, s.c, nLen, s.q, qLen);
    status = BigModExp(s.mP, s.cP, s.dP, kPrimeWords, s.p, pLen, pool);
    if (status != 0)
        goto done;
    BigZero(s.mQ, nLen);
    status = BigModExp(s.mQ, s.cQ, s.dQ, kPrimeWords, s.q, qLen, pool);
    if (status != 0)
        goto done;

    // Garner: t = (mP - mQ) qInv mod p, taken with mQ reduced mod p first, so
    // no difference can wrap whichever prime is larger.
    BigMod(s.u, s.mQ, qLen, s.p, pLen);
    if (BigCmp(s.mP, s.u, pLen) >= 0) {
        BigSub(s.t, s.mP, s.u, pLen);
    } else {
        BigSub(s.t, s.u, s.mP, pLen);
        BigSub(s.t, s.p, s.t, pLen);
    }
    BigMod(s.qInv, s.qInv, kPrimeWords, s.p, pLen);
    BigModMul(s.t, s.t, s.qInv, s.p, pLen);
    BigZero(s.t + pLen, wide - pLen);
    BigZero(s.h, BIG_WORDS);
    BigMul(s.product, s.t, s.q, wide);
    for (uint32_t i = 0; i < nLen && i < 2 * wide; i++)
        s.h[i] = s.product[i];
    BigAdd(s.result, s.h, s.mQ, nLen);

    // A wrong result would give away a factor of n (gcd(s^e - c, n)), so the
    // public exponent must take it back to the input before it leaves.
    if (eLen != 0) {
        BigModExpPublic(s.h, s.result, s.e, eLen, s.n, nLen);
        if (BigCmp(s.h, s.c, nLen) != 0) {
            status = RSA_ERR_DATA;
            goto done;
        }
    }
    BigEncode(output, k, s.result, nLen);
    *outputLength = k;
done:
    SecureZeroMemory(&s, sizeof s);
    return status;
}

// ---- Blocks --------------------------------------------------------------

namespace {

// Masks for the padding check: all ones or zero, without branches.
inline uint32_t MaskIsZero(uint32_t x) {
    return 0u - ((~x & (x - 1)) >> 31);
}

inline uint32_t MaskEqual(uint32_t a, uint32_t b) {
    return MaskIsZero(a ^ b);
}

// a < b for values below 2^31.
inline uint32_t MaskLess(uint32_t a, uint32_t b) {
    return 0u - ((a - b) >> 31);
}

inline uint32_t Select(uint32_t mask, uint32_t a, uint32_t b) {
    return (a & mask) | (b & ~mask);
}

} // namespace

uint32_t RsaCheckType2(const uint8_t *block, uint32_t k, uint32_t *start) {
    uint32_t valid = MaskIsZero(block[0]) & MaskEqual(block[1], 2);
    uint32_t found = 0, first = 0;
    // The last byte is never the separator, so an empty payload is refused.
    for (uint32_t i = 2; i + 1 < k; i++) {
        uint32_t zero = MaskIsZero(block[i]);
        first = Select(zero & ~found, i, first);
        found |= zero;
    }
    // At least eight padding bytes: the separator at index 10 or later.
    valid &= found & ~MaskLess(first, kBlockOverhead - 1);
    *start = first + 1;
    return valid;
}

RsaError RsaPublicEncryptBlock(uint8_t *output, uint64_t *outputLength, const uint8_t *data,
                               uint64_t dataLength, const RsaPublicKey *key, RandomPool *pool) {
    RsaError status = CheckPublicKey(key, true);
    if (status != 0)
        return status;
    uint32_t k = KeyBytes(key->bits);
    if (dataLength > k - kBlockOverhead)
        return RSA_ERR_LEN;
    if (pool == nullptr)
        return RSA_ERR_NEED_RANDOM;
    uint8_t block[RSA_MAX_BYTES], drawn = 0;
    uint32_t separator = k - (uint32_t)dataLength - 1;
    block[0] = 0x00;
    block[1] = 0x02;
    for (uint32_t i = 2; i < separator && status == 0; i++) {
        do {
            status = RandomPoolGenerate(&drawn, 1, pool);
        } while (status == 0 && drawn == 0);
        block[i] = drawn;
    }
    if (status == 0) {
        block[separator] = 0x00;
        for (uint32_t i = 0; i < dataLength; i++)
            block[separator + 1 + i] = data[i];
        status = RsaPublicRaw(output, outputLength, block, k, key);
    }
    SecureZeroMemory(block, sizeof block);
    SecureZeroMemory(&drawn, sizeof drawn);
    return status;
}

RsaError RsaPrivateEncryptBlock(uint8_t *output, uint64_t *outputLength, const uint8_t *data,
                                uint64_t dataLength, const RsaPrivateKey *key) {
    RsaError status = CheckPrivateKey(key, true);
    if (status != 0)
        return status;
    uint32_t k = KeyBytes(key->bits);
    if (dataLength > k - kBlockOverhead)
        return RSA_ERR_LEN;
    uint8_t block[RSA_MAX_BYTES];
    uint32_t separator = k - (uint32_t)dataLength - 1;
    block[0] = 0x00;
    block[1] = 0x01;
    for (uint32_t i = 2; i < separator; i++)
        block[i] = 0xFF;
    block[separator] = 0x00;
    for (uint32_t i = 0; i < dataLength; i++)
        block[separator + 1 + i] = data[i];
    status = RsaPrivateRaw(output, outputLength, block, k, key, nullptr);
    SecureZeroMemory(block, sizeof block);
    return status;
}

RsaError RsaPublicDecryptBlock(uint8_t *output, uint64_t *outputLength, const uint8_t *input,
                               uint64_t inputLength, const RsaPublicKey *key) {
    RsaError status = CheckPublicKey(key, true);
    if (status != 0)
        return status;
    uint32_t k = KeyBytes(key->bits);
    if (inputLength > k)
        return RSA_ERR_LEN;
    uint8_t block[RSA_MAX_BYTES];
    uint64_t length = 0;
    status = RsaPublicRaw(block, &length, input, inputLength, key);
    if (status == 0 && length != k)
        status = RSA_ERR_LEN;
    if (status == 0) {
        // Signatures are public: a plain scan is fine here.
        uint32_t i = 2;
        while (i + 1 < k && block[i] == 0xFF)
            i++;
        if (block[0] != 0x00 || block[1] != 0x01 || block[i] != 0x00 || i < kBlockOverhead - 1) {
            status = RSA_ERR_DATA;
        } else {
            uint32_t start = i + 1;
            for (uint32_t j = start; j < k; j++)
                output[j - start] = block[j];
            *outputLength = k - start;
        }
    }
    SecureZeroMemory(block, sizeof block);
    return status;
}

RsaError RsaPrivateDecryptBlock(uint8_t *output, uint64_t *outputLength, const uint8_t *input,
                                uint64_t inputLength, const RsaPrivateKey *key, RandomPool *pool) {
    RsaError status = CheckPrivateKey(key, true);
    if (status != 0)
        return status;
    uint32_t k = KeyBytes(key->bits);
    if (inputLength > k)
        return RSA_ERR_LEN;
    uint8_t block[RSA_MAX_BYTES];
    uint64_t length = 0;
    status = RsaPrivateRaw(block, &length, input, inputLength, key, pool);
    if (status == 0 && length != k)
        status = RSA_ERR_LEN;
    if (status == 0) {
        uint32_t start = 0;
        // One branch on the whole verdict, which the status makes public
        // anyway; the check itself leaks nothing about where it failed.
        if (RsaCheckType2(block, k, &start) == 0) {
            status = RSA_ERR_DATA;
        } else {
            for (uint32_t j = start; j < k; j++)
                output[j - start] = block[j];
            *outputLength = k - start;
        }
        SecureZeroMemory(&start, sizeof start);
    }
    SecureZeroMemory(block, sizeof block);
    return status;
}
