// The item store used from several threads at once: each with items of its
// own while one thread grows or trims the table, and all of them sharing
// interned texts. Also built once under ThreadSanitizer with the runtime
// instrumented, which reports any unguarded access of a moving table or of a
// shared count.
#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <string>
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

typedef void (*zrthreadwork)(int seed, int rounds, std::atomic<int> *failures);

// Runs work on four threads at once (seeds 1 to 4); the failures they
// counted.
int RunOnFourThreads(zrthreadwork work, int rounds) {
    std::atomic<int> failures{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; t++)
        threads.emplace_back(work, t + 1, rounds, &failures);
    for (std::thread &thread : threads)
        thread.join();
    return failures.load();
}

TEST(ItemStoreThreads, OwnItemsWhileTheTableMoves) {
    ZR_ItemsInit(0);
    uint32_t liveBefore = ZR_Items.liveCount;
    EXPECT_EQ(RunOnFourThreads(MakeAndRelease, 40), 0);
    EXPECT_EQ(ZR_Items.liveCount, liveBefore);
    ZR_ItemsFree();
}

// Texts every thread makes, so that they share one item each.
// None is a command name (a root item, never freed).
const char *const kSharedTexts[] = {"name",  "size",    "colour", "width",  "height", "left",
                                    "title", "caption", "margin", "weight", "key.1",  "key.2"};
const int kSharedCount = int(sizeof kSharedTexts / sizeof kSharedTexts[0]);

bool HoldsText(zrvalue handle, const char *text) {
    size_t length = strlen(text);
    return ZR_IsItemValue(handle) && ZR_ItemLength(handle) == length &&
           memcmp(ZR_ItemData(handle), text, length) == 0;
}

// One thread's rounds over the shared texts: make each text (a reference of
// its own) and an ARRAY keyed by it that also holds it as a value; find it
// again by content and copy the reference; look the element up; then let
// everything go, the texts sometimes before their arrays. Texts of the
// thread's own come and go beside them, so the table grows and shrinks.
void ShareTexts(int seed, int rounds, std::atomic<int> *failures) {
    std::vector<zrvalue> texts, arrays, own;
    for (int round = 0; round < rounds; round++) {
        int window = 40 + (seed * 29 + round * 53) % 160;
        for (int i = 0; i < window; i++) {
            const char *shared = kSharedTexts[(i + seed + round) % kSharedCount];
            zrvalue text = ZR_ItemAddCString(shared, 0);
            zrvalue array = ZR_ArrayNew();
            ZR_ArraySetValue(&array, text, text);
            std::string mine =
                "t" + std::to_string(seed) + "." + std::to_string(round) + "." + std::to_string(i);
            own.push_back(ZR_ItemAddCString(mine.c_str(), 0));
            texts.push_back(text);
            arrays.push_back(array);
        }
        for (size_t i = 0; i < texts.size(); i++) {
            const char *shared = kSharedTexts[(int(i) + seed + round) % kSharedCount];
            zrvalue found = ZR_ItemFindRef(shared, int64_t(strlen(shared)), ZR_TYPE_STRING);
            zrvalue copy = ZR_ItemAddRef(texts[i]);
            zrelement *element = ZR_ArrayGet(&arrays[i], texts[i], 1);
            if (found != texts[i] || !HoldsText(copy, shared) || !element ||
                element->value != texts[i])
                failures->fetch_add(1);
            ZR_ItemRelease(copy);
            if (found)
                ZR_ItemRelease(found);
        }
        for (size_t i = 0; i < texts.size(); i++) {
            if ((i + size_t(round)) % 2) {
                ZR_ItemRelease(texts[i]);
                ZR_ItemRelease(arrays[i]);
            } else {
                ZR_ItemRelease(arrays[i]);
                ZR_ItemRelease(texts[i]);
            }
        }
        for (zrvalue text : own)
            ZR_ItemRelease(text);
        texts.clear();
        arrays.clear();
        own.clear();
    }
}

TEST(ItemStoreThreads, SharedTextsAndArraysKeyedByThem) {
    ZR_ItemsInit(0);
    // The first keyed put makes the store's append keys; made here, the
    // threads only read them.
    zrvalue warm = ZR_ArrayNew();
    ZR_ArraySetValue(&warm, ZR_MakeInt(1), ZR_MakeInt(1));
    ZR_ItemRelease(warm);
    for (const char *shared : kSharedTexts)
        ASSERT_EQ(ZR_ItemFindRef(shared, int64_t(strlen(shared)), ZR_TYPE_STRING), 0u) << shared;
    uint32_t liveBefore = ZR_Items.liveCount;
    EXPECT_EQ(RunOnFourThreads(ShareTexts, 60), 0);
    EXPECT_EQ(ZR_Items.liveCount, liveBefore);
    for (const char *shared : kSharedTexts)
        EXPECT_EQ(ZR_ItemFindRef(shared, int64_t(strlen(shared)), ZR_TYPE_STRING), 0u) << shared;
    ZR_ItemsFree();
}

} // namespace
