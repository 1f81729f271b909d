#include "crypto/rsachunks.h"

namespace {

// The three header bytes and eight bytes of padding of every block.
const uint32_t kBlockOverhead = 11;

} // namespace

RsaError ZR_RsaChunked(const zrrsablockop *op, zrrsachunking chunking, uint32_t bits,
                       uint8_t *output, uint64_t *total, const uint8_t *input, int64_t length) {
    // bits is checked before it is rounded, so a huge value cannot wrap into
    // an acceptable k. Below 12 bytes a chunk would carry nothing and the loop
    // would never advance; above 512 the library's block buffers overflow.
    if (bits > RSA_MAX_BITS + 7 || length < 0)
        return RSA_ERR_LEN;
    const uint32_t k = (bits + 7) / 8;
    if (k < kBlockOverhead + 1 || k > RSA_MAX_BYTES)
        return RSA_ERR_LEN;
    const uint64_t chunk = chunking == ZR_RSA_ENCRYPT ? k - kBlockOverhead : k;
    uint64_t remaining = static_cast<uint64_t>(length), written = 0, done = 0;
    // Strictly greater: data of an exact multiple of the chunk makes no extra
    // empty block, and empty data still makes one.
    while (remaining > chunk) {
        RsaError status = op->run(op, output + written, &done, input, chunk);
        if (status != 0)
            return status;
        // A short block before the last would let a signature be cut and
        // spliced at will.
        if (chunking == ZR_RSA_DECRYPT_STRICT && done != k - kBlockOverhead)
            return RSA_ERR_DATA;
        written += done;
        input += chunk;
        remaining -= chunk;
    }
    RsaError status = op->run(op, output + written, &done, input, remaining);
    if (status != 0)
        return status;
    *total = written + done;
    return 0;
}
