// The private heap: block layout, zeroing, the size limit, realloc, and the
// live-block registry that refuses pointers the heap did not hand out.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <thread>
#include <vector>

#include "runtime/zrruntime.h"
#include "runtime/zrruntime_internal.h"

namespace {

// The header sits in the 16 bytes just before the pointer handed out.
const zrmemheader *HeaderOf(const void *p) {
    return reinterpret_cast<const zrmemheader *>(static_cast<const unsigned char *>(p) - 16);
}

// Subtracting the 16-byte header leaves the bytes the caller may use, which can exceed the size
// asked for.
uint64_t UsableBytes(uint64_t size) {
    return ZR_MemBlockSize(size) - 16;
}

// Index of the first byte in [from, to) that is not zero, or -1.
int64_t FirstNonZero(const void *p, uint64_t from, uint64_t to) {
    const unsigned char *bytes = static_cast<const unsigned char *>(p);
    for (uint64_t i = from; i < to; i++)
        if (bytes[i] != 0)
            return int64_t(i);
    return -1;
}

// A live block of ours: header points at itself, holds the asked size.
void ExpectBlock(const void *p, uint64_t size) {
    ASSERT_NE(p, nullptr);
    // self must hold the block's own data address, and size the size asked rather than the rounded
    // one.
    EXPECT_EQ(HeaderOf(p)->self, uint64_t(uintptr_t(p)));
    EXPECT_EQ(HeaderOf(p)->size, int64_t(size));
    EXPECT_TRUE(ZR_MemIsLive(p));
}

// Leaves a freed block of the given size full of 0xAA, so a later block
// that reuses the memory shows any byte left unzeroed.
void DirtyFreedBlock(uint64_t size) {
    void *p = ZR_MemAlloc(size);
    ASSERT_NE(p, nullptr);
    memset(p, 0xAA, UsableBytes(size));
    ZR_MemFree(p);
}

TEST(HeapAlloc, SizesGiveZeroedRoundedBlocks) {
    struct Row {
        uint64_t size;
        uint64_t usable;
    } rows[] = {{0, 16},  {1, 16},  {10, 16}, {16, 16},    {17, 48},
                {20, 48}, {48, 48}, {49, 80}, {1000, 1008}};
    // The rows fit the size plus the 16-byte header rounded up to a multiple of 32: 17 + 16 = 33
    // becomes 64, leaving 48, and 1000 + 16 becomes 1024, leaving 1008.
    for (const Row &row : rows) {
        SCOPED_TRACE(row.size);
        EXPECT_EQ(UsableBytes(row.size), row.usable);
        DirtyFreedBlock(row.size);
        void *p = ZR_MemAlloc(row.size);
        ExpectBlock(p, row.size);
        // The whole usable area, not just the asked size, must read zero although the block freed
        // just before was dirtied.
        EXPECT_EQ(FirstNonZero(p, 0, row.usable), -1);
        ZR_MemFree(p);
        EXPECT_FALSE(ZR_MemIsLive(p));
    }
}

TEST(HeapAlloc, ZeroSizeBlocksAreDistinct) {
    // A zero size still gets a 16-byte usable area, so two such blocks are separate live blocks.
    void *a = ZR_MemAlloc(0);
    void *b = ZR_MemAlloc(0);
    ExpectBlock(a, 0);
    ExpectBlock(b, 0);
    EXPECT_NE(a, b);
    ZR_MemFree(a);
    ZR_MemFree(b);
}

TEST(HeapAlloc, SizesOverTheLimitAreRefused) {
    uint64_t before = ZR_MemLiveCount();
    // The last two sizes would wrap once the header is added and rounded up, and must still be
    // refused.
    const uint64_t sizes[] = {ZR_MEM_MAX_SIZE + 1, 0x80000000ull, UINT64_MAX - 46, UINT64_MAX};
    for (uint64_t size : sizes) {
        SCOPED_TRACE(size);
        EXPECT_EQ(ZR_MemAlloc(size), nullptr);
        // ZR_MemAllocCopy is refused when either the source length or the size is over the limit.
        EXPECT_EQ(ZR_MemAllocCopy(nullptr, size, 0), nullptr);
        EXPECT_EQ(ZR_MemAllocCopy("x", 1, size), nullptr);
    }
    // len + 1 wraps to 0 here; the larger size still trips the limit.
    EXPECT_EQ(ZR_MemStrNDup("abc", UINT64_MAX), nullptr);
    // An unchanged live count shows no refused call left a block behind.
    EXPECT_EQ(ZR_MemLiveCount(), before);
}

TEST(HeapHuge, LargestSizeIsAccepted) {
    if (sizeof(void *) < 8)
        GTEST_SKIP() << "a 32-bit process has no free 2 GB of address space";
    unsigned char *p = static_cast<unsigned char *>(ZR_MemAlloc(ZR_MEM_MAX_SIZE));
    ASSERT_NE(p, nullptr);
    ExpectBlock(p, ZR_MEM_MAX_SIZE);
    uint64_t usable = UsableBytes(ZR_MEM_MAX_SIZE);
    EXPECT_EQ(usable, 0x7FFFFF90u);
    EXPECT_EQ(p[0], 0);
    // The first and last usable bytes are read and both are zero.
    EXPECT_EQ(p[usable - 1], 0);
    ZR_MemFree(p);
}

TEST(HeapAllocCopy, CopiesAndZeroesToTheRoundedEnd) {
    const char src[] = "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ";
    struct Row {
        const char *src;
        uint64_t srcLen, size;
        // headerSize is the larger of srcLen and size, so a copy is never cut short: 17 source
        // bytes with size 16 record 17 and round to 48 usable.
        uint64_t headerSize, usable;
    } rows[] = {
        {src, 10, 4, 10, 16},      // the larger of the two sizes wins
        {nullptr, 10, 20, 20, 48}, // no source: every byte zero
        {src, 10, 40, 40, 48},     {src, 17, 16, 17, 48},  {src, 16, 16, 16, 16},
        {src, 0, 0, 0, 16},        {nullptr, 0, 0, 0, 16},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(testing::Message()
                     << row.srcLen << "/" << row.size << (row.src ? "" : " null"));
        DirtyFreedBlock(row.headerSize);
        unsigned char *p =
            static_cast<unsigned char *>(ZR_MemAllocCopy(row.src, row.srcLen, row.size));
        ExpectBlock(p, row.headerSize);
        uint64_t copied = row.src ? row.srcLen : 0;
        EXPECT_EQ(memcmp(p, src, copied), 0);
        EXPECT_EQ(FirstNonZero(p, copied, row.usable), -1);
        ZR_MemFree(p);
    }
}

TEST(HeapAllocCopy, StringDuplicates) {
    char *abc = ZR_MemStrNDup("abcdef", 3);
    // StrNDup copies at most n characters and adds a terminator, so the recorded size is 3 + 1 = 4
    // and only "abc" is taken.
    ExpectBlock(abc, 4);
    EXPECT_EQ(memcmp(abc, "abc\0", 4), 0);
    EXPECT_EQ(FirstNonZero(abc, 3, 16), -1);

    char *whole = ZR_MemStrDup("hello world");
    ExpectBlock(whole, 12);
    EXPECT_STREQ(whole, "hello world");

    char *empty = ZR_MemStrDup("");
    ExpectBlock(empty, 1);
    EXPECT_STREQ(empty, "");

    EXPECT_EQ(ZR_MemStrDup(nullptr), nullptr);
    EXPECT_EQ(ZR_MemStrNDup(nullptr, 3), nullptr);
    ZR_MemFree(abc);
    ZR_MemFree(whole);
    ZR_MemFree(empty);
}

// Realloc sequences: each step's size, then which leading bytes must still
// hold the fill pattern; every other usable byte must read zero.
TEST(HeapRealloc, KeepsBytesAndZeroesTheRest) {
    struct Row {
        const char *what;
        uint64_t first;
        std::vector<uint64_t> steps;
        uint64_t kept;
    } rows[] = {
        {"grow", 10, {100}, 10},
        {"grow within the rounded area", 10, {16}, 10},
        {"shrink", 100, {10}, 10},
        {"shrink then grow", 40, {8, 40}, 8},
        {"shrink to nothing then grow", 64, {0, 200}, 0},
        {"same size", 30, {30}, 30},
        {"many steps", 5, {50, 500, 3, 5000}, 3},
    };
    // "grow within the rounded area" shows growth zeroes the bytes between the old and new size
    // even inside the same 16 usable bytes; "many steps" keeps only 3 bytes, the smallest size
    // reached.
    for (const Row &row : rows) {
        SCOPED_TRACE(row.what);
        unsigned char *p = static_cast<unsigned char *>(ZR_MemAlloc(row.first));
        ASSERT_NE(p, nullptr);
        // Fill the whole usable area, not only the asked size.
        memset(p, 0xAA, UsableBytes(row.first));
        for (uint64_t size : row.steps) {
            p = static_cast<unsigned char *>(ZR_MemRealloc(p, size));
            ExpectBlock(p, size);
        }
        uint64_t last = row.steps.back();
        for (uint64_t i = 0; i < row.kept; i++)
            ASSERT_EQ(p[i], 0xAA) << "byte " << i;
        EXPECT_EQ(FirstNonZero(p, row.kept, UsableBytes(last)), -1);
        // The header records the last asked size, not the rounded one.
        EXPECT_EQ(HeaderOf(p)->size, int64_t(last));
        ZR_MemFree(p);
    }
}

TEST(HeapRealloc, NullPointerAllocates) {
    DirtyFreedBlock(33);
    void *p = ZR_MemRealloc(nullptr, 33);
    ExpectBlock(p, 33);
    EXPECT_EQ(FirstNonZero(p, 0, UsableBytes(33)), -1);
    ZR_MemFree(p);
    // A null pointer with a size over the limit is refused just as ZR_MemAlloc refuses it.
    EXPECT_EQ(ZR_MemRealloc(nullptr, ZR_MEM_MAX_SIZE + 1), nullptr);
}

TEST(HeapRealloc, OverTheLimitLeavesTheBlock) {
    char *p = ZR_MemStrDup("keep me");
    ASSERT_NE(p, nullptr);
    // On failure the old block stays live and unchanged, so the caller must keep its old pointer.
    EXPECT_EQ(ZR_MemRealloc(p, ZR_MEM_MAX_SIZE + 1), nullptr);
    ExpectBlock(p, 8);
    EXPECT_STREQ(p, "keep me");
    ZR_MemFree(p);
}

// Pointers the heap did not hand out, or no longer owns. None of them may be
// read: ASan reports a read before a stack or malloc area, or of a freed
// block.
TEST(HeapRegistry, ForeignInteriorAndFreedPointersAreRefused) {
    unsigned char *own = static_cast<unsigned char *>(ZR_MemAlloc(64));
    ASSERT_NE(own, nullptr);
    memset(own, 0x11, 64);

    unsigned char stack[48];
    memset(stack, 0x5A, sizeof stack);
    unsigned char *fromMalloc = static_cast<unsigned char *>(malloc(48));
    ASSERT_NE(fromMalloc, nullptr);
    memset(fromMalloc, 0x5A, 48);
    // A forged header in front of a foreign area passes the header test.
    unsigned char forged[64];
    memset(forged, 0x5A, sizeof forged);
    // The fake header's self matches the pointer passed in, so only the registry can tell the
    // block was not handed out.
    zrmemheader fake = {uint64_t(uintptr_t(forged + 16)), 16};
    memcpy(forged, &fake, sizeof fake);

    unsigned char *freed = static_cast<unsigned char *>(ZR_MemAlloc(32));
    ZR_MemFree(freed);

    struct Row {
        const char *what;
        void *p;
    } rows[] = {
        {"stack", stack},       {"malloc", fromMalloc}, {"forged header", forged + 16},
        {"interior", own + 16}, {"freed", freed},
    };
    // Each refused free or realloc must leave the live count as it was.
    uint64_t before = ZR_MemLiveCount();
    for (const Row &row : rows) {
        SCOPED_TRACE(row.what);
        EXPECT_FALSE(ZR_MemIsLive(row.p));
        EXPECT_EQ(ZR_MemRealloc(row.p, 128), nullptr);
        ZR_MemFree(row.p);
        EXPECT_EQ(ZR_MemLiveCount(), before);
    }
    ZR_MemFree(nullptr);
    EXPECT_EQ(ZR_MemLiveCount(), before);

    // The foreign areas and the own block keep their fills, so no refused call wrote to them, and
    // freeing an interior pointer left its block live.
    for (unsigned char b : stack)
        ASSERT_EQ(b, 0x5A);
    for (int i = 0; i < 48; i++)
        ASSERT_EQ(fromMalloc[i], 0x5A);
    EXPECT_EQ(memcmp(forged, &fake, sizeof fake), 0);
    ExpectBlock(own, 64);
    for (int i = 0; i < 64; i++)
        ASSERT_EQ(own[i], 0x11);
    free(fromMalloc);
    ZR_MemFree(own);
}

TEST(HeapRegistry, SecondFreeIsIgnored) {
    void *p = ZR_MemAlloc(20);
    void *other = ZR_MemAlloc(20);
    uint64_t before = ZR_MemLiveCount();
    ZR_MemFree(p);
    ZR_MemFree(p);
    // The second free is ignored, so the count drops by one and the other block stays intact.
    EXPECT_EQ(ZR_MemLiveCount(), before - 1);
    ExpectBlock(other, 20);
    ZR_MemFree(other);
}

TEST(HeapRegistry, ManyBlocksStayFindable) {
    uint64_t before = ZR_MemLiveCount();
    std::vector<void *> blocks;
    // Sizes run from 0 to 96, so blocks of several rounded sizes mix in the registry.
    for (int i = 0; i < 5000; i++)
        blocks.push_back(ZR_MemAlloc(uint64_t(i % 97)));
    EXPECT_EQ(ZR_MemLiveCount(), before + 5000);
    // Free every third block, in a scattered order, and check the rest.
    for (size_t i = 0; i < blocks.size(); i += 3)
        ZR_MemFree(blocks[(i * 7919) % blocks.size()]);
    // The scatter multiplies by 7919 and takes the remainder; survivors are then counted through
    // the registry, so the check does not depend on which indexes were hit.
    uint64_t live = 0;
    for (void *p : blocks)
        live += ZR_MemIsLive(p);
    EXPECT_EQ(ZR_MemLiveCount(), before + live);
    for (void *p : blocks) {
        if (ZR_MemIsLive(p)) {
            EXPECT_EQ(HeaderOf(p)->self, uint64_t(uintptr_t(p)));
        }
        // Blocks already freed are freed again here, and the registry ignores them.
        ZR_MemFree(p);
    }
    EXPECT_EQ(ZR_MemLiveCount(), before);
}

TEST(HeapRegistry, ThreadsAllocateAndFree) {
    uint64_t before = ZR_MemLiveCount();
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; t++)
        threads.emplace_back([t] {
            std::vector<void *> mine;
            for (int i = 0; i < 500; i++) {
                // Each thread keeps its own list and reallocates every third block to 100 + i
                // bytes, so allocation, growth and free interleave across threads; the final count
                // shows none was lost or counted twice.
                mine.push_back(ZR_MemAlloc(uint64_t(8 + t + i % 50)));
                if (i % 3 == 0)
                    mine.back() = ZR_MemRealloc(mine.back(), uint64_t(100 + i));
            }
            for (void *p : mine)
                ZR_MemFree(p);
        });
    for (std::thread &t : threads)
        t.join();
    EXPECT_EQ(ZR_MemLiveCount(), before);
}

