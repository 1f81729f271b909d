// The item store when memory runs out: a failed copy gives its record back,
// a failed growth keeps the old array, and only an array without a free
// entry ends the process. Item numbers stop at 24 bits.
#include <gtest/gtest.h>

#include <climits>
#include <cstring>
#include <string>
#include <vector>

#include "runtime/zrstore_internal.h"
#include "store_fixture.h"

namespace {

void FailAllAllocations() {
    PlatformFailHeapAllocations(0, ULONG_MAX);
}
void AllocateAgain() {
    PlatformFailHeapAllocations(0, 0);
}

bool SameState(const zritemstore &a, const zritemstore &b) {
    return memcmp(&a, &b, sizeof a) == 0;
}

// Root keys live as long as the process: a root item keeps the pointer.
const std::vector<std::string> &RootKeys() {
    static const std::vector<std::string> keys = [] {
        std::vector<std::string> made;
        for (int i = 0; i < 3000; i++)
            made.push_back("root-" + std::to_string(i));
        return made;
    }();
    return keys;
}

zrvalue AddRoot(const std::string &key) {
    return ZR_ItemAddRoot(key.data(), int64_t(key.size()), ZR_TYPE_STRING, 0);
}

TEST_F(ItemStoreTest, FailedCopyGivesTheRecordBack) {
    zritemstore before = ZR_Items;
    FailAllAllocations();
    EXPECT_EQ(ZR_ItemAdd("new", 3, ZR_TYPE_STRING, 0), ZR_NULL_HANDLE);
    EXPECT_EQ(ZR_ItemAddFixed("new", 3, ZR_TYPE_STRING, 0), ZR_NULL_HANDLE);
    EXPECT_EQ(ZR_ItemAddUniq("new", 3, ZR_TYPE_STRING, 0), ZR_NULL_HANDLE);
    EXPECT_EQ(ZR_ItemAddUniq(nullptr, 3, ZR_TYPE_MEMDATA, 0), ZR_NULL_HANDLE);
    // A literal gets the null reference only when memory ran out.
    EXPECT_EQ(ZR_StringCode("new", 0), ZR_NULL_CODE);
    AllocateAgain();
    EXPECT_TRUE(SameState(before, ZR_Items));
    static const zritem zero{};
    EXPECT_EQ(memcmp(&ZR_Items.table[base + 1], &zero, sizeof zero), 0);
    zritem key;
    EXPECT_LT(ZR_ItemFind("new", 3, ZR_TYPE_STRING, &key), 0);
    EXPECT_EQ(ZR_ItemAdd("new", 3, ZR_TYPE_STRING, 0), ZR_MakeHandle(base + 1));
}

TEST_F(ItemStoreTest, FailedCopyKeepsTheFreeList) {
    zrvalue a = ZR_ItemAddCString("a", 0);
    zrvalue b = ZR_ItemAddCString("b", 0);
    ZR_ItemAddCString("c", 0);
    ZR_ItemRelease(a);
    ZR_ItemRelease(b);
    zritemstore before = ZR_Items;
    FailAllAllocations();
    EXPECT_EQ(ZR_ItemAdd("x", 1, ZR_TYPE_STRING, 0), ZR_NULL_HANDLE);
    EXPECT_EQ(ZR_ItemAddUniq("x", 1, ZR_TYPE_STRING, 0), ZR_NULL_HANDLE);
    AllocateAgain();
    EXPECT_TRUE(SameState(before, ZR_Items));
    EXPECT_EQ(ZR_Items.freeHead, base + 2);
    EXPECT_EQ(ZR_Items.table[base + 2].length, base + 1);
    EXPECT_EQ(ZR_Items.table[base + 2].type, 0u);
    EXPECT_EQ(ZR_Items.table[base + 1].type, base + 2);
    EXPECT_EQ(ZR_Items.table[base + 1].length, 0u);
    EXPECT_EQ(ZR_ItemAdd("x", 1, ZR_TYPE_STRING, 0), ZR_MakeHandle(base + 2));
    EXPECT_EQ(ZR_ItemAdd("y", 1, ZR_TYPE_STRING, 0), ZR_MakeHandle(base + 1));
}

TEST_F(ItemStoreTest, FailedResizeLeavesTheItem) {
    zrvalue unique = ZR_ItemAddUniq("abc", 3, ZR_TYPE_STRING, 0);
    zrvalue sole = ZR_ItemAddCString("sole", 0);
    zrvalue shared = ZR_ItemAddCString("shared", 0);
    ZR_ItemAddRef(shared);
    char *uniqueData = ZR_ItemData(unique);
    zritemstore before = ZR_Items;

    FailAllAllocations();
    EXPECT_EQ(ZR_ItemResize(unique, 100000), ZR_NULL_HANDLE);
    EXPECT_EQ(ZR_ItemResize(sole, 100000), ZR_NULL_HANDLE);
    EXPECT_EQ(ZR_ItemResize(shared, 2), ZR_NULL_HANDLE);
    AllocateAgain();

    EXPECT_TRUE(SameState(before, ZR_Items));
    EXPECT_EQ(ZR_ItemData(unique), uniqueData);
    EXPECT_EQ(std::string(ZR_ItemData(unique), ZR_ItemLength(unique)), "abc");
    // Still interned: found by content, not unique.
    EXPECT_EQ(ZR_ItemFindRef("sole", 4, ZR_TYPE_STRING), sole);
    EXPECT_EQ(ItemRecord(sole).flags & ZR_ITEM_UNIQUE, 0);
    EXPECT_EQ(ItemRecord(shared).refCount, 2u);
    // Beyond what the heap can give at all.
    EXPECT_EQ(ZR_ItemResize(unique, ~0ull), ZR_NULL_HANDLE);
    EXPECT_EQ(ZR_ItemResize(unique, ZR_MEM_MAX_SIZE), ZR_NULL_HANDLE);
    EXPECT_EQ(std::string(ZR_ItemData(unique), ZR_ItemLength(unique)), "abc");
}

TEST_F(ItemStoreTest, FailedTableGrowthKeepsTheTable) {
    size_t next = 0;
    while (ZR_Items.highWater < 1791)
        AddRoot(RootKeys()[next++]);
    zritem *table = ZR_Items.table;
    ASSERT_EQ(ZR_Items.itemCapacity, 2048u);

    FailAllAllocations();
    zrvalue crossing = AddRoot(RootKeys()[next++]);
    AllocateAgain();
    EXPECT_EQ(crossing, ZR_MakeHandle(1792));
    EXPECT_EQ(ZR_Items.itemCapacity, 2048u);
    EXPECT_EQ(ZR_Items.table, table);
    EXPECT_STREQ(ZR_Items.table[1].data, "_call");
    EXPECT_EQ(ZR_ItemFindRef(RootKeys()[0].data(), int64_t(RootKeys()[0].size()), ZR_TYPE_STRING),
              ZR_MakeHandle(base + 1));

    // The next resize tries again.
    AddRoot(RootKeys()[next++]);
    EXPECT_EQ(ZR_Items.itemCapacity, 3072u);
    EXPECT_STREQ(ZR_Items.table[1792].data, RootKeys()[next - 2].c_str());
}

// The index rebuilds at twice the size when one more entry would fill more
// than five eighths of it. When that rebuild fails the index stays as it
// was and takes the entry; the next insert rebuilds it.
TEST_F(ItemStoreTest, FailedIndexGrowthKeepsTheIndex) {
    const std::vector<std::string> &keys = RootKeys();
    const uint32_t limit = ZR_INDEX_MIN_SLOTS * 5 / 8;
    size_t next = 0;
    while (ZR_Items.indexCount < limit)
        AddRoot(keys[next++]);
    uint64_t *index = ZR_Items.index;
    EXPECT_EQ(ZR_Items.indexSlots, ZR_INDEX_MIN_SLOTS);

    FailAllAllocations();
    AddRoot(keys[next++]);
    AllocateAgain();
    EXPECT_EQ(ZR_Items.indexCount, limit + 1);
    EXPECT_EQ(ZR_Items.indexSlots, ZR_INDEX_MIN_SLOTS);
    EXPECT_EQ(ZR_Items.index, index);

    AddRoot(keys[next++]);
    EXPECT_EQ(ZR_Items.indexSlots, 2 * ZR_INDEX_MIN_SLOTS);
    zritem key;
    for (size_t i = 0; i < next; i++)
        ASSERT_GT(ZR_ItemFind(keys[i].data(), int64_t(keys[i].size()), ZR_TYPE_STRING, &key), 0)
            << i;
}

using ItemStoreDeathTest = ItemStoreTest;

TEST_F(ItemStoreDeathTest, TableWithoutAFreeRecordEndsTheProcess) {
    const std::vector<std::string> &keys = RootKeys();
    EXPECT_EXIT(
        {
            FailAllAllocations();
            for (const std::string &key : keys)
                AddRoot(key);
        },
        ::testing::ExitedWithCode(3), "^Out of memory\n$");
}

TEST_F(ItemStoreDeathTest, IndexWithoutAFreeSlotEndsTheProcess) {
    const std::vector<std::string> &keys = RootKeys();
    EXPECT_EXIT(
        {
            // A table whose block has room to spare (it keeps its size
            // until the records in use fall to a sixteenth), so that the
            // index runs out first.
            std::vector<zrvalue> made;
            for (int i = 0; i < 2600; i++)
                made.push_back(ZR_ItemAddUniq(nullptr, 0, ZR_TYPE_MEMDATA, 0));
            for (zrvalue v : made)
                ZR_ItemRelease(v);
            if (ZR_Items.tableRecords < 8192 || ZR_Items.highWater != base)
                exit(1);
            FailAllAllocations();
            for (const std::string &key : keys)
                AddRoot(key);
        },
        ::testing::ExitedWithCode(3), "^Out of memory\n$");
}

TEST_F(ItemStoreDeathTest, StoreWithoutATableEndsTheProcess) {
    EXPECT_EXIT(
        {
            ZR_ItemsFree();
            FailAllAllocations();
            ZR_ItemsInit(0);
        },
        ::testing::ExitedWithCode(3), "^Out of memory\n$");
}

// Past 16,777,215 a number would alias the null handle: nothing is made.
TEST_F(ItemStoreTest, ItemNumbersStopAt24Bits) {
    zrvalue shared = ZR_ItemAddCString("shared", 0);
    ZR_ItemAddRef(shared);
    uint32_t live = ZR_Items.liveCount;
    uint32_t top = ZR_Items.highWater;
    // As if every number were taken; only numbers up to the real top are
    // touched below.
    ZR_Items.highWater = ZR_ITEM_NUMBER_MAX;
    EXPECT_EQ(ZR_GetNextFree(0), 0u);
    EXPECT_EQ(ZR_ItemAdd("fresh", 5, ZR_TYPE_STRING, 0), ZR_NULL_HANDLE);
    EXPECT_EQ(ZR_ItemAddFixed("fresh", 5, ZR_TYPE_STRING, 0), ZR_NULL_HANDLE);
    EXPECT_EQ(ZR_ItemAddRoot("fresh", 5, ZR_TYPE_STRING, 0), ZR_NULL_HANDLE);
    EXPECT_EQ(ZR_ItemAddUniq("fresh", 5, ZR_TYPE_STRING, 0), ZR_NULL_HANDLE);
    EXPECT_EQ(ZR_ItemResize(shared, 3), ZR_NULL_HANDLE);
    EXPECT_EQ(ZR_Items.liveCount, live);
    ZR_Items.highWater = top;
    EXPECT_EQ(ItemRecord(shared).refCount, 2u);
    zritem key;
    EXPECT_LT(ZR_ItemFind("fresh", 5, ZR_TYPE_STRING, &key), 0);
}

} // namespace
