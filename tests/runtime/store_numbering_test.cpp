// The first item numbers of a fresh store: the command names in command
// order, then the named colours with their dictionary and the "+"/"-" keys.
// Compiled scripts carry these numbers, so they are pinned here.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "runtime/zrcommandnames.h"
#include "runtime/zrruntime.h"
#include "tests/runtime/store_probe.h"

namespace {

using probe::IsRoot;
using probe::Record;
using probe::Text;

bool IsRootString(uint32_t n, const std::string &text) {
    return Record(n).type == ZR_TYPE_STRING && IsRoot(n) && Text(n) == text;
}

bool IsNamedColor(uint32_t n, int colour) {
    const zritem &r = Record(n);
    return r.type == ZR_TYPE_COLOR && (r.flags & ZR_ITEM_UNIQUE) && !IsRoot(n) &&
           r.length == sizeof(zrcolor) &&
           memcmp(r.data, &ZR_ColorTable[colour], sizeof(zrcolor)) == 0;
}

// The whole numbering of a store made by ZR_ItemsInit with or without the
// "0"/"1" constants, which come first and move everything up by two.
void ExpectFreshNumbering(uint32_t shift) {
    if (shift) {
        EXPECT_TRUE(IsRootString(1, "0"));
        EXPECT_TRUE(IsRootString(2, "1"));
    }
    for (uint32_t n = 1; n <= ZR_RUNTIME_COMMAND_COUNT; n++)
        ASSERT_TRUE(IsRootString(n + shift, RuntimeCommandTable[n])) << n;
    const uint32_t base = ZR_RUNTIME_COMMAND_COUNT + shift;
    EXPECT_TRUE(IsNamedColor(base + 1, 1));
    EXPECT_TRUE(IsRootString(base + 2, "black"));
    EXPECT_EQ(Record(base + 3).type, uint32_t(ZR_TYPE_ARRAY));
    EXPECT_EQ(probe::Number(ZR_ColorDictionary), base + 3);
    EXPECT_TRUE(IsRootString(base + 4, "+"));
    EXPECT_TRUE(IsRootString(base + 5, "-"));
    for (int i = 2; i <= ZR_COLOR_COUNT; i++) {
        SCOPED_TRACE(ZR_ColorNames[i]);
        EXPECT_TRUE(IsNamedColor(base + 2 + 2 * i, i));
        EXPECT_TRUE(IsRootString(base + 3 + 2 * i, ZR_ColorNames[i]));
    }
    EXPECT_TRUE(IsNamedColor(1570 + shift, 39));
    EXPECT_TRUE(IsRootString(1571 + shift, "teal"));
    EXPECT_EQ(ZR_Items.highWater, 1571 + shift);
    EXPECT_EQ(ZR_Items.freeHead, 0u);
    EXPECT_EQ(ZR_Items.itemCapacity, 2048u);
    // The index holds every interned item in its first 4,096 slots (32 KB).
    uint32_t interned = 0;
    for (uint32_t n = 1; n <= ZR_Items.highWater; n++)
        interned += Record(n).bucketPos != 0;
    EXPECT_EQ(ZR_Items.indexCount, interned);
    EXPECT_EQ(ZR_Items.indexRemoved, 0u);
    EXPECT_EQ(ZR_Items.indexSlots, ZR_INDEX_MIN_SLOTS);
}

using StoreNumberingTest = StoreTest;

TEST_F(StoreNumberingTest, CompilerStore) {
    ExpectFreshNumbering(0);
}

TEST_F(StoreNumberingTest, SecondCompilerStoreNumbersTheSame) {
    ZR_ItemsFree();
    ZR_ItemsInit(0);
    ExpectFreshNumbering(0);
}

TEST_F(StoreNumberingTest, StoreWithConstantsShiftsByTwo) {
    ZR_ItemsFree();
    ZR_ItemsInit(1);
    ExpectFreshNumbering(2);
    ZR_ItemsFree();
    ZR_ItemsInit(0);
    ExpectFreshNumbering(0);
}

// Records, index slots and counts of the store, as text to compare.
std::vector<std::string> StoreLayout() {
    std::vector<std::string> rows;
    rows.push_back(std::to_string(ZR_Items.highWater) + " " + std::to_string(ZR_Items.liveCount) +
                   " " + std::to_string(ZR_Items.freeHead) + " " +
                   std::to_string(ZR_Items.itemCapacity));
    for (uint32_t n = 1; n <= ZR_Items.highWater; n++) {
        const zritem &r = Record(n);
        rows.push_back(std::to_string(n) + " " + std::to_string(r.type) + " " +
                       std::to_string(r.length) + " " + std::to_string(r.refCount) + " " +
                       std::to_string(r.bucketPos) + " " + std::to_string(r.extra) + " " +
                       std::to_string(r.staticCount) + " " + std::to_string(r.bits) + " " +
                       std::to_string(r.hash) + " " + std::to_string(r.flags) + " " + Text(n));
    }
    rows.push_back("index " + std::to_string(ZR_Items.indexSlots) + " " +
                   std::to_string(ZR_Items.indexCount) + " " +
                   std::to_string(ZR_Items.indexRemoved));
    for (uint32_t i = 0; i < ZR_Items.indexSlots; i++)
        if (ZR_Items.index[i])
            rows.push_back(std::to_string(i) + ": " + std::to_string(ZR_Items.index[i]));
    return rows;
}

// An empty store, then what was before the command names.
void EmptyStore(int before) {
    ZR_ItemsFree();
    memset(&ZR_Items, 0, sizeof ZR_Items);
    ZR_ItemArrayResize(-1, 0);
    ASSERT_NE(ZR_Items.table, nullptr);
    if (before >= 1) {
        ZR_ItemAddRootName("0", 0);
        ZR_ItemAddRootName("1", 0);
    }
    if (before == 2) {
        // A command name there already, not as a root.
        zrvalue add = ZR_ItemAddCString("add", 0);
        ASSERT_EQ(NumberOf(add), 3u);
    }
    if (before == 3) {
        // A free record to take first.
        zrvalue gone = ZR_ItemAddCString("gone", 0);
        ZR_ItemAddCString("kept", 0);
        ZR_ItemRelease(gone);
        ASSERT_EQ(ZR_Items.freeHead, 3u);
    }
}

// The names placed at once leave the store exactly as adding them one by
// one: empty, with the constants, and (by the one-by-one way) with a name
// or a free record there already.
TEST_F(StoreNumberingTest, RegisteredNamesLieAsOneByOneAdding) {
    for (int before = 0; before <= 3; before++) {
        SCOPED_TRACE(before);
        EmptyStore(before);
        for (uint32_t n = 1; n <= ZR_RUNTIME_COMMAND_COUNT; n++)
            ZR_ItemAddRootName(RuntimeCommandTable[n], 0);
        std::vector<std::string> oneByOne = StoreLayout();
        EmptyStore(before);
        ZR_RegisterCommandNames();
        EXPECT_EQ(StoreLayout(), oneByOne);
        // A store that goes on from there sees the same index.
        for (const char *text : {"zzz", "abs", "0", "teal", "add"}) {
            ZR_ItemAddCString(text, 0);
            ZR_ItemAddRootName(text, 0);
        }
        std::vector<std::string> placed = StoreLayout();
        EmptyStore(before);
        for (uint32_t n = 1; n <= ZR_RUNTIME_COMMAND_COUNT; n++)
            ZR_ItemAddRootName(RuntimeCommandTable[n], 0);
        for (const char *text : {"zzz", "abs", "0", "teal", "add"}) {
            ZR_ItemAddCString(text, 0);
            ZR_ItemAddRootName(text, 0);
        }
        EXPECT_EQ(StoreLayout(), placed);
    }
    ZR_ItemsFree();
    ZR_ItemsInit(0);
    ExpectFreshNumbering(0);
}

} // namespace
