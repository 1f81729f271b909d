#include <cstring>

#include "files/zropen_internal.h"
#include "runtime/zrruntime.h"

bool ZR_ByteBufferAppend(zrbytebuffer *buffer, const void *data, uint64_t n) {
    if (n == 0)
        return true;
    if (buffer->length + n > ZR_MEM_MAX_SIZE)
        return false;
    if (buffer->length + n > buffer->capacity) {
        uint64_t capacity = buffer->capacity ? buffer->capacity : 32768;
        while (capacity < buffer->length + n)
            capacity *= 2;
        if (capacity > ZR_MEM_MAX_SIZE)
            capacity = ZR_MEM_MAX_SIZE;
        void *grown = buffer->data ? ZR_MemRealloc(buffer->data, capacity) : ZR_MemAlloc(capacity);
        if (!grown)
            return false;
        buffer->data = static_cast<uint8_t *>(grown);
        buffer->capacity = capacity;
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

bool ZR_FileTakeContent(zrfile *record, const uint8_t *data, uint64_t length) {
    zrvalue item = 0;
    if (length > 0) {
        item = ZR_ItemAddUniq(data, int64_t(length), ZR_TYPE_FILEDATA, 0);
        if (ZR_ValueIsNull(item))
            return false;
    }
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
    bool ok = ZR_FileTakeContent(record, content.data, content.length);
    ZR_ByteBufferFree(&content);
    return ok;
}
