// Private heaps.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <thread>
#include <vector>

#include "platform/testing.h"
#include "platform/win32.h"

namespace {

bool AllBytes(const void *p, size_t n, unsigned char value) {
    const unsigned char *bytes = static_cast<const unsigned char *>(p);
    for (size_t i = 0; i < n; ++i)
        if (bytes[i] != value)
            return false;
    return true;
}

// Win32's MEMORY_ALLOCATION_ALIGNMENT: two words.
const uintptr_t kAlignment = 2 * sizeof(void *);

TEST(PlatformHeap, AllocAlignmentAndZeroing) {
    HANDLE heap = HeapCreate(0, 0, 0);
    ASSERT_NE(nullptr, heap);
    for (size_t n : {size_t{0}, size_t{1}, size_t{15}, size_t{16}, size_t{1000}, size_t{1} << 20}) {
        void *p = HeapAlloc(heap, HEAP_ZERO_MEMORY, n);
        ASSERT_NE(nullptr, p) << n;
        EXPECT_EQ(0u, reinterpret_cast<uintptr_t>(p) % kAlignment) << n;
        EXPECT_TRUE(AllBytes(p, n, 0)) << n;
        void *q = HeapAlloc(heap, 0, n);
        ASSERT_NE(nullptr, q) << n;
        EXPECT_EQ(0u, reinterpret_cast<uintptr_t>(q) % kAlignment) << n;
        memset(q, 0xAB, n);
        EXPECT_TRUE(HeapFree(heap, 0, p));
        // q stays allocated: HeapDestroy frees it (the sanitizer run checks).
    }
    EXPECT_TRUE(HeapFree(heap, 0, nullptr));
    EXPECT_TRUE(HeapDestroy(heap));
}

TEST(PlatformHeap, ReAllocKeepsContentAndZeroesBeyondOldSize) {
    HANDLE heap = HeapCreate(0, 0, 0);
    ASSERT_NE(nullptr, heap);
    struct Row {
        size_t from;
        size_t to;
        DWORD flags;
    } rows[] = {
        {10, 100000, HEAP_ZERO_MEMORY}, {100, 40, HEAP_ZERO_MEMORY},
        {0, 64, HEAP_ZERO_MEMORY},      {64, 0, 0},
        {33, 34, HEAP_ZERO_MEMORY},
    };
    for (const Row &row : rows) {
        unsigned char *p = static_cast<unsigned char *>(HeapAlloc(heap, 0, row.from));
        ASSERT_NE(nullptr, p);
        memset(p, 0x5A, row.from);
        p = static_cast<unsigned char *>(HeapReAlloc(heap, row.flags, p, row.to));
        ASSERT_NE(nullptr, p) << row.from << " -> " << row.to;
        EXPECT_EQ(0u, reinterpret_cast<uintptr_t>(p) % kAlignment);
        size_t kept = row.from < row.to ? row.from : row.to;
        EXPECT_TRUE(AllBytes(p, kept, 0x5A)) << row.from << " -> " << row.to;
        if (row.to > row.from) {
            EXPECT_TRUE(AllBytes(p + row.from, row.to - row.from, 0));
        }
        if (row.to % 2) { // odd sizes freed, others left to HeapDestroy
            EXPECT_TRUE(HeapFree(heap, 0, p));
        }
    }
    EXPECT_TRUE(HeapDestroy(heap));
}

uint8_t PatternAt(size_t i) {
    return uint8_t((i >> 12) * 31 + i);
}

bool HoldsPattern(const unsigned char *p, size_t from, size_t to) {
    for (size_t i = from; i < to; ++i)
        if (p[i] != PatternAt(i))
            return false;
    return true;
}

// Blocks of megabytes, which grow by moving their pages, keep every byte in
// its place through each resize (from a small block, larger, smaller and
// back), and read as zero past their old size when grown with
// HEAP_ZERO_MEMORY, also where a shrink left the old bytes behind.
TEST(PlatformHeap, LargeBlocksKeepContentThroughResizes) {
    HANDLE heap = HeapCreate(0, 0, 0);
    ASSERT_NE(nullptr, heap);
    const size_t sizes[] = {1000, 3u << 20, 9u << 20, (5u << 20) + 3, 12u << 20, 100, 7u << 20};
    unsigned char *p = static_cast<unsigned char *>(HeapAlloc(heap, 0, sizes[0]));
    ASSERT_NE(nullptr, p);
    for (size_t i = 0; i < sizes[0]; ++i)
        p[i] = PatternAt(i);
    size_t filled = sizes[0];
    for (size_t step = 1; step < sizeof sizes / sizeof sizes[0]; ++step) {
        size_t to = sizes[step];
        SCOPED_TRACE(to);
        p = static_cast<unsigned char *>(HeapReAlloc(heap, HEAP_ZERO_MEMORY, p, to));
        ASSERT_NE(nullptr, p);
        EXPECT_EQ(0u, reinterpret_cast<uintptr_t>(p) % 16);
        size_t kept = filled < to ? filled : to;
        EXPECT_TRUE(HoldsPattern(p, 0, kept));
        EXPECT_TRUE(AllBytes(p + kept, to - kept, 0));
        // A shrink leaves the rest as it is, for the next growth to clear.
        if (to > filled) {
            for (size_t i = filled; i < to; ++i)
                p[i] = PatternAt(i);
        }
        filled = to;
    }
    EXPECT_TRUE(HeapFree(heap, 0, p));
    void *large = HeapAlloc(heap, HEAP_ZERO_MEMORY, 5u << 20);
    ASSERT_NE(nullptr, large);
    EXPECT_TRUE(AllBytes(large, 5u << 20, 0));
    memset(large, 0x77, 5u << 20);
    // Left for HeapDestroy to free.
    EXPECT_TRUE(HeapDestroy(heap));
}

// A request that cannot be met gives NULL and leaves the block as it was.
TEST(PlatformHeap, FailedRequestsLeaveBlocksValid) {
    HANDLE heap = HeapCreate(0, 0, 0);
    ASSERT_NE(nullptr, heap);
    char *p = static_cast<char *>(HeapAlloc(heap, 0, 8));
    ASSERT_NE(nullptr, p);
    memcpy(p, "1234567", 8);
    // Past any address space; on a 64-bit build also past any memory.
    std::vector<size_t> sizes = {SIZE_MAX, SIZE_MAX - 16, SIZE_MAX / 4 * 3};
    if (sizeof(size_t) > 4) {
        sizes.push_back(size_t(uint64_t{1} << 60));
        sizes.push_back(size_t(uint64_t{1} << 41));
    }
    for (size_t n : sizes) {
        EXPECT_EQ(nullptr, HeapAlloc(heap, HEAP_ZERO_MEMORY, n)) << n;
        EXPECT_EQ(nullptr, HeapReAlloc(heap, HEAP_ZERO_MEMORY, p, n)) << n;
        EXPECT_STREQ("1234567", p);
    }
    EXPECT_TRUE(HeapFree(heap, 0, p));
    EXPECT_TRUE(HeapDestroy(heap));
}

TEST(PlatformHeap, MaximumSizeIsHonoured) {
    if (ZR_TEST_REAL_DRIVES)
        GTEST_SKIP() << "Wine lets a heap made with a 4096-byte maximum grow past it";
    HANDLE heap = HeapCreate(0, 0, 4096);
    ASSERT_NE(nullptr, heap);
    void *a = HeapAlloc(heap, 0, 3000);
    ASSERT_NE(nullptr, a);
    EXPECT_EQ(nullptr, HeapAlloc(heap, 0, 2000));
    EXPECT_EQ(nullptr, HeapReAlloc(heap, 0, a, 5000));
    EXPECT_TRUE(HeapFree(heap, 0, a));
    void *b = HeapAlloc(heap, 0, 4000);
    EXPECT_NE(nullptr, b);
    EXPECT_TRUE(HeapDestroy(heap));
}

TEST(PlatformHeap, SharedBetweenThreads) {
    HANDLE heap = HeapCreate(0, 0, 0);
    ASSERT_NE(nullptr, heap);
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t) {
        threads.emplace_back([heap, t] {
            std::vector<void *> blocks;
            for (int i = 0; i < 500; ++i) {
                void *p = HeapAlloc(heap, 0, static_cast<size_t>(16 + i % 50));
                if (p)
                    memset(p, t, 16);
                blocks.push_back(p);
                if (i % 3 == 0)
                    blocks.back() = HeapReAlloc(heap, 0, blocks.back(), 200);
            }
            for (size_t i = 0; i < blocks.size(); i += 2)
                HeapFree(heap, 0, blocks[i]);
        });
    }
    for (std::thread &t : threads)
        t.join();
    // The other half is still linked to the heap and freed here.
    EXPECT_TRUE(HeapDestroy(heap));
}

