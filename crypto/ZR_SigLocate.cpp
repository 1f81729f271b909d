#include "crypto/zrsig.h"

int64_t ZR_SigLocate(const uint8_t **data, int64_t *length, const zrsigreader *reader,
                     const uint8_t **block, int64_t *blockLength, uint8_t *scratch,
                     int64_t scratchSize) {
    int64_t total = *length;
    if (reader) {
        reader->seek(reader->context, 0, 2);
        total = reader->seek(reader->context, 0, 1);
    }
    // A block the caller cut off already is neither searched for nor
    // subtracted again.
    if (!*block) {
        if (reader) {
            int64_t want = total < scratchSize ? total : scratchSize;
            if (want < 0)
                want = 0;
            reader->seek(reader->context, total - want, 0);
            // Only the bytes that actually came are searched.
            int64_t got = reader->read(reader->context, scratch, want);
            *data = scratch;
            *length = got > 0 ? got : 0;
        }
        int64_t found = ZR_SigFindBlock(*data, *length);
        if (found >= 1) {
            *length -= found;
            total -= found;
            *block = *data + *length;
            *blockLength = found;
        }
    }
    if (reader)
        reader->seek(reader->context, 0, 0);
    return total;
}
