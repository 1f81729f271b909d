// Private heaps: every block carries a hidden link header so that
// HeapDestroy can free what is still allocated.
#include <pthread.h>
#include <sys/mman.h>

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <mutex>

#include "platform/testing.h"
#include "platform/win32.h"

namespace {

// The failure switch of PlatformFailHeapAllocations: the armed flag keeps
// the usual path to one relaxed load.
std::atomic<bool> g_failArmed{false};
std::mutex g_failMutex;
unsigned long g_failSkip;
unsigned long g_failCount;
std::atomic<unsigned long> g_heapCalls{0};

// Bytes held by all heaps together, and the most held since the last reset.
std::atomic<uint64_t> g_heapBytes{0};
std::atomic<uint64_t> g_heapPeak{0};

void CountBytes(size_t oldSize, size_t newSize) {
    uint64_t change = uint64_t(newSize) - uint64_t(oldSize);
    uint64_t now = g_heapBytes.fetch_add(change, std::memory_order_relaxed) + change;
    uint64_t peak = g_heapPeak.load(std::memory_order_relaxed);
    while (now > peak && !g_heapPeak.compare_exchange_weak(peak, now, std::memory_order_relaxed))
        ;
}

bool TakeFailure() {
    g_heapCalls.fetch_add(1, std::memory_order_relaxed);
    if (!g_failArmed.load(std::memory_order_relaxed))
        return false;
    std::lock_guard<std::mutex> guard(g_failMutex);
    if (g_failCount == 0)
        return false;
    if (g_failSkip > 0) {
        g_failSkip--;
        return false;
    }
    if (--g_failCount == 0)
        g_failArmed.store(false, std::memory_order_relaxed);
    return true;
}

// 32 bytes, so blocks keep malloc's 16-byte alignment.
struct zrheapblock {
    zrheapblock *prev;
    zrheapblock *next;
    size_t size;
    size_t reserved;
};
static_assert(sizeof(zrheapblock) == 32, "hidden header size");

struct zrheap {
    pthread_mutex_t lock;
    bool serialize; // false: the caller serialises (HEAP_NO_SERIALIZE)
    zrheapblock *first;
    size_t maximum; // 0: growable
    size_t used;
};

// Far beyond any real request; refusing it here keeps sanitizer allocators
// from aborting on sizes they cannot represent.
constexpr size_t kLargestRequest = (size_t{1} << 40) - sizeof(zrheapblock);

zrheapblock *HeaderOf(LPVOID mem) {
    return static_cast<zrheapblock *>(mem) - 1;
}

bool Fits(const zrheap *heap, size_t oldSize, size_t newSize) {
    if (newSize > kLargestRequest)
        return false;
    return heap->maximum == 0 || heap->used - oldSize + newSize <= heap->maximum;
}

void Link(zrheap *heap, zrheapblock *block) {
    block->prev = nullptr;
    block->next = heap->first;
    if (heap->first)
        heap->first->prev = block;
    heap->first = block;
}

// The heap's own lock, unless its creator or the call said it serialises
// access itself.
struct HeapGuard {
    zrheap *heap;
    bool held;
    HeapGuard(zrheap *h, DWORD flags)
        : heap(h), held(h->serialize && !(flags & HEAP_NO_SERIALIZE)) {
        if (held)
            pthread_mutex_lock(&heap->lock);
    }
    ~HeapGuard() {
        if (held)
            pthread_mutex_unlock(&heap->lock);
    }
};

// Large blocks are asked to be backed by huge pages where the system offers
// them on request: a listing or source buffer of megabytes is then mapped in a
// few faults instead of one per 4 KB page. The advice starts at least 1 MB
// into the block, so that a large buffer of which little is used (the listing
// of a short script) keeps small pages and costs no more memory than before;
// it covers whole 2 MB spans only.
constexpr size_t kHugeSpan = size_t{2} << 20;

void AdviseLarge(void *start, size_t bytes) {
    uintptr_t begin = reinterpret_cast<uintptr_t>(start);
    uintptr_t first = (begin + kHugeSpan / 2 + kHugeSpan - 1) & ~(kHugeSpan - 1);
    uintptr_t last = (begin + bytes) & ~(kHugeSpan - 1);
    if (last > first)
        madvise(reinterpret_cast<void *>(first), last - first, MADV_HUGEPAGE);
}

void Unlink(zrheap *heap, zrheapblock *block) {
    if (block->prev)
        block->prev->next = block->next;
    else
        heap->first = block->next;
    if (block->next)
        block->next->prev = block->prev;
}

} // namespace

