// Helpers shared by the file layer's sources and their tests.
#ifndef ZR_FILES_ZRFILE_INTERNAL_H
#define ZR_FILES_ZRFILE_INTERNAL_H

#include <cstdint>

#include "files/zrfile.h"
#include "platform/win32.h"

inline bool ZR_FileHasSource(const zrfile *f) {
    return f->sourceA || f->sourceB || f->sourceC;
}

inline zrinstance *ZR_FileOwner(const zrfile *f) {
    return reinterpret_cast<zrinstance *>(uintptr_t(f->owner[0]));
}

// The player's hooks take the underlying value as a pointer-sized word.
inline void *ZR_FileHookWord(zrvalue v) {
    return reinterpret_cast<void *>(uintptr_t(v));
}

// The HANDLE an OS handle value holds; null for a value no HANDLE of this
// word size widens to (ZR_FileOsValue), which no call then takes for
// another handle.
inline HANDLE ZR_FileOsHandle(zrvalue v) {
    uint64_t value = ZR_HandleToOs(v);
    HANDLE h = reinterpret_cast<HANDLE>(uintptr_t(value));
    return ZR_FileOsValue(h) == value ? h : nullptr;
}

// A count for one Win32 transfer: larger requests become a short transfer
// of the largest count, never a count taken modulo 2^32.
inline DWORD ZR_FileOsCount(int64_t n) {
    return n > int64_t(0xFFFFFFFFu) ? DWORD(0xFFFFFFFFu) : DWORD(n);
}

// a + b, held at the ends of the range instead of wrapping.
inline int64_t ZR_FileAddClamped(int64_t a, int64_t b) {
    int64_t sum;
    if (__builtin_add_overflow(a, b, &sum))
        return b > 0 ? INT64_MAX : INT64_MIN;
    return sum;
}

// Bytes a memory underlying holds from offset on (0 when none).
uint64_t ZR_FileMemoryRoom(zrvalue underlying, int64_t offset);

// Whether the item is shared through the store's index.
bool ZR_FileItemIsInterned(zrvalue item);

#endif
