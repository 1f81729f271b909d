// Our gzip file writer over the file layer's stream glue, and the zlib
// allocation hooks on the private heap. Named apart from zlib's gz*: libz
// exports those, and a clash would silently swap implementations.
#ifndef ZR_FILES_ZRGZIP_H
#define ZR_FILES_ZRGZIP_H

#include <cstdint>

#include <zlib.h>

#include "files/zrfile.h"

// zalloc/zfree for every z_stream of the program: blocks from ZR_MemAlloc.
voidpf ZR_ZlibAlloc(voidpf opaque, uInt items, uInt size);
void ZR_ZlibFree(voidpf opaque, voidpf address);

#define ZR_GZIP_BUFFER_SIZE 16384

struct zrgzwriter {
    z_stream stream;
    zrgzfile *box;
    uint8_t *out;    // ZR_GZIP_BUFFER_SIZE bytes of compressed output
    uint32_t crc;    // CRC-32 of the input so far
    uint32_t inSize; // input length mod 2^32
    uint8_t failed;  // a deflate or write step failed; close reports it
};

// mode: first character 'w' or 'W' (anything else gives null and touches no
// file); a digit after it sets the level, default 6. Null when the file
// cannot be created or the header cannot be written.
zrgzwriter *ZR_GzipOpen(const char *path, const char *mode);
// Compresses len bytes; false on any failure (also every later call).
bool ZR_GzipWrite(zrgzwriter *w, const void *data, uint64_t len);
// Finishes the stream, writes the trailer and closes the file; the writer is
// freed in every case. False when anything since the open failed.
bool ZR_GzipClose(zrgzwriter *w);

#endif
