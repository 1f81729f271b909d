// The gzip file writer: raw deflate framed by our own header and trailer,
// every byte going out through the stream glue.
#include "files/zrgzip.h"

#include <climits>

#include "runtime/zrruntime.h"

namespace {

// MTIME 0 keeps the output deterministic; OS 0x0B as the target writes it.
uint8_t HeaderExtraFlags(int level) {
    // 2 for level 9 and 4 for level 1; every other level, including 0 and the default 6, gives 0.
    if (level == 9)
        return 2;
    if (level == 1)
        return 4;
    return 0;
}

// The box is not closed here, so a caller that opened it closes it first.
void WriterFree(zrgzwriter *w) {
    deflateEnd(&w->stream);
    ZR_MemFree(w->out);
    ZR_MemFree(w);
}

// Hands every byte deflate produced to the glue and resets the window.
bool FlushOutput(zrgzwriter *w) {
    // Bytes deflate wrote since the last reset: avail_out 1000 gives 15384 to hand on.
    size_t have = ZR_GZIP_BUFFER_SIZE - w->stream.avail_out;
    if (have && ZR_GzFileWrite(w->out, 1, have, w->box) != have)
        return false;
    w->stream.next_out = w->out;
    w->stream.avail_out = ZR_GZIP_BUFFER_SIZE;
    return true;
}

// Low byte first, one byte per call; stops at the first failed byte.
bool PutLittle32(zrgzwriter *w, uint32_t v) {
    for (int i = 0; i < 4; i++)
        if (ZR_GzFilePutByte(int((v >> (8 * i)) & 0xFF), w->box) != 0)
            return false;
    return true;
}

} // namespace

zrgzwriter *ZR_GzipOpen(const char *path, const char *mode) {
    if (!path || !mode || (mode[0] != 'w' && mode[0] != 'W'))
        return nullptr;
    // The last digit wins, so "wb9" gives 9 and "w1x5" gives 5; with no digit the level becomes 6,
    // so the header flags see a real level.
    int level = Z_DEFAULT_COMPRESSION;
    for (const char *p = mode + 1; *p; p++)
        if (*p >= '0' && *p <= '9')
            level = *p - '0';
    if (level == Z_DEFAULT_COMPRESSION)
        level = 6;

    zrgzwriter *w = static_cast<zrgzwriter *>(ZR_MemAlloc(sizeof(zrgzwriter)));
    if (!w)
        return nullptr;
    w->out = static_cast<uint8_t *>(ZR_MemAlloc(ZR_GZIP_BUFFER_SIZE));
    w->stream.zalloc = ZR_ZlibAlloc;
    w->stream.zfree = ZR_ZlibFree;
    w->stream.opaque = Z_NULL;
    // Negative window bits give raw deflate without zlib's wrapper, so this file writes the gzip
    // header and trailer itself.
    if (!w->out ||
        deflateInit2(&w->stream, level, Z_DEFLATED, -MAX_WBITS, 8, Z_DEFAULT_STRATEGY) != Z_OK) {
        // deflateEnd on a stream that never initialised is harmless.
        WriterFree(w);
        return nullptr;
    }
    w->stream.next_out = w->out;
    w->stream.avail_out = ZR_GZIP_BUFFER_SIZE;
    w->crc = uint32_t(crc32(0L, Z_NULL, 0));

    w->box = ZR_GzFileOpen(path, "wb");
    if (!w->box) {
        WriterFree(w);
        return nullptr;
    }
    // Ten bytes written as one item, so any short write fails the open.
    const uint8_t header[10] = {0x1F, 0x8B, 0x08, 0, 0, 0, 0, 0, HeaderExtraFlags(level), 0x0B};
    if (ZR_GzFileWrite(header, sizeof header, 1, w->box) != 1) {
        ZR_GzFileClose(w->box);
        WriterFree(w);
        return nullptr;
    }
    return w;
}

bool ZR_GzipWrite(zrgzwriter *w, const void *data, uint64_t len) {
    if (!w || w->failed)
        return false;
    if (len && !data) {
        w->failed = 1;
        return false;
    }
    const Bytef *p = static_cast<const Bytef *>(data);
    while (len) {
        // avail_in and crc32's length are 32-bit: feed big inputs in pieces.
        uInt piece = len > UINT_MAX / 2 ? UINT_MAX / 2 : uInt(len);
        w->crc = uint32_t(crc32(w->crc, p, piece));
        w->inSize += uint32_t(piece);
        w->stream.next_in = const_cast<Bytef *>(p);
        w->stream.avail_in = piece;
        // Output is flushed whenever the window fills, so deflate always has room until the piece
        // is used up.
        while (w->stream.avail_in) {
            if (deflate(&w->stream, Z_NO_FLUSH) != Z_OK) {
                w->failed = 1;
                return false;
            }
            if (w->stream.avail_out == 0 && !FlushOutput(w)) {
                w->failed = 1;
                return false;
            }
        }
        p += piece;
        len -= piece;
    }
    return true;
}

bool ZR_GzipClose(zrgzwriter *w) {
    if (!w)
        return false;
    // After an earlier failure the stream is not finished and no trailer is written, yet the file
    // is still closed and the writer freed.
    bool ok = !w->failed;
    if (ok) {
        w->stream.next_in = Z_NULL;
        w->stream.avail_in = 0;
        int rc;
        do {
            rc = deflate(&w->stream, Z_FINISH);
            if ((rc != Z_OK && rc != Z_STREAM_END) || !FlushOutput(w)) {
                ok = false;
                break;
            }
        } while (rc != Z_STREAM_END);
    }
    // CRC-32 then input length, each four bytes little-endian.
    ok = ok && PutLittle32(w, w->crc) && PutLittle32(w, w->inSize);
    if (ZR_GzFileClose(w->box) != 0)
        ok = false;
    WriterFree(w);
    return ok;
}
