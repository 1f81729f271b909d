// The file layer: FILE items and their I/O, opening files by name, and the
// stream glue under the gzip writer.
#ifndef ZR_FILES_ZRFILE_H
#define ZR_FILES_ZRFILE_H

#include <cstdint>

#include <zlib.h>

#include "platform/win32.h"
#include "runtime/zrruntime.h"

struct RsaPublicKey;
struct zrsigreader;

// ---------------------------------------------------------------------------
// FILE items and I/O
// ---------------------------------------------------------------------------

// The data of a FILE item (type 16).
struct zrfile {
    zrvalue self;       // the FILE item holding this record
    zrvalue underlying; // what is read and written; 0 once closed
    int64_t base;       // offset of byte 0 within the underlying
    int64_t pos;        // current position, relative to base
    uint8_t sizeKnown;  // 1: size holds the length
    int64_t size;       // length relative to base
    uint8_t closed;
    uint8_t readable;
    uint8_t writable;
    uint8_t inMemory; // a memory item positioned by this record alone
    uint8_t sourceA;
    uint8_t sourceB;
    uint8_t sourceC;
    uint64_t owner[2]; // owner link; word 0 is the owning instance or null
    zrvalue gzName;    // name from a gzip header, else the null handle
    zrvalue name;      // the file's name, else the null handle
    uint8_t extra[16]; // the creator's block, not read here
    // Private to the file layer: the path the read open actually opened when
    // the search path changed it, else the null handle. Reopen uses it.
    zrvalue openedPath;
};

// System error code of the last failed ZR_FileOsOpen.
extern uint32_t g_lastFileError;

// A new FILE over underlying (0 for underlying 0; the underlying itself when
// no item can be made). extra is null or a 16-byte block.
zrvalue ZR_FileItemCreate(zrinstance *inst, const char *name, zrvalue underlying, const void *extra,
                          uint8_t readable, uint8_t writable, uint8_t sourceA, uint8_t sourceB,
                          uint8_t sourceC);
// The OS handle as a 64-bit value (ZR_FileOsValue), or all bits set.
uint64_t ZR_FileOsOpen(const char *name, uint8_t read, uint8_t write);

// A HANDLE as the file layer keeps it in a 64-bit word: widened with its
// sign, as 64-bit Windows widens a 32-bit handle, so that
// INVALID_HANDLE_VALUE is all bits set on every word size and any handle
// narrows back to itself.
inline uint64_t ZR_FileOsValue(HANDLE h) {
    return uint64_t(int64_t(reinterpret_cast<intptr_t>(h)));
}

// Whether a value ZR_FileOsOpen returned is its failure.
inline bool ZR_FileOsOpenFailed(uint64_t handle) {
    return handle == ZR_FileOsValue(INVALID_HANDLE_VALUE);
}

bool ZR_FileClose(zrvalue value);
bool ZR_FileItemClose(zrfile *record);
// Registers the two close calls above with the item store, so that the
// release of a FILE item closes its record and that of a QM item closes its
// word 1. ZR_FileItemCreate does it before every FILE it makes; a program
// that makes QM items itself calls it at start-up.
void ZR_FilesInit(void);

// file is a FILE handle or an OS handle value. Origins: 0 start, 1 current,
// 2 end.
int64_t ZR_FileRead(zrvalue file, void *buf, int64_t n);
int64_t ZR_FileWrite(zrvalue file, const void *data, int64_t n);
int64_t ZR_FileSeek(zrvalue file, int64_t offset, int32_t origin);
int64_t ZR_FileTell(zrvalue file);
bool ZR_FileTruncate(zrvalue file);
int64_t ZR_FileFill(zrvalue file, uint8_t byte, int64_t n);
int64_t ZR_FileSeekExtend(zrvalue file, int64_t offset, int32_t origin);
// value may also be a STRING or BSTRING handle naming a file.
int64_t ZR_FileGetSize(zrvalue value);

