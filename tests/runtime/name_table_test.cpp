// Name tables: exact lookups through the dictionary cached in slot 0, the
// item numbers the first lookup makes, and rebuilding in a new store.
#include <gtest/gtest.h>

#include "runtime/zrarray_internal.h"
#include "runtime/zrcommandnames.h"
#include "runtime/zrruntime.h"
#include "tests/runtime/store_probe.h"

namespace {

using probe::IsFree;
using probe::IsRoot;
using probe::Number;
using probe::Text;

char kAlpha[] = "alpha", kBeta[] = "beta";
char *greek[] = {nullptr, kAlpha, kBeta, kAlpha}; // "alpha" twice

zrarray *Cached(zrnametable table) {
    return reinterpret_cast<zrarray *>(table[0]);
}

// The dictionary in slot 0 is a live ARRAY of the current store.
void ExpectLiveDictionary(zrnametable table) {
    ASSERT_NE(table[0], nullptr);
    EXPECT_EQ(ZR_ArrayData(Cached(table)->handle), Cached(table));
}

using NameTableTest = StoreTest;

TEST_F(NameTableTest, MatchesExactlyAndTakesTheLaterDuplicate) {
    static char kGoto[] = "goto", kReturn[] = "Return", kEmpty[] = "";
    static char *words[] = {nullptr, kGoto, kReturn, kEmpty};
    words[0] = nullptr;
    struct Row {
        const char *text;
        int64_t slot;
    } rows[] = {
        {"goto", 1},   {"Goto", 0}, {"GOTO", 0}, {"Return", 2},
        {"return", 0}, {"", 3},     {"got", 0},  {nullptr, 0},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.text ? row.text : "(null)");
        EXPECT_EQ(ZR_NameTableLookup(words, 4, row.text), row.slot);
    }
    greek[0] = nullptr;
    EXPECT_EQ(ZR_NameTableLookup(greek, 4, "alpha"), 3);
    EXPECT_EQ(ZR_NameTableLookup(greek, 4, "beta"), 2);
    // n limits the slots the first lookup enters.
    char *fresh[] = {nullptr, kAlpha, kBeta};
    EXPECT_EQ(ZR_NameTableLookup(fresh, 2, "beta"), 0);
    EXPECT_EQ(ZR_NameTableLookup(fresh, 2, "alpha"), 1);
    EXPECT_EQ(ZR_NameTableLookup(fresh, 0, "alpha"), 0);
    EXPECT_EQ(ZR_NameTableLookup(nullptr, 4, "alpha"), 0);
}

TEST_F(NameTableTest, FirstLookupNumbersTheTextTheDictionaryAndTheNames) {
    greek[0] = nullptr;
    ASSERT_EQ(ZR_Items.highWater, 1571u);
    EXPECT_EQ(ZR_NameTableLookup(greek, 4, "beta"), 2);
    EXPECT_EQ(Text(1572), "beta");
    EXPECT_TRUE(IsRoot(1572));
    ExpectLiveDictionary(greek);
    EXPECT_EQ(Number(Cached(greek)->handle), 1573u);
    EXPECT_EQ(Cached(greek)->count, 2);
    EXPECT_EQ(Text(1574), "alpha");
    EXPECT_TRUE(IsRoot(1574));
    EXPECT_EQ(ZR_Items.highWater, 1574u);

    zrarray *dictionary = Cached(greek);
    EXPECT_EQ(ZR_NameTableLookup(greek, 4, "alpha"), 3);
    EXPECT_EQ(Cached(greek), dictionary); // not built again
    EXPECT_EQ(ZR_NameTableLookup(greek, 4, "gamma"), 0);
    EXPECT_TRUE(IsFree(1575));
    EXPECT_EQ(ZR_Items.highWater, 1574u);
    EXPECT_EQ(ZR_Items.freeHead, 0u);
}

