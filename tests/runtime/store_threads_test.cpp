// The item store used from several threads at once, each with items of its
// own: one thread grows or trims the table while the others read and count
// their records. Also built once under ThreadSanitizer with the runtime
// instrumented, which reports any unguarded access of a moving table.
#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

#include "runtime/zrruntime.h"

namespace {

// Each thread makes a window of ARRAYs, reads and counts them, and releases
// them again, so the high-water mark rises and falls and the table is grown
// and trimmed many times while the other threads work.
void MakeAndRelease(int seed, int rounds, std::atomic<int> *failures) {
    std::vector<zrvalue> live;
    for (int round = 0; round < rounds; round++) {
        int window = 600 + (seed * 37 + round * 101) % 1400;
        for (int i = 0; i < window; i++) {
            zrvalue array = ZR_ArrayNew();
            ZR_ArrayAppend(&array, ZR_MakeInt(seed), ZR_NULL_HANDLE);
            ZR_ArrayAppend(&array, ZR_MakeInt(i), ZR_NULL_HANDLE);
            live.push_back(array);
        }
        for (size_t i = 0; i < live.size(); i++) {
            ZR_ItemAddRef(live[i]);
            if (ZR_ArrayCount(live[i]) != 2 || !ZR_IsItemValue(live[i]))
                failures->fetch_add(1);
            ZR_ItemRelease(live[i]);
        }
        for (zrvalue array : live)
            ZR_ItemRelease(array);
        live.clear();
    }
}

TEST(ItemStoreThreads, OwnItemsWhileTheTableMoves) {
    ZR_ItemsInit(0);
    uint32_t liveBefore = ZR_Items.liveCount;
    std::atomic<int> failures{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; t++)
        threads.emplace_back(MakeAndRelease, t + 1, 40, &failures);
    for (std::thread &thread : threads)
        thread.join();
    EXPECT_EQ(failures.load(), 0);
    EXPECT_EQ(ZR_Items.liveCount, liveBefore);
    ZR_ItemsFree();
}

} // namespace
