#include <cstring>

#include "files/zropen_internal.h"
#include "runtime/zrruntime.h"

namespace {

// Past this, growth is by a quarter rather than doubling: a large buffer's
// spare room stays a fraction of its content (and the copies that growing
// may take still add up to a few times the content at most).
const uint64_t kDoublingLimit = uint64_t(1) << 20;

// Four bytes past the content are kept free for the item that may take the
// buffer over.
const uint64_t kTail = 4;

} // namespace

bool ZR_ByteBufferReserve(zrbytebuffer *buffer, uint64_t capacity) {
    if (capacity <= buffer->capacity)
        return true;
    if (capacity > ZR_MEM_MAX_SIZE)
        return false;
    void *grown = buffer->data ? ZR_MemRealloc(buffer->data, capacity) : ZR_MemAlloc(capacity);
    if (!grown)
        return false;
    buffer->data = static_cast<uint8_t *>(grown);
    buffer->capacity = capacity;
    return true;
}

bool ZR_ByteBufferAppend(zrbytebuffer *buffer, const void *data, uint64_t n) {
    if (n == 0)
        return true;
    uint64_t needed = buffer->length + n + kTail;
    if (needed > ZR_MEM_MAX_SIZE)
        return false;
    if (needed > buffer->capacity) {
        uint64_t capacity = buffer->capacity > 32768 ? buffer->capacity : 32768;
        while (capacity < needed)
            capacity += capacity < kDoublingLimit ? capacity : capacity / 4;
        if (capacity > ZR_MEM_MAX_SIZE)
            capacity = ZR_MEM_MAX_SIZE;
        if (!ZR_ByteBufferReserve(buffer, capacity))
            return false;
    }
    memcpy(buffer->data + buffer->length, data, n);
    buffer->length += n;
    return true;
}

void ZR_ByteBufferFree(zrbytebuffer *buffer) {
    if (buffer->data)
        ZR_MemFree(buffer->data);
    memset(buffer, 0, sizeof *buffer);
}

namespace {

// The item (or none, for no content) becomes the FILE's whole content.
void Install(zrfile *record, zrvalue item, uint64_t length) {
    // An OS handle underlying is closed here; an item underlying is released
    // by the slot assignment, which takes over the creation reference.
    if (!ZR_IsItemValue(record->underlying) && record->underlying != 0) {
        ZR_FileClose(record->underlying);
        record->underlying = 0;
    }
    ZR_SlotAssign(&record->underlying, item);
    record->sizeKnown = 1;
    record->size = int64_t(length);
    record->pos = 0;
    record->base = 0;
    record->inMemory = 1;
}

} // namespace

bool ZR_FileTakeContent(zrfile *record, const uint8_t *data, uint64_t length) {
    zrvalue item = 0;
    if (length > 0) {
        item = ZR_ItemAddUniq(data, int64_t(length), ZR_TYPE_FILEDATA, 0);
        if (ZR_ValueIsNull(item))
            return false;
    }
    Install(record, item, length);
    return true;
}

bool ZR_FileTakeBuffer(zrfile *record, zrbytebuffer *buffer) {
    if (buffer->length == 0)
        return ZR_FileTakeContent(record, nullptr, 0);
    // The spare room goes back first; shrinking leaves the bytes where they
    // are.
    uint64_t exact = buffer->length + kTail;
    if (exact < buffer->capacity) {
        if (void *shrunk = ZR_MemRealloc(buffer->data, exact)) {
            buffer->data = static_cast<uint8_t *>(shrunk);
            buffer->capacity = exact;
        }
    }
    zrvalue item = ZR_ItemAdoptUniq(buffer->data, int64_t(buffer->length), ZR_TYPE_FILEDATA, 0);
    if (ZR_ValueIsNull(item))
        return false;
    Install(record, item, buffer->length);
    *buffer = {};
    return true;
}

bool ZR_FileLoadToMemory(zrfile *record) {
    if (!record)
        return false;
    zrbytebuffer content = {};
    uint8_t piece[16384];
    for (;;) {
        int64_t got = ZR_FileRead(record->self, piece, sizeof piece);
        if (got < 1)
            break;
        if (!ZR_ByteBufferAppend(&content, piece, uint64_t(got))) {
            ZR_ByteBufferFree(&content);
            return false;
        }
        if (got < int64_t(sizeof piece))
            break;
    }
    bool ok = ZR_FileTakeBuffer(record, &content);
    ZR_ByteBufferFree(&content);
    return ok;
}
