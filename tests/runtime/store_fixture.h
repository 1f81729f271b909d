// A fresh item store per test (the compiler's: the command names first),
// freed afterwards with every heap block it took.
#ifndef ZR_TESTS_RUNTIME_STORE_FIXTURE_H
#define ZR_TESTS_RUNTIME_STORE_FIXTURE_H

#include <gtest/gtest.h>

#include <string>

#include "platform/testing.h"
#include "recording_hooks.h"
#include "runtime/zrruntime.h"
#include "runtime/zrruntime_internal.h"

class ItemStoreTest : public ::testing::Test {
  protected:
    void SetUp() override {
        heapBlocks = ZR_MemLiveCount();
        ZR_ItemsInit(0);
        base = ZR_Items.highWater;
        RecordingHooksReset();
    }

    void TearDown() override {
        PlatformFailHeapAllocations(0, 0);
        RecordingHooksSetCallback(nullptr);
        ZR_ItemsFree();
        EXPECT_EQ(ZR_MemLiveCount(), heapBlocks) << "the store left heap blocks behind";
    }

    uint64_t heapBlocks = 0;
    uint32_t base = 0; // highWater of the fresh store
};

inline uint32_t NumberOf(zrvalue handle) {
    return uint32_t(handle >> 32) & ZR_ITEM_NUMBER_MAX;
}

// The record a handle names (live or not).
inline zritem &ItemRecord(zrvalue handle) {
    return ZR_Items.table[NumberOf(handle)];
}

#endif
