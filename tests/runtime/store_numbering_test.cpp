// The first item numbers of a fresh store: the command names in command
// order, then the named colours with their dictionary and the "+"/"-" keys.
// Compiled scripts carry these numbers, so they are pinned here.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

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
    for (int b = 0; b < ZR_ITEM_BUCKETS; b++)
        EXPECT_EQ(ZR_Items.bucketCapacity[b], 1024u) << b;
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

} // namespace