bool ZR_HandleIsEmpty(zrvalue v);
zrfile *ZR_FileItemGet(zrvalue v);
char *ZR_FileDataGet(zrvalue v);
uint64_t ZR_HandleToOs(zrvalue v);
bool ZR_IsFileItem(zrvalue v);
bool ZR_IsFileDataItem(zrvalue v);
bool ZR_IsMemBufItem(zrvalue v);
// The MEMBUF's data; its first word is the address of the memory it stands for.
void *ZR_MemBufGet(zrvalue v);
bool ZR_IsTextItem(zrvalue v);
uint16_t *ZR_TextItemWide(zrvalue *slot);
zrvalue ZR_ItemResizeSlot(zrvalue *slot, uint64_t n);
// n writable bytes held by the slot's item, or null for a null slot.
char *ZR_ItemBufferSize(zrinstance *inst, zrvalue *slot, uint64_t n);

// ---------------------------------------------------------------------------
// Opening files by name
// ---------------------------------------------------------------------------

// Codes ZR_FileOpenChecked stores in the caller's error word.
enum zrfileerror : uint32_t {
    ZR_FILE_ERROR_OPEN = 9,
    ZR_FILE_ERROR_KIND = 10,
    ZR_FILE_ERROR_UNSIGNED = 11,
    ZR_FILE_ERROR_SIGNATURE = 12,
    ZR_FILE_ERROR_INFLATE = 13,
};

// Names the kind of file in refusal messages; null refuses the file.
typedef const char *(*zrfilekindfn)(zrvalue file);

// The decompressing reader.
struct zrinflate {
    uint8_t input[16384];
    uint8_t active; // 0: plain reads
    zrvalue file;
    z_stream stream;
};

// The module whose resources an empty module part reads; never set here.
extern void *g_moduleHandle;

zrvalue ZR_FileOpenSource(zrinstance *inst, const char *name);
// With a key (any key, even one of 0 bits that accepts no signature) the
// file must carry a signature block that verifies under it.
zrvalue ZR_FileOpenChecked(zrinstance *inst, const char *name, const RsaPublicKey *key,
                           zrfilekindfn kind, uint32_t *errOut);
zrvalue ZR_FileOpenRead(zrinstance *inst, const char *name);
zrvalue ZR_FileOpenWrite(zrinstance *inst, const char *name);
zrvalue ZR_FileOpenUpdate(zrinstance *inst, const char *name);
// False when memory ran out; the FILE is then unchanged.
bool ZR_FileLoadToMemory(zrfile *record);
const char *ZR_FileKindData(zrvalue file);
// Points the signature code's reader at *file (a FILE or OS handle value),
// read and positioned with ZR_FileRead and ZR_FileSeek; *file outlives it.
void ZR_FileSigReader(zrsigreader *reader, zrvalue *file);
bool ZR_PathIsDisk(const char *name);
bool ZR_PathIsResource(const char *name);
bool ZR_InflateOpen(zrinflate *reader, zrvalue file, uint8_t active, uint8_t zlibWrapped);
int64_t ZR_InflateRead(zrinflate *reader, void *out, int64_t n);
void ZR_InflateClose(zrinflate *reader);

// ---------------------------------------------------------------------------
// Stream glue under the gzip writer
// ---------------------------------------------------------------------------

// What the gzip code holds in place of a standard stream: the value the
// file layer's open returned.
struct zrgzfile {
    zrvalue value;
};

zrgzfile *ZR_GzFileOpen(const char *path, const char *mode);
size_t ZR_GzFileRead(void *buffer, size_t size, size_t count, zrgzfile *box);
size_t ZR_GzFileWrite(const void *buffer, size_t size, size_t count, zrgzfile *box);
int ZR_GzFilePutByte(int c, zrgzfile *box);
int ZR_GzFileSeek(zrgzfile *box, int32_t offset, int origin);
int64_t ZR_GzFileTell(zrgzfile *box);
int ZR_GzFileError(zrgzfile *box);
int ZR_GzFileClose(zrgzfile *box);

