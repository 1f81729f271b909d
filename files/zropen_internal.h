// Pieces of the opens that only the file layer and its tests use.
#ifndef ZR_FILES_ZROPEN_INTERNAL_H
#define ZR_FILES_ZROPEN_INTERNAL_H

#include <cstdint>

#include "files/zrfile.h"

// Longest name an open accepts; a longer one is refused rather than cut.
#define ZR_OPEN_NAME_MAX 1023

// A "resource:" name taken apart. type is typeNumber when typeName is empty.
struct zrresourcename {
    char module[1024];
    char name[1024];
    char typeName[1024];
    uint32_t typeNumber;
};

// Splits the text after "resource:"; false when it is longer than 1023 bytes.
bool ZR_ResourceSplit(const char *text, zrresourcename *out);

// Strips an "INS:" prefix; a registered instance of that number replaces
// *inst, an unknown number leaves it.
const char *ZR_OpenStripInstance(zrinstance **inst, const char *name);

// Opens a "resource:" name (the text after the prefix); 0 when it cannot.
zrvalue ZR_FileOpenResource(zrinstance *inst, const char *text);

// Growable byte buffer on the private heap.
struct zrbytebuffer {
    uint8_t *data;
    uint64_t length;
    uint64_t capacity;
};
// Appends, growing the buffer by half again at most once it is large, so
// that its room stays near its content; false past ZR_MEM_MAX_SIZE or
// without memory.
bool ZR_ByteBufferAppend(zrbytebuffer *buffer, const void *data, uint64_t n);
// Room for capacity bytes in all (a size known beforehand); false without
// memory, the buffer then unchanged.
bool ZR_ByteBufferReserve(zrbytebuffer *buffer, uint64_t capacity);
void ZR_ByteBufferFree(zrbytebuffer *buffer);

// Makes bytes the FILE's whole in-memory content (a FILEDATA item, or no
// underlying for none), closing an OS underlying first. False when the item
// cannot be made; the FILE is then unchanged.
bool ZR_FileTakeContent(zrfile *record, const uint8_t *data, uint64_t length);
// The same with the buffer's bytes, which the FILEDATA item takes over
// without a copy; the buffer is then empty. False as above, the buffer then
// still the caller's.
bool ZR_FileTakeBuffer(zrfile *record, zrbytebuffer *buffer);

// The decoder result of a gzip file: true when the FILE now holds the
// content, false when the FILE must be refused (damaged stream).
enum zrgunzipresult { ZR_GUNZIP_PLAIN, ZR_GUNZIP_DONE, ZR_GUNZIP_SETUP_FAILED, ZR_GUNZIP_BAD };
zrgunzipresult ZR_FileGunzip(zrvalue file);

#endif
