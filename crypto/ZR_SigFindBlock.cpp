#include <cstring>

#include "crypto/zrsig.h"

int64_t ZR_SigFindBlock(const uint8_t *buffer, int64_t length) {
    if (!buffer || length < ZR_SIG_END_LENGTH)
        return -1;
    int64_t end = length - ZR_SIG_END_LENGTH;
    while (end >= 0 && memcmp(buffer + end, ZR_SIG_END_MARKER, ZR_SIG_END_LENGTH) != 0)
        end--;
    if (end < 0)
        return -1;
    // A Begin marker that starts less than its own length before the End
    // marker would overlap it, which its text cannot; starting 30 bytes back
    // also keeps every compare inside the buffer.
    int64_t begin = end - ZR_SIG_BEGIN_LENGTH;
    while (begin >= 0 && memcmp(buffer + begin, ZR_SIG_BEGIN_MARKER, ZR_SIG_BEGIN_LENGTH) != 0)
        begin--;
    if (begin < 0)
        return -1;
    return length - begin;
}