// ---------------------------------------------------------------------------
// File-system queries and helpers
// ---------------------------------------------------------------------------

// Content codes of ZR_FileSniffType; g_fileTypeNames holds their names.
enum zrfiletype : uint32_t {
    ZR_FILETYPE_NONE = 0,
    ZR_FILETYPE_ICO = 1,
    ZR_FILETYPE_BMP = 2,
    ZR_FILETYPE_PIC = 3,
    ZR_FILETYPE_GIF = 4,
    ZR_FILETYPE_TIFF = 5,
    ZR_FILETYPE_PNG = 6,
    ZR_FILETYPE_EMF = 7,
    ZR_FILETYPE_WMF = 8,
    ZR_FILETYPE_JPEG = 9,
    ZR_FILETYPE_PDF = 10,
};
extern const char *const g_fileTypeNames[11];

bool ZR_FileExists(zrinstance *inst, const char *name);
bool ZR_FileIsDirectory(zrinstance *inst, const char *name);
// Listing flags: 1 read-only, 2 hidden, 4 system entries too; 16 folders
// instead of files. An interned STRING of names each ending in CR LF, or the
// null handle (also for a pattern of 1024 bytes or more).
zrvalue ZR_FileListDirectory(zrinstance *inst, const char *pattern, uint32_t flags);
// (date << 32) | time, local unless the instance asks for UTC; 0 on failure.
int64_t ZR_FileGetTime(zrinstance *inst, const char *name, const uint16_t *wideName);
int64_t ZR_FileGetTimeByItem(zrinstance *inst, zrvalue *slot);
// 0 on success; 1 for an invalid date or time or a file that cannot be set.
int32_t ZR_FileSetTime(zrinstance *inst, const char *name, int32_t date, int32_t time);
void ZR_PathSplit(const char *path, char *dir, int64_t dirSize, char *file, int64_t fileSize);
void ZR_PathAddSlash(char *text, int64_t size);
// True when the FILE has the asked access afterwards; a failed reopen
// leaves handle and flags as they were.
bool ZR_FileReopen(zrvalue file, uint8_t read, uint8_t write);
zrvalue ZR_FileReadAll(zrvalue file);
// The FILE on top of the value stack, or the file its text names (opened for
// update when wantWrite is set; openedOut then tells the caller to close it).
zrvalue ZR_FileOpenFromArg(zrinstance *inst, int64_t count, uint8_t *openedOut, uint8_t wantWrite);
// The four parts of the program file's version; all 0 without a version block.
void ZR_ExeGetVersion(uint32_t *major, uint32_t *minor, uint32_t *build, uint32_t *revision);
// variant holds VT_I4: major * 1000000 + minor * 10000 + build * 100 + revision.
VARIANT *ZR_ExeVersionVariant(VARIANT *variant);
const void *ZR_MemFind(const void *buffer, uint32_t length, const void *pattern,
                       uint32_t patternLength);
// The position is unchanged afterwards; sizeOut gets the size of EMF and WMF.
zrfiletype ZR_FileSniffType(zrvalue file, uint32_t *sizeOut);
// Paths of 16,384 bytes or more make nothing (0 / false).
int32_t ZR_DirMakePath(zrinstance *inst, const char *path);
bool ZR_DirEnsureForFile(zrinstance *inst, zru32map *cache, const char *path);
void ZR_DirCacheClear(zru32map *cache);
void ZR_DirCacheReleaseKey(void *slot);
// Non-zero on success; a move never replaces an existing entry.
int32_t ZR_FileMove(zrinstance *inst, const char *from, const char *to);
int32_t ZR_FileDelete(zrinstance *inst, const char *name);
uint32_t ZR_DirRemove(zrinstance *inst, const char *name);
bool ZR_DirExists(zrinstance *inst, const char *name);
int32_t ZR_DirSetCurrent(zrinstance *inst, const char *name);
uint32_t ZR_DirGetCurrent(zrinstance *inst, char *buffer, uint32_t size);
void ZR_HandleClose(void **handle);

#endif
