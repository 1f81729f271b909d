// Name tables: exact lookups through the dictionary cached in slot 0, the
// item numbers the first lookup makes, and rebuilding in a new store.
#include <gtest/gtest.h>

#include <string>
#include <vector>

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

// Everything of the store a later compile can observe: each record (the
// counts of roots aside: roots never go), the free list and the counts.
std::vector<std::string> StoreSnapshot() {
    std::vector<std::string> records;
    records.push_back(std::to_string(ZR_Items.highWater) + " " +
                      std::to_string(ZR_Items.liveCount) + " " + std::to_string(ZR_Items.freeHead));
    for (uint32_t n = 1; n <= ZR_Items.highWater; n++) {
        const zritem &r = probe::Record(n);
        std::string row = std::to_string(r.type) + " " + std::to_string(r.length) + " " +
                          std::to_string(r.bits) + " " + std::to_string(r.flags) + " " +
                          std::to_string(r.hash) + " " + std::to_string(r.bucketPos) + " " +
                          std::to_string(r.staticCount);
        if (!r.data)
            row += " free";
        else if (!(r.bits & ZR_ITEM_ROOT))
            row += " refs " + std::to_string(r.refCount);
        if (r.data && r.type == ZR_TYPE_STRING)
            row += " " + probe::Text(n);
        records.push_back(row);
    }
    return records;
}

// The text lookup answers as the dictionary does and leaves the same items,
// numbers and free list behind, with and without the store's constants; its
// dictionary is a live ARRAY without elements.
TEST_F(NameTableTest, TextLookupAnswersAndNumbersAsTheDictionary) {
    const int64_t n = ZR_RUNTIME_COMMAND_COUNT + 6;
    static char kZero[] = "0", kPlus[] = "+";
    static char *byDictionary[ZR_RUNTIME_COMMAND_COUNT + 6];
    static char *byText[ZR_RUNTIME_COMMAND_COUNT + 6];
    for (int i = 1; i <= ZR_RUNTIME_COMMAND_COUNT; i++)
        byDictionary[i] = const_cast<char *>(RuntimeCommandTable[i]);
    char *extra[] = {kAlpha, kBeta, kAlpha, kZero, kPlus};
    for (int i = 0; i < 5; i++)
        byDictionary[ZR_RUNTIME_COMMAND_COUNT + 1 + i] = extra[i];
    // A runtime name again and a gap.
    byDictionary[ZR_RUNTIME_COMMAND_COUNT + 2] = const_cast<char *>(RuntimeCommandTable[14]);
    byDictionary[20] = nullptr;
    for (int i = 1; i < n; i++)
        byText[i] = byDictionary[i];
    zrnametextindex index{};
    const char *texts[] = {"gamma", "beta", "0",   "alpha", "xor", "abs", "Abs", "1",    "+",
                           "",      "-",    "add", "gamma", "0",   "1",   "1",   "delta"};
    for (uint8_t constants : {0, 1}) {
        SCOPED_TRACE(int(constants));
        for (bool text : {false, true}) {
            ZR_ItemsFree();
            ZR_ItemsInit(constants);
            zrnametable table = text ? byText : byDictionary;
            table[0] = nullptr;
            std::vector<int64_t> slots;
            for (const char *t : texts)
                slots.push_back(text ? ZR_NameTableLookupText(table, n, t, &index)
                                     : ZR_NameTableLookup(table, n, t));
            static std::vector<int64_t> dictionarySlots;
            static std::vector<std::string> dictionaryStore;
            if (!text) {
                dictionarySlots = slots;
                dictionaryStore = StoreSnapshot();
                EXPECT_EQ(slots[3], ZR_RUNTIME_COMMAND_COUNT + 3);
                EXPECT_EQ(slots[5], ZR_RUNTIME_COMMAND_COUNT + 2);
                EXPECT_EQ(slots[2], ZR_RUNTIME_COMMAND_COUNT + 4);
                EXPECT_EQ(slots[6], 0);
                continue;
            }
            EXPECT_EQ(slots, dictionarySlots);
            EXPECT_EQ(StoreSnapshot(), dictionaryStore);
            ExpectLiveDictionary(table);
            EXPECT_EQ(Cached(table)->count, 0);
        }
    }
    EXPECT_EQ(ZR_NameTableLookupText(byText, n, nullptr, &index), 0);
    EXPECT_EQ(ZR_NameTableLookupText(byText, 0, "abs", &index), 0);
    EXPECT_EQ(ZR_NameTableLookupText(nullptr, n, "abs", &index), 0);
    ZR_NameTextIndexFree(&index);
}

} // namespace