uint64_t PlatformHeapPeakBytes(void) {
    return g_heapPeak.load();
}

void PlatformHeapResetPeak(void) {
    g_heapPeak.store(g_heapBytes.load());
}

unsigned long PlatformHeapCallCount(void) {
    return g_heapCalls.load(std::memory_order_relaxed);
}

void PlatformFailHeapAllocations(unsigned long skip, unsigned long count) {
    std::lock_guard<std::mutex> guard(g_failMutex);
    g_failSkip = skip;
    g_failCount = count;
    g_failArmed.store(count != 0, std::memory_order_relaxed);
}

HANDLE HeapCreate(DWORD options, SIZE_T initialSize, SIZE_T maximumSize) {
    (void)options;
    (void)initialSize;
    zrheap *heap = static_cast<zrheap *>(malloc(sizeof(zrheap)));
    if (!heap) {
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        return nullptr;
    }
    pthread_mutex_init(&heap->lock, nullptr);
    heap->serialize = (options & HEAP_NO_SERIALIZE) == 0;
    heap->first = nullptr;
    heap->maximum = maximumSize;
    heap->used = 0;
    return heap;
}

LPVOID HeapAlloc(HANDLE handle, DWORD flags, SIZE_T bytes) {
    if (TakeFailure()) {
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        return nullptr;
    }
    zrheap *heap = static_cast<zrheap *>(handle);
    HeapGuard guard(heap, flags);
    zrheapblock *block = nullptr;
    if (Fits(heap, 0, bytes)) {
        size_t total = sizeof(zrheapblock) + bytes;
        block = static_cast<zrheapblock *>((flags & HEAP_ZERO_MEMORY) ? calloc(1, total)
                                                                      : malloc(total));
    }
    if (block) {
        block->size = bytes;
        block->reserved = 0;
        AdviseLarge(block, sizeof(zrheapblock) + bytes);
        Link(heap, block);
        heap->used += bytes;
        CountBytes(0, bytes);
    }
    return block ? block + 1 : nullptr;
}

LPVOID HeapReAlloc(HANDLE handle, DWORD flags, LPVOID mem, SIZE_T bytes) {
    if (!mem)
        return nullptr;
    if (TakeFailure()) {
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        return nullptr;
    }
    zrheap *heap = static_cast<zrheap *>(handle);
    HeapGuard guard(heap, flags);
    zrheapblock *block = HeaderOf(mem);
    size_t oldSize = block->size;
    zrheapblock *moved = nullptr;
    if (Fits(heap, oldSize, bytes)) {
        // Unlinked while realloc may move it; relinked whatever happens.
        Unlink(heap, block);
        moved = static_cast<zrheapblock *>(realloc(block, sizeof(zrheapblock) + bytes));
        if (moved) {
            moved->size = bytes;
            if (bytes > oldSize)
                AdviseLarge(moved, sizeof(zrheapblock) + bytes);
            heap->used = heap->used - oldSize + bytes;
            CountBytes(oldSize, bytes);
            if ((flags & HEAP_ZERO_MEMORY) && bytes > oldSize)
                memset(reinterpret_cast<char *>(moved + 1) + oldSize, 0, bytes - oldSize);
            Link(heap, moved);
        } else {
            Link(heap, block);
        }
    }
    return moved ? moved + 1 : nullptr;
}

BOOL HeapFree(HANDLE handle, DWORD flags, LPVOID mem) {
    if (!mem)
        return TRUE;
    zrheap *heap = static_cast<zrheap *>(handle);
    HeapGuard guard(heap, flags);
    zrheapblock *block = HeaderOf(mem);
    Unlink(heap, block);
    heap->used -= block->size;
    CountBytes(block->size, 0);
    free(block);
    return TRUE;
}

BOOL HeapDestroy(HANDLE handle) {
    zrheap *heap = static_cast<zrheap *>(handle);
    if (!heap) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    zrheapblock *block = heap->first;
    while (block) {
        zrheapblock *next = block->next;
        CountBytes(block->size, 0);
        free(block);
        block = next;
    }
    pthread_mutex_destroy(&heap->lock);
    free(heap);
    return TRUE;
}
