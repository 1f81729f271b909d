// The runtime library: private heap, locks, string and path helpers.
// Later parts of the runtime (item store, values, maps, ...) add their
// declarations here.
#ifndef ZR_RUNTIME_ZRRUNTIME_H
#define ZR_RUNTIME_ZRRUNTIME_H

#include <cstddef>
#include <cstdint>

// ---------------------------------------------------------------------------
// Private heap
// ---------------------------------------------------------------------------

// The 16-byte header in front of every user area.
struct zrmemheader {
    uint64_t self; // address of the user area that follows
    int64_t size;  // size the caller asked for; -1 once freed
};

#define ZR_MEM_MAX_SIZE 0x7FFFFF80ull

void *ZR_MemAlloc(uint64_t size);
void *ZR_MemAllocCopy(const void *src, uint64_t srcLen, uint64_t size);
char *ZR_MemStrNDup(const char *src, uint64_t len);
char *ZR_MemStrDup(const char *s);
void *ZR_MemRealloc(void *p, uint64_t size);
void ZR_MemFree(void *p);
void ZR_MemFreeNull(void **pp);
void ZR_FreeNull(void **pp);
void ZR_HeapDestroy(void);

// ---------------------------------------------------------------------------
// Locks: six critical sections chosen by a bit mask, taken in ascending and
// released in descending slot order. Callers pass their own __FILE__/__LINE__.
// ---------------------------------------------------------------------------

struct zrlocksite {
    char name[512];
    uint32_t holdCount;
    uint8_t lockFlag[6];
};

void ZR_Lock(uint32_t mask, const char *file, uint32_t line);
void ZR_Unlock(uint32_t mask, const char *file, uint32_t line);
zrlocksite *ZR_LockSiteRecord(uint32_t mask, const char *file, uint32_t line);
void ZR_LocksFree(void);

// The player hooks and the process-ending calls are declared in
// runtime/zrhooks.h (included at the end of this header).

// ---------------------------------------------------------------------------
// String and path helpers. Null rules: "compare" functions give 0 for two
// nulls and 1 for exactly one; "safe" ones give null for a null text.
// ---------------------------------------------------------------------------

// A name table: slot 0 holds no name (later: the lookup cache).
typedef char **zrnametable;

uint64_t ZR_StrLen(const char *text);
char *ZR_StrChr(const char *text, int ch);
char *ZR_StrRChr(const char *text, int ch);
char *ZR_StrChrSafe(const char *text, int ch);
char *ZR_StrRChrSafe(const char *text, int ch);
char *ZR_StrStr(const char *text, const char *sub);
char *ZR_StrStrSafe(const char *text, const char *sub);
int ZR_StrCmp(const char *a, const char *b);
int ZR_StrICmp(const char *a, const char *b);
int ZR_StrNCmp(const char *a, const char *b, uint64_t n);
char *ZR_StrCpy(char *dest, const char *src);
char *ZR_StrNCat(char *dest, const char *src, uint64_t n);
bool ZR_IsBlankChar(int ch);
int ZR_StrNICmpNull(const char *a, const char *b, uint64_t n);
char *ZR_StrCopyN(char *dest, const char *src, int64_t size);
char *ZR_StrCatN(char *dest, const char *src, int64_t size);

const void *ZR_MemRChr(const void *p, int ch, uint64_t len);
const void *ZR_MemRChrSafe(const void *p, int ch, uint64_t len);
char *ZR_StrRStr(const char *text, const char *sub);
char *ZR_StrRStrI(const char *text, const char *sub);
char *ZR_StrStrI(const char *text, const char *sub);
const void *ZR_MemRStr(const void *buf, const char *sub, uint64_t len);

uint64_t ZR_UrlPathLength(const char *name);
char *ZR_PathFileName(const char *name);
char *ZR_PathExtension(const char *name);
void ZR_PathNormalize(char *text);

bool ZR_WildcardCompare(const char *pattern, const char *text, uint8_t prefixOk, uint8_t escapes,
                        const char **endOut);
const char *ZR_TextLines(const char *text, uint64_t len, int32_t n, uint32_t m, uint64_t *lenOut);

int64_t ZR_NameTableFind(const zrnametable table, int64_t n, const char *name);
int64_t ZR_NameTableFindNoCase(const zrnametable table, int64_t n, const char *name);
int64_t ZR_NameTableFindLower(const zrnametable table, int64_t n, const char *name);

#include "runtime/zrarray.h"
#include "runtime/zrclock.h"
#include "runtime/zrencode.h"
#include "runtime/zrhooks.h"
#include "runtime/zritems.h"
#include "runtime/zrkeys.h"
#include "runtime/zrmap.h"
#include "runtime/zrstack.h"

#endif
