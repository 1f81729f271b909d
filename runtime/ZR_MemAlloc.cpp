// The private heap: every block is one Win32 heap allocation with a 16-byte
// header in front of the user area.
//
// A registry of live user areas decides whether a pointer is ours. Reading
// the header of an arbitrary pointer to find out would read foreign or freed
// memory, and a stale pointer whose block was reused would free someone
// else's block. The registry table itself lives in the private heap, so
// destroying the heap discards it too.
#include <cstring>
#include <mutex>

#include "platform/win32.h"
#include "runtime/zrruntime.h"
#include "runtime/zrruntime_internal.h"

namespace {

const uint64_t kHeaderSize = sizeof(zrmemheader);
static_assert(sizeof(zrmemheader) == 16, "the header is 16 bytes");

// Guards the heap handle and the registry; held across each heap call so a
// block and its registry entry change together.
std::mutex heapMutex;
HANDLE heap = nullptr;

// Open addressing with linear probing; 0 marks an empty slot.
uintptr_t *liveSlots = nullptr;
uint64_t liveCapacity = 0; // a power of two, or 0
uint64_t liveCount = 0;

uint64_t LiveHome(uintptr_t key) {
    return (uint64_t(key >> 4) * 0x9E3779B97F4A7C15ull) & (liveCapacity - 1);
}

// Index of key, or of the empty slot where it would go.
uint64_t LiveFind(uintptr_t key) {
    uint64_t i = LiveHome(key);
    while (liveSlots[i] != 0 && liveSlots[i] != key)
        i = (i + 1) & (liveCapacity - 1);
    return i;
}

bool LiveContains(uintptr_t key) {
    return liveCapacity != 0 && liveSlots[LiveFind(key)] == key;
}

// Makes room for one more key; false when the heap has no room for a
// larger table.
bool LiveReserve() {
    if ((liveCount + 1) * 2 <= liveCapacity)
        return true;
    uint64_t newCapacity = liveCapacity ? liveCapacity * 2 : 1024;
    auto *newSlots = static_cast<uintptr_t *>(
        HeapAlloc(heap, HEAP_ZERO_MEMORY, newCapacity * sizeof(uintptr_t)));
    if (!newSlots)
        return false;
    uintptr_t *oldSlots = liveSlots;
    uint64_t oldCapacity = liveCapacity;
    liveSlots = newSlots;
    liveCapacity = newCapacity;
    for (uint64_t i = 0; i < oldCapacity; i++)
        if (oldSlots[i] != 0)
            liveSlots[LiveFind(oldSlots[i])] = oldSlots[i];
    if (oldSlots)
        HeapFree(heap, 0, oldSlots);
    return true;
}

// Needs room (LiveReserve, or a removal just before).
void LiveInsert(uintptr_t key) {
    uint64_t i = LiveFind(key);
    if (liveSlots[i] == 0) {
        liveSlots[i] = key;
        liveCount++;
    }
}

// Removal by backward shift, so that probe chains stay unbroken without
// tombstones.
void LiveRemove(uintptr_t key) {
    uint64_t mask = liveCapacity - 1;
    uint64_t hole = LiveFind(key);
    if (liveSlots[hole] != key)
        return;
    liveSlots[hole] = 0;
    liveCount--;
    for (uint64_t j = (hole + 1) & mask; liveSlots[j] != 0; j = (j + 1) & mask) {
        uint64_t home = LiveHome(liveSlots[j]);
        // The entry may fill the hole unless its home lies cyclically in (hole, j].
        bool homeBetween = hole <= j ? (home > hole && home <= j) : (home > hole || home <= j);
        if (!homeBetween) {
            liveSlots[hole] = liveSlots[j];
            liveSlots[j] = 0;
            hole = j;
        }
    }
}

bool EnsureHeap() {
    if (!heap)
        // heapMutex is held across every call on this heap.
        heap = HeapCreate(HEAP_NO_SERIALIZE, 0x200000, 0);
    return heap != nullptr;
}

// Writes the header of a new or moved block and returns its user area.
void *PlaceHeader(void *block, uint64_t size) {
    auto *header = static_cast<zrmemheader *>(block);
    unsigned char *user = static_cast<unsigned char *>(block) + kHeaderSize;
    header->self = uint64_t(uintptr_t(user));
    header->size = int64_t(size);
    return user;
}

// Allocates a block for size bytes and registers it; the user area is
// zero-filled only when zero is set. Caller holds heapMutex.
void *AllocLocked(uint64_t size, bool zero) {
    if (!EnsureHeap())
        return nullptr;
    // The limit is tested before the rounding arithmetic, which could wrap.
    if (size > ZR_MEM_MAX_SIZE)
        return nullptr;
    if (!LiveReserve())
        return nullptr;
    void *block = HeapAlloc(heap, zero ? HEAP_ZERO_MEMORY : 0, SIZE_T(ZR_MemBlockSize(size)));
    if (!block)
        return nullptr;
    void *user = PlaceHeader(block, size);
    LiveInsert(uintptr_t(user));
    return user;
}

} // namespace