TEST(HeapFreeNull, ClearsAndFrees) {
    void *p = ZR_MemAlloc(8);
    void *q = p;
    // ZR_MemFreeNull frees the block and clears the caller's pointer; a pointer already null, or a
    // null address, does nothing.
    ZR_MemFreeNull(&p);
    EXPECT_EQ(p, nullptr);
    EXPECT_FALSE(ZR_MemIsLive(q));
    ZR_MemFreeNull(&p); // holds NULL: nothing
    ZR_MemFreeNull(nullptr);

    void *r = ZR_MemAlloc(8);
    void *s = r;
    ZR_FreeNull(&r);
    EXPECT_EQ(r, nullptr);
    EXPECT_FALSE(ZR_MemIsLive(s));
    ZR_FreeNull(&r);
    EXPECT_EQ(r, nullptr);
}

TEST(HeapDestroy, NextAllocationMakesAFreshHeap) {
    // These ten blocks are never freed; ZR_HeapDestroy drops them with the heap, bringing the
    // count to 0.
    for (int i = 0; i < 10; i++)
        ZR_MemAlloc(100);
    ZR_HeapDestroy();
    EXPECT_EQ(ZR_MemLiveCount(), 0u);
    ZR_HeapDestroy(); // no heap: nothing

    // The next allocation builds a new heap whose blocks are zeroed and counted from 1 as before.
    void *p = ZR_MemAlloc(10);
    ExpectBlock(p, 10);
    EXPECT_EQ(FirstNonZero(p, 0, 16), -1);
    EXPECT_EQ(ZR_MemLiveCount(), 1u);
    p = ZR_MemRealloc(p, 1000);
    ExpectBlock(p, 1000);
    ZR_MemFree(p);
    EXPECT_EQ(ZR_MemLiveCount(), 0u);
}

} // namespace
