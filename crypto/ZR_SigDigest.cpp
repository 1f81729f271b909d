/*
 * Hashes the signed bytes with SHA-256 and MD5 at once, from memory or in 16,384-byte pieces
 * through a reader, and stores the signed length as eight big-endian bytes beside both digests.
 */
#include <cstring>

#include "crypto/zrcrypto.h"

namespace {

const int64_t kChunk = 16384;

void HashBoth(zrsha256 *sha, zrmd5 *md5, const uint8_t *bytes, int64_t count) {
    // The hash calls count in 32 bits.
    while (count > 0) {
        // Pieces of at most 2^30 bytes keep each count within 32 bits.
        uint32_t piece = count > 0x40000000 ? 0x40000000u : uint32_t(count);
        ZR_Sha256Update(sha, bytes, piece);
        ZR_Md5Update(md5, bytes, piece);
        bytes += piece;
        count -= piece;
    }
}

} // namespace

void ZR_SigDigest(zrsigdigest *digest, const uint8_t *data, int64_t length,
                  const zrsigreader *reader, int64_t signedLength) {
    if (!digest)
        return;
    memset(digest, 0, sizeof *digest);
    uint64_t count = uint64_t(signedLength);
    // Lowest byte goes last: 258 gives length[6] = 1 and length[7] = 2.
    for (int i = 7; i >= 0; --i, count >>= 8)
        digest->length[i] = uint8_t(count);
    zrsha256 sha;
    zrmd5 md5;
    ZR_Sha256Init(&sha);
    ZR_Md5Init(&md5);
    if (reader) {
        uint8_t chunk[kChunk];
        int64_t remaining = signedLength;
        while (remaining > 0) {
            int64_t want = remaining < kChunk ? remaining : kChunk;
            int64_t got = reader->read(reader->context, chunk, want);
            // A failed or empty read would never lower the count.
            if (got < 1)
                break;
            HashBoth(&sha, &md5, chunk, got);
            remaining -= got;
            // A short read is taken as the end of the stream.
            if (got < kChunk)
                break;
        }
    } else if (data && length > 0) {
        // Without a reader, length rather than signedLength bounds the hashed bytes.
        HashBoth(&sha, &md5, data, length);
    }
    ZR_Sha256Final(&sha, digest->sha256);
    ZR_Md5Final(&md5, digest->md5);
}
