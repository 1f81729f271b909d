// The decompressing reader over a FILE: raw deflate or zlib-wrapped data,
// or plain reads when inactive.
#include <cstring>

#include "files/zrfile.h"
#include "runtime/zrruntime.h"

namespace {

voidpf InflateAlloc(voidpf opaque, uInt items, uInt size) {
    (void)opaque;
    uint64_t bytes = uint64_t(items) * uint64_t(size);
    if (size != 0 && bytes / size != items)
        return Z_NULL;
    return ZR_MemAlloc(bytes);
}

void InflateFree(voidpf opaque, voidpf address) {
    (void)opaque;
    ZR_MemFree(address);
}

} // namespace

// Clearing the whole reader first leaves an inactive reader with a zeroed stream. Returns true
// only when zlib setup failed, and the reader then reads plainly.
bool ZR_InflateOpen(zrinflate *reader, zrvalue file, uint8_t active, uint8_t zlibWrapped) {
    memset(reader, 0, sizeof *reader);
    reader->active = active;
    reader->file = file;
    if (!active)
        return false;
    reader->stream.zalloc = InflateAlloc;
    reader->stream.zfree = InflateFree;
    // zlibWrapped expects zlib's header and checksum; otherwise window bits -15 read raw deflate.
    int result = zlibWrapped ? inflateInit(&reader->stream) : inflateInit2(&reader->stream, -15);
    if (result != Z_OK) {
        reader->active = 0;
        return true;
    }
    return false;
}

int64_t ZR_InflateRead(zrinflate *reader, void *out, int64_t n) {
    if (!out || n < 1)
        return 0;
    if (!reader->active)
        return ZR_FileRead(reader->file, out, n);
    // Requests above 4294967295 bytes are capped to that, giving a short read.
    uInt window = n > int64_t(0xFFFFFFFFu) ? 0xFFFFFFFFu : uInt(n);
    z_stream *s = &reader->stream;
    s->next_out = static_cast<Bytef *>(out);
    s->avail_out = window;
    for (;;) {
        if (s->avail_out == 0)
            return window;
        // Input is refilled only when the previous chunk is used up, so unread bytes stay in input
        // between calls.
        if (s->avail_in == 0) {
            int64_t got = ZR_FileRead(reader->file, reader->input, sizeof reader->input);
            s->next_in = reader->input;
            s->avail_in = got > 0 ? uInt(got) : 0;
        }
        int result = inflate(s, Z_NO_FLUSH);
        // End of stream returns the bytes produced so far, which may be fewer than asked.
        if (result == Z_STREAM_END)
            return int64_t(window - s->avail_out);
        if (result != Z_OK)
            return -1;
    }
}

void ZR_InflateClose(zrinflate *reader) {
    if (reader->active)
        inflateEnd(&reader->stream);
    reader->active = 0;
}
