// Runtime internals shared between runtime sources and their tests: the lock
// slot, mask and site tables, the heap's live-block registry, the ASCII fold.
#ifndef ZR_RUNTIME_ZRRUNTIME_INTERNAL_H
#define ZR_RUNTIME_ZRRUNTIME_INTERNAL_H

#include <atomic>
#include <cstdint>

#include "platform/win32.h"
#include "runtime/zrruntime.h"

// ---------------------------------------------------------------------------
// Heap
// ---------------------------------------------------------------------------

// Rounded size of the Win32 block behind a user area of size bytes (header
// included); size must already be within ZR_MEM_MAX_SIZE.
inline uint64_t ZR_MemBlockSize(uint64_t size) {
    return (size + 47) & ~uint64_t(31);
}

// True when p is the user area of a live block of the private heap.
bool ZR_MemIsLive(const void *p);
// Number of live blocks.
uint64_t ZR_MemLiveCount(void);

// ---------------------------------------------------------------------------
// Values read as text
// ---------------------------------------------------------------------------

// The text of a value, taken in a cell of its own: the slot that holds the
// value keeps it (a row stays an ARRAY, a number keeps its digits), so a
// search never changes what it searches. The cell is released with the
// object.
struct ZR_TextCell {
    zrinstance *instance;
    zrvalue cell;
    const char *text;
    uint64_t length;
    ZR_TextCell(zrinstance *owner, zrvalue value) : instance(owner), cell(ZR_ItemAddRef(value)) {
        text = ZR_SlotText(instance, &cell);
        length = ZR_SlotTextLength(instance, &cell);
    }
    ~ZR_TextCell() { ZR_ItemRelease(cell); }
    ZR_TextCell(const ZR_TextCell &) = delete;
    ZR_TextCell &operator=(const ZR_TextCell &) = delete;
};

// ---------------------------------------------------------------------------
// Locks
// ---------------------------------------------------------------------------

#define ZR_LOCK_SLOTS 32
#define ZR_LOCK_USED 6
#define ZR_LOCK_MASKS 64
#define ZR_LOCK_SITES 100

struct zrlock {
    std::atomic<uint8_t> initialised;
    CRITICAL_SECTION section;
    int32_t depth;
    uint32_t bit;
};

struct zrlockmask {
    int32_t count;
    int32_t slot[ZR_LOCK_USED];
};

struct zrlockmasktable {
    zrlockmask entry[ZR_LOCK_MASKS];
};

extern zrlock ZR_LockSlots[ZR_LOCK_SLOTS];
extern const zrlockmasktable ZR_LockMasks;

// Site records in use are ZR_LockSites[0 .. ZR_LockSiteCount - 1]; sites
// beyond the table's room all share ZR_LockSiteOverflow.
extern zrlocksite ZR_LockSites[ZR_LOCK_SITES];
extern std::atomic<uint32_t> ZR_LockSiteCount;
extern zrlocksite ZR_LockSiteOverflow;
// Empties the site table (and the overflow record); locks taken afterwards
// record their sites anew.
void ZR_LockSitesClear(void);

// ---------------------------------------------------------------------------
// Text
// ---------------------------------------------------------------------------

// Folds ASCII 'A'..'Z' to lower case; every other byte stays as it is.
inline int ZR_FoldAscii(unsigned char c) {
    return (c >= 'A' && c <= 'Z') ? c + ('a' - 'A') : c;
}

#endif
