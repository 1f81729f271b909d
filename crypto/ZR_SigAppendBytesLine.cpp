#include <cinttypes>
#include <cstdio>

#include "crypto/zrsig_internal.h"

char *ZR_SigAppendBytesLine(char *end, uint64_t length) {
    // All 64 bits: a count cut to 32 bits would never match the digest
    // record, which always holds the full length.
    int written = snprintf(end, 32, "Bytes: %" PRIu64 "\r\n", length);
    return end + written;
}