void *ZR_MemAlloc(uint64_t size) {
    std::lock_guard<std::mutex> guard(heapMutex);
    return AllocLocked(size, true);
}

void *ZR_MemAllocCopy(const void *src, uint64_t srcLen, uint64_t size) {
    uint64_t n = srcLen > size ? srcLen : size;
    unsigned char *user;
    {
        std::lock_guard<std::mutex> guard(heapMutex);
        user = static_cast<unsigned char *>(AllocLocked(n, false));
    }
    if (!user)
        return nullptr;
    uint64_t copied = src ? srcLen : 0;
    if (copied)
        memcpy(user, src, copied);
    // The block was not zero-filled: clear to the end of the rounded area,
    // not just to n, so it reads like any other block.
    memset(user + copied, 0, ZR_MemBlockSize(n) - kHeaderSize - copied);
    return user;
}

char *ZR_MemStrNDup(const char *src, uint64_t len) {
    if (!src)
        return nullptr;
    // len + 1 may wrap to 0; the larger of the two sizes still trips the limit.
    return static_cast<char *>(ZR_MemAllocCopy(src, len, len + 1));
}

char *ZR_MemStrDup(const char *s) {
    if (!s)
        return nullptr;
    return ZR_MemStrNDup(s, strlen(s));
}

void *ZR_MemRealloc(void *p, uint64_t size) {
    if (!p)
        return ZR_MemAlloc(size);
    if (size > ZR_MEM_MAX_SIZE)
        return nullptr;
    std::lock_guard<std::mutex> guard(heapMutex);
    if (!LiveContains(uintptr_t(p)))
        return nullptr;
    unsigned char *oldBlock = static_cast<unsigned char *>(p) - kHeaderSize;
    uint64_t oldSize = uint64_t(reinterpret_cast<zrmemheader *>(oldBlock)->size);
    uint64_t blockSize = ZR_MemBlockSize(size);
    uint64_t oldBlockSize = ZR_MemBlockSize(oldSize);
    // The heap zeroes what a block grows by (it knows which of it is fresh
    // memory, zero without being touched); the memset below clears the rest
    // past the kept bytes.
    void *block = HeapReAlloc(heap, HEAP_ZERO_MEMORY, oldBlock, SIZE_T(blockSize));
    if (!block)
        return nullptr;
    unsigned char *user = static_cast<unsigned char *>(PlaceHeader(block, size));
    // Zeroed from the kept bytes to the end of the rounded block: after a
    // shrink the shrunk-away bytes would otherwise show on a later grow.
    uint64_t keep = oldSize < size ? oldSize : size;
    uint64_t clearEnd = blockSize < oldBlockSize ? blockSize : oldBlockSize;
    memset(user + keep, 0, clearEnd - kHeaderSize - keep);
    if (user != p) {
        LiveRemove(uintptr_t(p));
        LiveInsert(uintptr_t(user));
    }
    return user;
}

void ZR_MemFree(void *p) {
    if (!p)
        return;
    std::lock_guard<std::mutex> guard(heapMutex);
    if (!LiveContains(uintptr_t(p)))
        return;
    auto *header = reinterpret_cast<zrmemheader *>(static_cast<unsigned char *>(p) - kHeaderSize);
    if (header->size < 0 || header->self != uint64_t(uintptr_t(p)))
        return;
    header->size = -1;
    LiveRemove(uintptr_t(p));
    HeapFree(heap, 0, header);
}

void ZR_MemFreeNull(void **pp) {
    if (!pp || !*pp)
        return;
    void *old = *pp;
    *pp = nullptr;
    ZR_MemFree(old);
}

void ZR_FreeNull(void **pp) {
    if (*pp) {
        ZR_MemFree(*pp);
        *pp = nullptr;
    }
}

void ZR_HeapDestroy(void) {
    std::lock_guard<std::mutex> guard(heapMutex);
    if (!heap)
        return;
    HeapDestroy(heap);
    heap = nullptr;
    liveSlots = nullptr;
    liveCapacity = 0;
    liveCount = 0;
}

bool ZR_MemIsLive(const void *p) {
    std::lock_guard<std::mutex> guard(heapMutex);
    return p && LiveContains(uintptr_t(p));
}

uint64_t ZR_MemLiveCount(void) {
    std::lock_guard<std::mutex> guard(heapMutex);
    return liveCount;
}
