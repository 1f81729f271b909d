// Decompression on open: a FILE that holds a gzip member is replaced by its
// content, checked against the member's trailer.
#include <cstring>

#include "files/zropen_internal.h"
#include "runtime/zrruntime.h"

namespace {

const int64_t kExtraMax = 8192;
const uint64_t kGzNameMax = 1023;

zrgunzipresult Plain(zrvalue file) {
    ZR_FileSeek(file, 0, 0);
    return ZR_GUNZIP_PLAIN;
}

// Reads a zero-terminated header field, keeping at most keepMax bytes of it
// when keep is given. False when the file ends first.
bool ReadZeroTerminated(zrvalue file, char *keep, uint64_t keepMax, uint64_t *kept) {
    uint64_t n = 0;
    for (;;) {
        char c;
        if (ZR_FileRead(file, &c, 1) != 1)
            return false;
        if (c == 0)
            break;
        if (keep && n < keepMax)
            keep[n++] = c;
    }
    if (keep)
        keep[n] = 0;
    if (kept)
        *kept = n;
    return true;
}

uint32_t LittleEndian32(const uint8_t *p) {
    return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}

} // namespace

zrgunzipresult ZR_FileGunzip(zrvalue file) {
    zrfile *record = ZR_FileItemGet(file);
    if (!record)
        return ZR_GUNZIP_PLAIN;
    uint8_t header[10];
    if (ZR_FileRead(file, header, 10) != 10 || header[0] != 0x1F || header[1] != 0x8B)
        return Plain(file);
    // Only deflate with no reserved flags is a gzip member this reader knows.
    uint8_t flags = header[3];
    if (header[2] != 8 || (flags & 0xE0) != 0)
        return Plain(file);
    if (flags & 4) {
        uint8_t length[2];
        if (ZR_FileRead(file, length, 2) != 2)
            return Plain(file);
        int64_t extra = int64_t(length[0]) | int64_t(length[1]) << 8;
        if (extra > kExtraMax)
            return Plain(file);
        uint8_t skip[kExtraMax];
        if (extra > 0 && ZR_FileRead(file, skip, extra) != extra)
            return Plain(file);
    }
    char storedName[kGzNameMax + 1];
    uint64_t storedLength = 0;
    if ((flags & 8) && !ReadZeroTerminated(file, storedName, kGzNameMax, &storedLength))
        return Plain(file);
    if ((flags & 16) && !ReadZeroTerminated(file, nullptr, 0, nullptr))
        return Plain(file);
    if (flags & 2) {
        uint8_t crc[2];
        if (ZR_FileRead(file, crc, 2) != 2)
            return Plain(file);
    }

    zrinflate *reader = static_cast<zrinflate *>(ZR_MemAlloc(sizeof(zrinflate)));
    if (!reader)
        return ZR_GUNZIP_BAD;
    if (ZR_InflateOpen(reader, file, 1, 0)) {
        ZR_MemFree(reader);
        Plain(file);
        return ZR_GUNZIP_SETUP_FAILED;
    }
    zrbytebuffer content = {};
    bool ok = true;
    static const int64_t kPiece = 32768;
    uint8_t *piece = static_cast<uint8_t *>(ZR_MemAlloc(kPiece));
    ok = piece != nullptr;
    int64_t got = 0;
    while (ok) {
        got = ZR_InflateRead(reader, piece, kPiece);
        if (got < 1)
            break;
        ok = ZR_ByteBufferAppend(&content, piece, uint64_t(got));
        if (got < kPiece)
            break;
    }
    if (piece)
        ZR_MemFree(piece);
    // The stream must have ended: a short piece comes only from the stream
    // end, and an exact multiple of the piece ends with a 0-byte read.
    if (ok && got < 0)
        ok = false;
    if (ok) {
        // The trailer: first what the reader took in but inflate left, then
        // the file.
        uint8_t trailer[8];
        uint64_t have = reader->stream.avail_in < 8 ? reader->stream.avail_in : 8;
        memcpy(trailer, reader->stream.next_in, have);
        if (have < 8 && ZR_FileRead(file, trailer + have, int64_t(8 - have)) != int64_t(8 - have))
            ok = false;
        if (ok) {
            uLong crc = crc32(0, Z_NULL, 0);
            for (uint64_t done = 0; done < content.length;) {
                uint64_t step = content.length - done;
                if (step > 0x40000000u)
                    step = 0x40000000u;
                crc = crc32(crc, content.data + done, uInt(step));
                done += step;
            }
            ok = LittleEndian32(trailer) == uint32_t(crc) &&
                 LittleEndian32(trailer + 4) == uint32_t(content.length);
        }
    }
    ZR_InflateClose(reader);
    ZR_MemFree(reader);
    if (ok)
        ok = ZR_FileTakeContent(record, content.data, content.length);
    ZR_ByteBufferFree(&content);
    if (!ok)
        return ZR_GUNZIP_BAD;
    if (storedLength > 0) {
        zrvalue name = ZR_ItemAddText(storedName, int64_t(storedLength), 0);
        if (!ZR_ValueIsNull(name))
            ZR_SlotAssign(&record->gzName, name);
    }
    return ZR_GUNZIP_DONE;
}
