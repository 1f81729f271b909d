// Private heaps: every block carries a hidden link header so that
// HeapDestroy can free what is still allocated.
#include <pthread.h>
#include <sys/mman.h>
#include <unistd.h>
#ifdef __GLIBC__
#include <malloc.h>
#endif

#include <cerrno>

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <mutex>

#include "platform/shared.h"
#include "platform/testing.h"
#include "platform/win32.h"

namespace {

// 32 bytes, so blocks keep malloc's 16-byte alignment.
struct zrheapblock {
    zrheapblock *prev;
    zrheapblock *next;
    size_t size;
    size_t mapped; // bytes of the block's own mapping; 0: from malloc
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

// Blocks from 2 MB up (header included) get a mapping of their own. The
// huge-page advice above splits a block's mapping in several, and the C
// library grows a split mapping by copying it: the old and the new block
// then take memory at once, and a buffer grown step by step copies each
// time. Our own mappings are grown by moving their pages, never their bytes.
// Smaller blocks are never advised, so malloc keeps them.
constexpr size_t kOwnMapping = kHugeSpan;

size_t PageSize() {
    static const size_t page = size_t(sysconf(_SC_PAGESIZE));
    return page;
}

size_t MappingFor(size_t total) {
    return (total + PageSize() - 1) & ~(PageSize() - 1);
}

// Zero-filled, as fresh anonymous memory is.
zrheapblock *MapBlock(size_t total) {
    size_t length = MappingFor(total);
    void *at = mmap(nullptr, length, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (at == MAP_FAILED)
        return nullptr;
    zrheapblock *block = static_cast<zrheapblock *>(at);
    block->mapped = length;
    return block;
}

// Moves the pages of [from, from + length) to the same place in to, which
// they replace. The kernel moves one mapping at a time, so a range that
// spans several (the advice splits them) is halved until each part lies in
// one; a part it will not move is copied.
void MovePages(char *from, char *to, size_t length) {
    if (length == 0)
        return;
    if (mremap(from, length, length, MREMAP_MAYMOVE | MREMAP_FIXED, to) != MAP_FAILED)
        return;
    if (errno == EFAULT && length > PageSize()) {
        size_t half = (length / 2) & ~(PageSize() - 1);
        MovePages(from, to, half);
        MovePages(from + half, to + half, length - half);
        return;
    }
    memcpy(to, from, length);
    munmap(from, length);
}

// A block of its own mapping resized to total bytes: shrunk in place, or
// its pages moved into a larger mapping. Null (the block kept) when no
// mapping can be had.
zrheapblock *RemapBlock(zrheapblock *block, size_t total) {
    size_t length = MappingFor(total);
    char *old = reinterpret_cast<char *>(block);
    if (length <= block->mapped) {
        if (length < block->mapped)
            munmap(old + length, block->mapped - length);
        block->mapped = length;
        return block;
    }
    zrheapblock *grown = MapBlock(total);
    if (!grown)
        return nullptr;
    MovePages(old, reinterpret_cast<char *>(grown), block->mapped);
    grown->mapped = length;
    return grown;
}

void FreeBlock(zrheapblock *block) {
    if (block->mapped)
        munmap(block, block->mapped);
    else
        free(block);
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

HANDLE HeapCreate(DWORD options, SIZE_T initialSize, SIZE_T maximumSize) {
    (void)options;
    (void)initialSize;
#ifdef __GLIBC__
    // Blocks from 128 KB up come from mappings of their own, always. glibc
    // otherwise raises that bound to the size of each such block freed, and
    // the large blocks after it (growing arrays and tables above all) are
    // then made and moved inside the heap, where the room they leave stays
    // resident.
    static std::once_flag mappingBound;
    std::call_once(mappingBound, [] { mallopt(M_MMAP_THRESHOLD, 128 * 1024); });
#endif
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
    if (PlatformHeapTakeFailure()) {
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        return nullptr;
    }
    zrheap *heap = static_cast<zrheap *>(handle);
    HeapGuard guard(heap, flags);
    zrheapblock *block = nullptr;
    if (Fits(heap, 0, bytes)) {
        size_t total = sizeof(zrheapblock) + bytes;
        if (total >= kOwnMapping) {
            block = MapBlock(total);
        } else {
            block = static_cast<zrheapblock *>((flags & HEAP_ZERO_MEMORY) ? calloc(1, total)
                                                                          : malloc(total));
            if (block)
                block->mapped = 0;
        }
    }
    if (block) {
        block->size = bytes;
        AdviseLarge(block, sizeof(zrheapblock) + bytes);
        Link(heap, block);
        heap->used += bytes;
        PlatformHeapCountBytes(0, bytes);
    }
    return block ? block + 1 : nullptr;
}

LPVOID HeapReAlloc(HANDLE handle, DWORD flags, LPVOID mem, SIZE_T bytes) {
    if (!mem)
        return nullptr;
    if (PlatformHeapTakeFailure()) {
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        return nullptr;
    }
    zrheap *heap = static_cast<zrheap *>(handle);
    HeapGuard guard(heap, flags);
    zrheapblock *block = HeaderOf(mem);
    size_t oldSize = block->size;
    zrheapblock *moved = nullptr;
    if (Fits(heap, oldSize, bytes)) {
        // Unlinked while it may move; relinked whatever happens.
        Unlink(heap, block);
        size_t total = sizeof(zrheapblock) + bytes;
        // What the block may hold past its size from before: its mapping
        // past that is fresh and zero already.
        size_t dirtyEnd = block->mapped ? block->mapped - sizeof(zrheapblock) : SIZE_MAX;
        if (block->mapped) {
            moved = RemapBlock(block, total);
        } else if (total >= kOwnMapping) {
            // Under 2 MB to copy, once: from here on it grows by moving.
            moved = MapBlock(total);
            if (moved) {
                memcpy(moved + 1, block + 1, oldSize);
                free(block);
                dirtyEnd = oldSize;
            }
        } else {
            moved = static_cast<zrheapblock *>(realloc(block, total));
        }
        if (moved) {
            moved->size = bytes;
            if (bytes > oldSize)
                AdviseLarge(moved, total);
            heap->used = heap->used - oldSize + bytes;
            PlatformHeapCountBytes(oldSize, bytes);
            size_t zeroEnd = bytes < dirtyEnd ? bytes : dirtyEnd;
            if ((flags & HEAP_ZERO_MEMORY) && zeroEnd > oldSize)
                memset(reinterpret_cast<char *>(moved + 1) + oldSize, 0, zeroEnd - oldSize);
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
    PlatformHeapCountBytes(block->size, 0);
    FreeBlock(block);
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
        PlatformHeapCountBytes(block->size, 0);
        FreeBlock(block);
        block = next;
    }
    pthread_mutex_destroy(&heap->lock);
    free(heap);
    return TRUE;
}