// The test switch: skip successes, then count failures of either call,
// then normal service again; a failed ReAlloc leaves the block as it was.
TEST(PlatformHeap, FailureSwitchCountsAllocAndReAlloc) {
    HANDLE heap = HeapCreate(0, 0, 0);
    ASSERT_NE(nullptr, heap);
    char *p = static_cast<char *>(HeapAlloc(heap, 0, 8));
    ASSERT_NE(nullptr, p);
    memcpy(p, "abcdefg", 8);

    unsigned long calls = PlatformHeapCallCount();
    PlatformFailHeapAllocations(2, 3);
    void *first = HeapAlloc(heap, 0, 16);
    p = static_cast<char *>(HeapReAlloc(heap, 0, p, 32));
    EXPECT_NE(nullptr, first);
    ASSERT_NE(nullptr, p);
    EXPECT_EQ(nullptr, HeapAlloc(heap, 0, 16));
    EXPECT_EQ(ERROR_NOT_ENOUGH_MEMORY, GetLastError());
    EXPECT_EQ(nullptr, HeapReAlloc(heap, 0, p, 64));
    EXPECT_STREQ("abcdefg", p);
    EXPECT_EQ(nullptr, HeapAlloc(heap, HEAP_ZERO_MEMORY, 1));
    void *after = HeapAlloc(heap, 0, 16);
    EXPECT_NE(nullptr, after);
    EXPECT_EQ(calls + 6, PlatformHeapCallCount());

    PlatformFailHeapAllocations(0, 100);
    EXPECT_EQ(nullptr, HeapAlloc(heap, 0, 16));
    PlatformFailHeapAllocations(0, 0);
    void *off = HeapAlloc(heap, 0, 16);
    EXPECT_NE(nullptr, off);
    EXPECT_TRUE(HeapDestroy(heap));
}

} // namespace
