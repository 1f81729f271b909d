// Signing: the plaintext states the digests and length of the signed bytes
// and is enciphered with the private key, chunk by chunk; the block is that
// output in base64 between the markers.
//
// RSA signing here is not blinded (the library's private block operation
// takes no pool): blocks are meant to be made on the signer's own machine.
#include <cstring>

#include "crypto/zrrsakey.h"
#include "crypto/zrsig.h"
#include "crypto/zrsig_internal.h"
#include "runtime/zrruntime.h"

namespace {

// The fixed lines take at most 30 + 39 + 29 + 76 + 41 + 28 bytes and the
// header line's numbers may be wider on an odd clock; this is ample.
const int64_t kFixedRoom = 512;

int64_t Refuse(char *output) {
    output[0] = 0;
    return 0;
}

} // namespace

int64_t ZR_SigMake(const RsaPrivateKey *key, char *output, const uint8_t *data, int64_t length,
                   const zrsigreader *reader, const char *comment, uint64_t *signedLength) {
    if (!output)
        return 0;
    if ((!data && !reader) || !key || length < 0)
        return Refuse(output);
    if (!ZR_SigCommentAllowed(comment))
        return Refuse(output);
    size_t commentLength = comment ? strlen(comment) : 0;
    if (commentLength >= ZR_SIG_BUFFER_SIZE)
        return Refuse(output);

    int64_t total = length;
    if (signedLength) {
        uint8_t scratch[ZR_SIG_SCRATCH_SIZE];
        const uint8_t *block = nullptr;
        int64_t blockLength = 0;
        total = ZR_SigLocate(&data, &length, reader, &block, &blockLength, scratch,
                             ZR_SIG_SCRATCH_SIZE);
        if (total < 0)
            return Refuse(output);
    }
    zrsigdigest digest;
    ZR_SigDigest(&digest, data, total, reader, total);

    // The whole plaintext is built before anything reaches the output, so
    // its exact length decides whether the block can be made at all.
    char plain[ZR_SIG_BUFFER_SIZE + kFixedRoom];
    char *end = ZR_StrCopyEnd(plain, ZR_SIG_BEGIN_MARKER);
    end = ZR_SigAppendHeaderLine(end, key->bits, comment);
    end = ZR_SigAppendBytesLine(end, uint64_t(total));
    end = ZR_SigAppendHexField(end, "SHA256: 0x", digest.sha256, 32);
    end = ZR_SigAppendHexField(end, "MD5: 0x", digest.md5, 16);
    end = ZR_StrCopyEnd(end, ZR_SIG_END_MARKER);
    int64_t plainLength = end - plain;

    // Only as many RSA bytes as the verifier decodes: its limit on the text
    // between the markers is what bounds the blocks, and it also keeps the
    // RSA output inside its buffer for every key size.
    int64_t k = (int64_t(key->bits) + 7) / 8;
    int64_t chunk = k - 11;
    if (chunk < 1)
        return Refuse(output);
    int64_t blocks = plainLength == 0 ? 1 : (plainLength + chunk - 1) / chunk;
    if (blocks * k > ZR_SIG_RSA_MAX)
        return Refuse(output);

    uint8_t rsa[ZR_SIG_BUFFER_SIZE];
    uint64_t rsaLength = 0;
    if (ZR_RsaPrivateEncrypt(rsa, &rsaLength, reinterpret_cast<const uint8_t *>(plain), plainLength,
                             key) != 0 ||
        rsaLength > ZR_SIG_RSA_MAX)
        return Refuse(output);

    char *text = ZR_StrCopyEnd(output, ZR_SIG_BEGIN_MARKER);
    text += ZR_Base64Encode(text, rsa, int64_t(rsaLength));
    text = ZR_StrCopyEnd(text, "\r\n");
    text = ZR_StrCopyEnd(text, ZR_SIG_END_MARKER);
    if (signedLength)
        *signedLength = uint64_t(total);
    return text - output;
}
