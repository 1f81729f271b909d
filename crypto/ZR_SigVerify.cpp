// Checking a block: the markers, the RSA blocks under the public key, then
// the digests and length the deciphered text states at its end against the
// signed bytes.
#include <cstring>

#include "crypto/zrrsakey.h"
#include "crypto/zrsig.h"
#include "crypto/zrsig_internal.h"
#include "runtime/zrruntime.h"

namespace {

const int64_t kFramingLength = ZR_SIG_BEGIN_LENGTH + ZR_SIG_END_LENGTH;

// Small public exponents let a forger build blocks by root extraction; the
// whole field is read, so 2^32 + 3 counts as large.
bool ExponentLargeEnough(const RsaPublicKey *key) {
    uint64_t low = 0;
    for (uint32_t i = 0; i < RSA_MAX_BYTES; ++i) {
        if (i < RSA_MAX_BYTES - 4 && key->exponent[i] != 0)
            return true;
        if (i >= RSA_MAX_BYTES - 4)
            low = low << 8 | key->exponent[i];
    }
    return low >= 65537;
}

// Moduli under 1,024 bits are factored with ordinary means (512 bits in
// hours), so a block under such a key proves nothing. 1,024 bits stays
// accepted: files signed with such keys long ago still open, and no modulus
// of that size is known to have been factored.
const uint32_t kMinModulusBits = 1024;

uint32_t ModulusBits(const RsaPublicKey *key) {
    for (uint32_t i = 0; i < RSA_MAX_BYTES; ++i)
        if (key->modulus[i] != 0) {
            uint32_t bits = (RSA_MAX_BYTES - i) * 8;
            for (uint8_t top = key->modulus[i]; !(top & 0x80); top = uint8_t(top << 1))
                bits--;
            return bits;
        }
    return 0;
}

} // namespace

int32_t ZR_SigVerify(const RsaPublicKey *key, const uint8_t *data, int64_t length,
                     const zrsigreader *reader, const uint8_t *block, int64_t blockLength) {
    if (length < 0 || (block && blockLength < 0))
        return -1;
    uint8_t scratch[ZR_SIG_SCRATCH_SIZE];
    int64_t signedLength =
        ZR_SigLocate(&data, &length, reader, &block, &blockLength, scratch, ZR_SIG_SCRATCH_SIZE);
    if (!block || blockLength < kFramingLength || signedLength < 0)
        return -1;
    if (memcmp(block, ZR_SIG_BEGIN_MARKER, ZR_SIG_BEGIN_LENGTH) != 0 ||
        memcmp(block + blockLength - ZR_SIG_END_LENGTH, ZR_SIG_END_MARKER, ZR_SIG_END_LENGTH) != 0)
        return -1;
    const char *inner = reinterpret_cast<const char *>(block) + ZR_SIG_BEGIN_LENGTH;
    int64_t innerLength = blockLength - kFramingLength;
    if (innerLength >= ZR_SIG_BUFFER_SIZE)
        return -1;

    // The built-in key serves a caller that names none; a named key that
    // could not be read (bits 0) verifies nothing.
    const RsaPublicKey *effective = key ? key : ZR_RsaBuiltinKey();
    if (effective && effective->bits == 0)
        return -1;
    if (!effective || !ExponentLargeEnough(effective) || ModulusBits(effective) < kMinModulusBits)
        return -1;

    uint8_t rsa[ZR_SIG_BUFFER_SIZE];
    int64_t rsaLength = ZR_Base64Decode(rsa, ZR_SIG_BUFFER_SIZE, inner, innerLength);
    // Room for the NUL after the longest plaintext the RSA bytes can carry.
    char plain[ZR_SIG_BUFFER_SIZE + 1];
    uint64_t plainLength = 0;
    if (ZR_RsaPublicDecryptStrict(reinterpret_cast<uint8_t *>(plain), &plainLength, rsa, rsaLength,
                                  effective) != 0 ||
        plainLength > ZR_SIG_BUFFER_SIZE)
        plainLength = 0;
    plain[plainLength] = 0;

    if (int64_t(plainLength) < kFramingLength ||
        memcmp(plain, ZR_SIG_BEGIN_MARKER, ZR_SIG_BEGIN_LENGTH) != 0 ||
        memcmp(plain + plainLength - ZR_SIG_END_LENGTH, ZR_SIG_END_MARKER, ZR_SIG_END_LENGTH) != 0)
        return -1;

    // Only the fixed lines at the very end are read; the header and the
    // comment are not looked at.
    zrsigdigest stated;
    if (!ZR_SigReadTail(&stated, plain, int64_t(plainLength) - ZR_SIG_END_LENGTH))
        return 1;
    zrsigdigest actual;
    ZR_SigDigest(&actual, data, signedLength, reader, signedLength);
    return memcmp(&stated, &actual, sizeof actual) == 0 ? 0 : 1;
}
