// The stream glue: the eight standard-stream operations a gzip file needs,
// served by the file layer over a small box holding the opened value.
#include "files/zrfile.h"

#include "runtime/zrruntime.h"

zrgzfile *ZR_GzFileOpen(const char *path, const char *mode) {
    if (!path || !mode)
        return nullptr;
    // Only writing has its own open; 'a' reads, as appending is not offered.
    zrvalue value = (mode[0] == 'w' || mode[0] == 'W') ? ZR_FileOpenWrite(nullptr, path)
                                                       : ZR_FileOpenRead(nullptr, path);
    if (value == 0)
        return nullptr;
    zrgzfile *box = static_cast<zrgzfile *>(ZR_MemAlloc(sizeof(zrgzfile)));
    if (!box) {
        ZR_FileClose(value);
        ZR_ItemRelease(value);
        return nullptr;
    }
    box->value = value;
    return box;
}

// size times count in 64 bits; false when it overflows or exceeds what the
// file layer's signed counts hold.
static bool ByteCount(size_t size, size_t count, uint64_t *bytes) {
    return !__builtin_mul_overflow(uint64_t(size), uint64_t(count), bytes) &&
           *bytes <= uint64_t(INT64_MAX);
}

size_t ZR_GzFileRead(void *buf, size_t size, size_t count, zrgzfile *box) {
    uint64_t bytes;
    if (!box || !buf || size == 0 || !ByteCount(size, count, &bytes) || bytes == 0)
        return 0;
    int64_t got = ZR_FileRead(box->value, buf, int64_t(bytes));
    // Whole items only: a short read still hands back what it completed,
    // so a short file is not taken for an empty one.
    return got > 0 ? size_t(uint64_t(got) / size) : 0;
}

size_t ZR_GzFileWrite(const void *buf, size_t size, size_t count, zrgzfile *box) {
    uint64_t bytes;
    if (!box || !buf || size == 0 || !ByteCount(size, count, &bytes) || bytes == 0)
        return 0;
    int64_t put = ZR_FileWrite(box->value, buf, int64_t(bytes));
    return put >= 0 && uint64_t(put) == bytes ? count : 0;
}

int ZR_GzFilePutByte(int c, zrgzfile *box) {
    if (!box)
        return -1;
    uint8_t byte = uint8_t(c & 0xFF);
    return ZR_FileWrite(box->value, &byte, 1) == 1 ? 0 : -1;
}

int ZR_GzFileSeek(zrgzfile *box, int32_t offset, int origin) {
    if (box)
        ZR_FileSeekExtend(box->value, int64_t(offset), origin);
    return 0;
}

int64_t ZR_GzFileTell(zrgzfile *box) {
    return box ? ZR_FileTell(box->value) : 0;
}

int ZR_GzFileError(zrgzfile *box) {
    (void)box;
    return 0;
}

int ZR_GzFileClose(zrgzfile *box) {
    if (!box)
        return -1;
    bool closed = ZR_FileClose(box->value);
    // The open handed over one reference to the FILE item; a raw OS handle
    // is no item and the release passes it by.
    ZR_ItemRelease(box->value);
    ZR_MemFree(box);
    return closed ? 0 : -1;
}
