// Decompression on open: a FILE that holds gzip members is replaced by their
// content, each checked against its trailer.
#include <cstring>

#include "files/zropen_internal.h"
#include "runtime/zrruntime.h"

namespace {

const int64_t kExtraBlock = 8192;
const uint64_t kGzNameMax = 1023;

zrgunzipresult Plain(zrvalue file) {
    ZR_FileSeek(file, 0, 0);
    return ZR_GUNZIP_PLAIN;
}

// Reads a zero-terminated header field, keeping at most keepMax bytes of it
// when keep is given, a block at a time (a byte a read made a long name cost
// a system call per byte); the file is left just after the zero byte. False
// when the file ends first.
bool ReadZeroTerminated(zrvalue file, char *keep, uint64_t keepMax, uint64_t *kept) {
    uint64_t n = 0;
    char block[4096];
    for (;;) {
        int64_t got = ZR_FileRead(file, block, int64_t(sizeof block));
        if (got < 1)
            return false;
        const char *zero = static_cast<const char *>(memchr(block, 0, size_t(got)));
        int64_t used = zero ? zero - block : got;
        for (int64_t i = 0; keep && i < used && n < keepMax; i++)
            keep[n++] = block[i];
        if (zero) {
            if (ZR_FileSeek(file, used + 1 - got, 1) < 0)
                return false;
            break;
        }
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

// Reads a member's header from the file position: true when it is a gzip
// member of deflate data with no reserved flags, the file then at its data.
// The stored name is kept when name is given.
bool ReadMemberHeader(zrvalue file, char *name, uint64_t *nameLength) {
    uint8_t header[10];
    if (ZR_FileRead(file, header, 10) != 10 || header[0] != 0x1F || header[1] != 0x8B)
        return false;
    uint8_t flags = header[3];
    if (header[2] != 8 || (flags & 0xE0) != 0)
        return false;
    if (flags & 4) {
        uint8_t length[2];
        if (ZR_FileRead(file, length, 2) != 2)
            return false;
        // Up to 65,535 bytes, read past a block at a time: a field the file
        // ends inside makes no member.
        int64_t extra = int64_t(length[0]) | int64_t(length[1]) << 8;
        uint8_t skip[kExtraBlock];
        while (extra > 0) {
            int64_t step = extra < kExtraBlock ? extra : kExtraBlock;
            if (ZR_FileRead(file, skip, step) != step)
                return false;
            extra -= step;
        }
    }
    if ((flags & 8) && !ReadZeroTerminated(file, name, kGzNameMax, nameLength))
        return false;
    if ((flags & 16) && !ReadZeroTerminated(file, nullptr, 0, nullptr))
        return false;
    if (flags & 2) {
        uint8_t crc[2];
        if (ZR_FileRead(file, crc, 2) != 2)
            return false;
    }
    return true;
}

// Inflates the member whose data starts at the file position, appends its
// content and checks it against the trailer; the file is then just after
// the trailer. 1 done, 0 bad member, -1 no inflater could be set up.
int InflateMember(zrvalue file, zrbytebuffer *content) {
    zrinflate *reader = static_cast<zrinflate *>(ZR_MemAlloc(sizeof(zrinflate)));
    if (!reader)
        return 0;
    if (ZR_InflateOpen(reader, file, 1, 0)) {
        ZR_MemFree(reader);
        return -1;
    }
    uint64_t start = content->length;
    bool ok = true;
    static const int64_t kPiece = 32768;
    uint8_t *piece = static_cast<uint8_t *>(ZR_MemAlloc(kPiece));
    ok = piece != nullptr;
    int64_t got = 0;
    while (ok) {
        got = ZR_InflateRead(reader, piece, kPiece);
        if (got < 1)
            break;
        ok = ZR_ByteBufferAppend(content, piece, uint64_t(got));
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
        // the file; what the reader took in past the trailer is given back.
        uint8_t trailer[8];
        uint64_t have = reader->stream.avail_in < 8 ? reader->stream.avail_in : 8;
        memcpy(trailer, reader->stream.next_in, have);
        if (have < 8 && ZR_FileRead(file, trailer + have, int64_t(8 - have)) != int64_t(8 - have))
            ok = false;
        int64_t unread = int64_t(reader->stream.avail_in - have);
        if (ok && unread > 0 && ZR_FileSeek(file, -unread, 1) < 0)
            ok = false;
        if (ok) {
            uLong crc = crc32(0, Z_NULL, 0);
            uint64_t length = content->length - start;
            for (uint64_t done = 0; done < length;) {
                uint64_t step = length - done;
                if (step > 0x40000000u)
                    step = 0x40000000u;
                crc = crc32(crc, content->data + start + done, uInt(step));
                done += step;
            }
            ok = LittleEndian32(trailer) == uint32_t(crc) &&
                 LittleEndian32(trailer + 4) == uint32_t(length);
        }
    }
    ZR_InflateClose(reader);
    ZR_MemFree(reader);
    return ok ? 1 : 0;
}

// Deflate makes at most 1032 bytes of a compressed byte.
const uint64_t kDeflateRatioMax = 1032;

// Room for the content as the last trailer states its size (the last
// member's, modulo 2^32): a hint that saves growing, never trusted beyond
// what the file's size can inflate to. The file position is kept.
void ReserveStatedSize(zrvalue file, zrbytebuffer *content) {
    int64_t at = ZR_FileTell(file);
    uint8_t stated[4];
    int64_t end = ZR_FileSeek(file, -4, 2);
    bool read = end > 0 && ZR_FileRead(file, stated, 4) == 4;
    if (ZR_FileSeek(file, at, 0) != at || !read)
        return;
    uint64_t size = LittleEndian32(stated);
    uint64_t most = uint64_t(end) * kDeflateRatioMax;
    if (size > most)
        size = most;
    // Four bytes more for the item that takes the content over.
    if (size > 0 && size + 4 <= ZR_MEM_MAX_SIZE)
        ZR_ByteBufferReserve(content, size + 4);
}

} // namespace

zrgunzipresult ZR_FileGunzip(zrvalue file) {
    zrfile *record = ZR_FileItemGet(file);
    if (!record)
        return ZR_GUNZIP_PLAIN;
    char storedName[kGzNameMax + 1];
    uint64_t storedLength = 0;
    if (!ReadMemberHeader(file, storedName, &storedLength))
        return Plain(file);

    // Every member in turn, as gzip and zlib's readers take them; bytes after
    // the last member that do not begin another are left unread. The name
    // is the first member's.
    zrbytebuffer content = {};
    ReserveStatedSize(file, &content);
    bool ok = true;
    for (;;) {
        int inflated = InflateMember(file, &content);
        if (inflated < 0) {
            ZR_ByteBufferFree(&content);
            Plain(file);
            return ZR_GUNZIP_SETUP_FAILED;
        }
        if (inflated == 0) {
            ok = false;
            break;
        }
        int64_t next = ZR_FileTell(file);
        uint8_t magic[2];
        if (ZR_FileRead(file, magic, 2) != 2 || magic[0] != 0x1F || magic[1] != 0x8B)
            break;
        if (ZR_FileSeek(file, next, 0) != next || !ReadMemberHeader(file, nullptr, nullptr)) {
            ok = false;
            break;
        }
    }
    if (ok)
        ok = ZR_FileTakeBuffer(record, &content);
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