TEST_F(NameTableTest, NamesThatAreRootItemsAlreadyAddOnlyTheDictionary) {
    static char *commands[ZR_RUNTIME_COMMAND_COUNT + 1];
    for (int i = 1; i <= ZR_RUNTIME_COMMAND_COUNT; i++)
        commands[i] = const_cast<char *>(RuntimeCommandTable[i]);
    commands[0] = nullptr;
    const int64_t n = ZR_RUNTIME_COMMAND_COUNT + 1;
    EXPECT_EQ(ZR_NameTableLookup(commands, n, "xor"), 1490);
    EXPECT_EQ(Number(Cached(commands)->handle), 1572u);
    EXPECT_EQ(ZR_Items.highWater, 1572u);
    EXPECT_EQ(Cached(commands)->count, ZR_RUNTIME_COMMAND_COUNT);
    EXPECT_EQ(ZR_NameTableLookup(commands, n, "_call"), 1);
    EXPECT_EQ(ZR_NameTableLookup(commands, n, "abs"), 14);
    EXPECT_EQ(ZR_NameTableLookup(commands, n, "Abs"), 0);
}

TEST_F(NameTableTest, ANewStoreRebuildsWithOrWithoutTheOwnersReset) {
    greek[0] = nullptr;
    EXPECT_EQ(ZR_NameTableLookup(greek, 4, "beta"), 2);

    // The owner clears slot 0 with the store.
    ZR_ItemsFree();
    greek[0] = nullptr;
    ZR_ItemsInit(0);
    EXPECT_EQ(ZR_NameTableLookup(greek, 4, "alpha"), 3);
    ExpectLiveDictionary(greek);
    EXPECT_EQ(Text(1572), "alpha");
    EXPECT_EQ(Number(Cached(greek)->handle), 1573u);
    EXPECT_EQ(Text(1574), "beta");

    // Nobody clears it: the old dictionary is gone with its store and must
    // not be followed. A store with the constants numbers everything two
    // higher, so the rebuilt dictionary shows by its number.
    ZR_ItemsFree();
    ZR_ItemsInit(1);
    ASSERT_EQ(ZR_Items.highWater, 1573u);
    EXPECT_EQ(ZR_NameTableLookup(greek, 4, "beta"), 2);
    ExpectLiveDictionary(greek);
    EXPECT_EQ(Text(1574), "beta");
    EXPECT_EQ(Number(Cached(greek)->handle), 1575u);
    EXPECT_EQ(ZR_NameTableLookup(greek, 4, "alpha"), 3);
}

TEST_F(NameTableTest, SixteenTablesPerStore) {
    static char kName[] = "name";
    static char *tables[ZR_NAME_TABLE_CACHES + 1][2];
    for (auto &table : tables) {
        table[0] = nullptr;
        table[1] = kName;
    }
    for (int i = 0; i < ZR_NAME_TABLE_CACHES; i++)
        EXPECT_EQ(ZR_NameTableLookup(tables[i], 2, "name"), 1);
    EXPECT_EXIT(ZR_NameTableLookup(tables[ZR_NAME_TABLE_CACHES], 2, "name"),
                ::testing::ExitedWithCode(3), "name tables");

    // The tables of a freed store make room for those of the next one.
    ZR_ItemsFree();
    ZR_ItemsInit(0);
    for (int i = ZR_NAME_TABLE_CACHES; i > 0; i--) {
        SCOPED_TRACE(i);
        EXPECT_EQ(ZR_NameTableLookup(tables[i], 2, "name"), 1);
        ExpectLiveDictionary(tables[i]);
    }
    // Table 0 lost its entry: its stale slot 0 is rebuilt, not followed,
    // and now there is no room left for it.
    EXPECT_EXIT(ZR_NameTableLookup(tables[0], 2, "name"), ::testing::ExitedWithCode(3),
                "name tables");
}

TEST_F(NameTableTest, IndexTakesAnInternedName) {
    greek[0] = nullptr;
    zrvalue beta = probe::String("beta");
    EXPECT_EQ(ZR_NameTableIndex(greek, 4, beta), 2);
    EXPECT_EQ(ZR_NameTableIndex(greek, 4, ZR_MakeInt(2)), 0);
    EXPECT_EQ(ZR_NameTableIndex(greek, 4, ZR_NULL_HANDLE), 0);
    EXPECT_EQ(ZR_NameTableIndex(greek, -1, beta), 0);
    ZR_ItemRelease(beta);
}

} // namespace
