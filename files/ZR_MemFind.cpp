// Finding a byte pattern in a buffer.
#include <cstring>

#include "files/zrfile.h"

const void *ZR_MemFind(const void *buffer, uint32_t length, const void *pattern,
                       uint32_t patternLength) {
    // An empty pattern, or one longer than the buffer, is never found; the
    // last candidate is computed only when it cannot wrap.
    if (!buffer || !pattern || patternLength == 0 || patternLength > length)
        return nullptr;
    const uint8_t *bytes = static_cast<const uint8_t *>(buffer);
    const uint8_t first = *static_cast<const uint8_t *>(pattern);
    for (uint32_t i = 0; i <= length - patternLength; ++i)
        if (bytes[i] == first && memcmp(bytes + i, pattern, patternLength) == 0)
            return bytes + i;
    return nullptr;
}
