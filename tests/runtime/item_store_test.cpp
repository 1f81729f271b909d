// The item store: hashing, handles, interning, counts, freeing and
// trimming, resizing, growth, and the numbering every store starts with.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "files/zrfile.h"
#include "platform/testing.h"
#include "platform/win32.h"
#include "runtime/zrcommandnames.h"
#include "runtime/zrstore_internal.h"
#include "store_fixture.h"
#include "tests/support/scratch.h"

namespace {

// Returns the item's bytes as a std::string of exactly ZR_ItemLength bytes, so embedded and
// padding zero bytes are kept and can be compared; it gives an empty string when ZR_ItemData
// yields null.
std::string Bytes(zrvalue handle) {
    const char *data = ZR_ItemData(handle);
    return data ? std::string(data, ZR_ItemLength(handle)) : std::string();
}

// Interns a C string with flags 0 through the CString wrapper; the Wrappers test shows this gives
// the same handle as ZR_ItemAddText on the same bytes, so the edge cases use it as the plain
// STRING interning path.
zrvalue AddText(const char *text) {
    return ZR_ItemAddCString(text, 0);
}

// The same "abc" hashes to 30 at length 3 and to 237 at length 4, so the length bounds the hashed
// bytes and the terminating zero counts when included. Empty input and null data with length 5
// both hash to 0.
TEST(ItemHash, Examples) {
    struct Row {
        const char *data;
        uint64_t length;
        uint8_t hash;
    } rows[] = {{"abc", 3, 30}, {"0", 1, 179},   {"1", 1, 166},
                {"", 0, 0},     {"abc", 4, 237}, {nullptr, 5, 0}};
    // The message prints "NULL" for the null row, because streaming a null char pointer into an
    // ostream is undefined.
    for (const Row &row : rows)
        EXPECT_EQ(ZR_ItemHash(row.data, row.length), row.hash)
            << (row.data ? row.data : "NULL") << " " << row.length;
}

// Number 5 sits in the upper 32 bits under a 0x40 top byte, and the index code is that upper half.
// 0x1000005 and 5 give the same code, so only the low 24 bits of the number survive. The null
// handle is number 0 with the tag, while the zero code is plain 0.
TEST(ItemHandles, Words) {
    EXPECT_EQ(ZR_MakeHandle(5), 0x4000000500000000ull);
    EXPECT_EQ(ZR_IndexCode(5), 0x40000005u);
    EXPECT_EQ(ZR_IndexCode(0x1000005), 0x40000005u);
    EXPECT_EQ(ZR_MakeHandle(0xFFFFFF), 0x40FFFFFF00000000ull);
    EXPECT_EQ(ZR_NullHandle(), 0x4000000000000000ull);
    EXPECT_EQ(ZR_NullCode(), 0x40000000u);
    EXPECT_EQ(ZR_ZeroCode(), 0u);
    EXPECT_EQ(ZR_ValueCode(0x4000000700000000ull), 0x40000007u);
    // RefCodeToValue only shifts the code back up: the 0x45 top byte is carried over as it stands,
    // not reset to 0x40.
    EXPECT_EQ(ZR_RefCodeToValue(0x45000007u), 0x4500000700000000ull);
}

// Type decides first: type 1 sorts before 2 whatever the bytes. Length decides next, so "zz" sorts
// before "aaa". Bytes are compared last as unsigned, so 0x80 is greater than 0x7f, and the
// comparison runs past embedded zeros. The results are -1, 0 or 1.
TEST(ItemCompare, TypeThenLengthThenUnsignedBytes) {
    struct Row {
        uint32_t keyType;
        const char *key;
        uint64_t keyLength;
        uint32_t recordType;
        const char *record;
        uint64_t recordLength;
        int expected;
    } rows[] = {
        {1, "b", 1, 2, "a", 1, -1},
        {2, "a", 1, 1, "b", 1, 1},
        {1, "zz", 2, 1, "aaa", 3, -1},
        {1, "abc", 3, 1, "abc", 3, 0},
        {1, "ab\x80", 3, 1, "ab\x7f", 3, 1},
        {1, "a\0b", 3, 1, "a\0c", 3, -1},
        {1, "", 0, 1, "", 0, 0},
    };
    // Both items are value-initialised on the stack and only type, data and length are set. The
    // const_cast is needed only because the zritem data field is a non-const char pointer.
    for (const Row &row : rows) {
        zritem key{}, record{};
        key.type = row.keyType;
        key.data = const_cast<char *>(row.key);
        key.length = row.keyLength;
        record.type = row.recordType;
        record.data = const_cast<char *>(row.record);
        record.length = row.recordLength;
        EXPECT_EQ(ZR_ItemCompare(&key, &record), row.expected) << row.key << " / " << row.record;
    }
}

// The growth rule in steps of 1,024, with 256 to 1,792 spare entries.
TEST(ItemListResizeOne, CapacityBand) {
    // The rows run in order on one array, and each resize starts from the capacity the previous
    // row left. Growing takes the smallest multiple of 1,024 above count + 256: 767 + 256 = 1023
    // gives 1024, and 768 gives 2048. The capacity steps down only once it reaches count + 1792:
    // 700 keeps 2048 because 700 + 1792 = 2492 is above 2048, while 255 gives 255 + 1792 = 2047,
    // below 2048, so the capacity drops to 1024.
    struct Row {
        uint32_t count;
        uint32_t capacity;
    } rows[] = {{0, 1024},    {767, 1024}, {768, 2048}, {1791, 2048}, {1792, 3072}, {1200, 2048},
                {1279, 2048}, {700, 2048}, {255, 1024}, {5000, 6144}, {0, 1024}};
    // One pointer and one capacity carry across all rows, which is what gives the growth and
    // shrink steps above their history.
    void *array = nullptr;
    uint32_t capacity = 0;
    for (const Row &row : rows) {
        uint32_t count = row.count;
        // The element size is 4 bytes, so every byte count below is capacity times 4.
        ZR_ItemListResizeOne(&array, &count, &capacity, 4, 0);
        ASSERT_NE(array, nullptr);
        EXPECT_EQ(capacity, row.capacity) << row.count;
        // Only the capacity moves; the count passed in comes back as it was.
        EXPECT_EQ(count, row.count);
        // These two checks are the band from the comment above the test, and they hold for every
        // row after either growth or shrinkage.
        EXPECT_GT(capacity, count + 256);
        EXPECT_LT(capacity, count + 1792);
        // The whole capacity is usable.
        memset(array, 0x5A, uint64_t(capacity) * 4);
    }
    // A single free at the end suffices because each resize keeps or replaces the same pointer
    // variable.
    ZR_MemFree(array);
}

// Every store starts with the runtime command names, root, in command order
// (the named colours that follow them have a test of their own).
TEST_F(ItemStoreTest, FreshStoreNumbering) {
    // Here base is the fixture's high-water mark of a fresh store. It may be larger than the
    // command count because the named colours follow the commands. Each command record points at
    // the table's own string, not at a copy; it is ROOT with a reference count of 0.
    ASSERT_GE(base, uint32_t(ZR_RUNTIME_COMMAND_COUNT));
    for (uint32_t n = 1; n <= ZR_RUNTIME_COMMAND_COUNT; n++) {
        const zritem &record = ZR_Items.table[n];
        ASSERT_EQ(record.data, RuntimeCommandTable[n]) << n;
        ASSERT_EQ(record.length, strlen(RuntimeCommandTable[n])) << n;
        ASSERT_EQ(record.type, uint32_t(ZR_TYPE_STRING)) << n;
        ASSERT_EQ(record.bits, ZR_ITEM_ROOT) << n;
        ASSERT_EQ(record.refCount, 0u) << n;
    }
    // These spot checks pin the order: underscore names come first ("_call" at 1, "_tail" at 13),
    // then "abs" at 14, and "xor" lands at 1490.
    EXPECT_STREQ(ZR_Items.table[1].data, "_call");
    EXPECT_STREQ(ZR_Items.table[13].data, "_tail");
    EXPECT_STREQ(ZR_Items.table[14].data, "abs");
    EXPECT_STREQ(ZR_Items.table[1490].data, "xor");
    // A fresh store has no free records and a minimal index with nothing removed. The capacity of
    // 2048 fits the growth band for any count from 768 to 1791.
    EXPECT_EQ(ZR_Items.liveCount, base);
    EXPECT_EQ(ZR_Items.freeHead, 0u);
    EXPECT_EQ(ZR_Items.itemCapacity, 2048u);
    EXPECT_EQ(ZR_Items.indexSlots, ZR_INDEX_MIN_SLOTS);
    EXPECT_EQ(ZR_Items.indexRemoved, 0u);
    EXPECT_EQ(ZR_ItemConstants.made, 0);
    EXPECT_EQ(ZR_ItemConstants.zeroHandle, 0u);
    // Interning text that a root record already holds returns that record's number instead of
    // making a new item.
    EXPECT_EQ(ZR_ItemAdd("xor", 3, ZR_TYPE_STRING, 0), ZR_MakeHandle(1490));
}

TEST_F(ItemStoreTest, ConstantsComeFirstWhenAsked) {
    // Re-initialising with 1 puts "0" and "1" at numbers 1 and 2 and shifts every command up by
    // two, so the high-water mark becomes base + 2.
    ZR_ItemsInit(1);
    EXPECT_EQ(ZR_Items.highWater, base + 2);
    EXPECT_STREQ(ZR_Items.table[1].data, "0");
    EXPECT_STREQ(ZR_Items.table[2].data, "1");
    for (uint32_t n = 1; n <= ZR_RUNTIME_COMMAND_COUNT; n++)
        ASSERT_EQ(ZR_Items.table[n + 2].data, RuntimeCommandTable[n]) << n;
    EXPECT_EQ(ZR_ItemConstants.made, 1);
    EXPECT_EQ(ZR_ItemConstants.zeroHandle, ZR_MakeHandle(1));
    EXPECT_EQ(ZR_ItemConstants.oneHandle, ZR_MakeHandle(2));
    // The constant codes are the upper halves of handles 1 and 2, the tag plus the number.
    EXPECT_EQ(ZR_ItemConstants.zeroCode, 0x40000001u);
    EXPECT_EQ(ZR_ItemConstants.oneCode, 0x40000002u);

    // "0" and "1" are those items whatever the type, and nothing is counted.
    uint32_t live = ZR_Items.liveCount;
    // A LABEL "0" still gets handle 1, so for these two texts the type is not compared, and
    // neither reference counts nor liveCount move.
    EXPECT_EQ(ZR_ItemAdd("0", 1, ZR_TYPE_LABEL, 0), ZR_MakeHandle(1));
    EXPECT_EQ(ZR_ItemAdd("1", 1, ZR_TYPE_STRING, 0), ZR_MakeHandle(2));
    EXPECT_EQ(ZR_Items.table[1].refCount, 0u);
    EXPECT_EQ(ZR_Items.table[2].refCount, 0u);
    EXPECT_EQ(ZR_Items.liveCount, live);
    EXPECT_EQ(ZR_Items.highWater, base + 2);
    // Other texts are interned as usual.
    EXPECT_EQ(ZR_ItemAdd("01", 2, ZR_TYPE_STRING, 0), ZR_MakeHandle(base + 3));
}

// Two stores in a row number alike; each make raises the generation and a
// store still there is freed first.
TEST_F(ItemStoreTest, StoresInARowNumberAlike) {
    // The live block count is sampled before anything is added. A re-init over a store holding "x"
    // and a MEMDATA unique item must bring the count back to exactly this value, so the old
    // store's blocks are all freed.
    uint64_t freshBlocks = ZR_MemLiveCount();
    zrvalue x = AddText("x");
    ZR_ItemAddUniq("buffer", 6, ZR_TYPE_MEMDATA, 0);
    uint32_t generation = ZR_ItemsGeneration();
    // Re-initialising over a live store calls the free hook once, which the fixture's recording
    // stub counts.
    ZR_ItemsInit(0); // over the live store
    EXPECT_EQ(ZR_ItemsGeneration(), generation + 1);
    EXPECT_EQ(RecordedCount("StubItemsFreeHook"), 1u);
    EXPECT_EQ(ZR_MemLiveCount(), freshBlocks);
    EXPECT_EQ(ZR_Items.highWater, base);
    EXPECT_EQ(ZR_Items.liveCount, base);
    // "x" gets the same handle in the rebuilt store, because both stores number new items from
    // base + 1.
    EXPECT_EQ(AddText("x"), x);

    // An explicit free nulls the table and zeroes the high-water mark, and it calls the hook a
    // second time, this time with argument 0.
    ZR_ItemsFree();
    EXPECT_EQ(ZR_Items.table, nullptr);
    EXPECT_EQ(ZR_Items.highWater, 0u);
    EXPECT_EQ(RecordedCount("StubItemsFreeHook"), 2u);
    EXPECT_EQ(RecordedCalls().back().argument, 0u);
    // Init after Free raises the generation again, giving two steps over the sampled value, and it
    // rebuilds the same command numbering.
    ZR_ItemsInit(0);
    EXPECT_EQ(ZR_ItemsGeneration(), generation + 2);
    EXPECT_STREQ(ZR_Items.table[1].data, "_call");
    EXPECT_STREQ(ZR_Items.table[1490].data, "xor");
    EXPECT_EQ(AddText("x"), x);
}

TEST_F(ItemStoreTest, WithoutAStoreNothingIsMade) {
    // With no table, finds return 0 and adds return the null handle. Resize returns its input, and
    // free and release do nothing.
    ZR_ItemsFree();
    zritem key;
    EXPECT_EQ(ZR_ItemFind("abc", 3, ZR_TYPE_STRING, &key), 0);
    EXPECT_EQ(ZR_ItemAdd("abc", 3, ZR_TYPE_STRING, 0), ZR_NULL_HANDLE);
    EXPECT_EQ(ZR_ItemAddFixed("abc", 3, ZR_TYPE_STRING, 0), ZR_NULL_HANDLE);
    EXPECT_EQ(ZR_ItemAddRoot("abc", 3, ZR_TYPE_STRING, 0), ZR_NULL_HANDLE);
    EXPECT_EQ(ZR_ItemAddUniq("abc", 3, ZR_TYPE_STRING, 0), ZR_NULL_HANDLE);
    void *block = ZR_MemAlloc(8);
    EXPECT_EQ(ZR_ItemAdoptUniq(block, 3, ZR_TYPE_STRING, 0), ZR_NULL_HANDLE);
    // Adoption fails here, so the block is neither freed nor taken, and the caller must free it.
    EXPECT_TRUE(ZR_MemIsLive(block)); // still the caller's
    ZR_MemFree(block);
    EXPECT_EQ(ZR_ItemFindRef("abc", 3, ZR_TYPE_STRING), 0u);
    EXPECT_FALSE(ZR_IsItemValue(ZR_MakeHandle(1)));
    EXPECT_EQ(ZR_ItemResize(ZR_MakeHandle(1), 9), ZR_MakeHandle(1));
    ZR_ItemFree(ZR_MakeHandle(1));
    ZR_ItemRelease(ZR_MakeHandle(1));
    EXPECT_EQ(ZR_Items.table, nullptr);
    // A store is rebuilt before the test ends, so the fixture is left with a store again.
    ZR_ItemsInit(0);
}

// An adopted block is the item's bytes as they stand, followed by four zero
// bytes, and goes with the item.
TEST_F(ItemStoreTest, AdoptedBlockBecomesTheItemsBytes) {
    // The block is 10 bytes for a 6-byte item. Adoption writes four zero bytes at offsets 6 to 9
    // over the XXXX, so an adopted block needs length + 4 bytes.
    char *block = static_cast<char *>(ZR_MemAlloc(10));
    memcpy(block, "abcdefXXXX", 10);
    // The live count is sampled after the allocation. The single drop after release shows that the
    // adopted block itself is what gets freed, and ZR_ItemData returning the same pointer shows it
    // was not copied.
    uint64_t blocks = ZR_MemLiveCount();
    zrvalue item = ZR_ItemAdoptUniq(block, 6, ZR_TYPE_FILEDATA, 0);
    ASSERT_NE(item, ZR_NULL_HANDLE);
    EXPECT_EQ(ZR_ItemData(item), block);
    EXPECT_EQ(Bytes(item), "abcdef");
    EXPECT_EQ(memcmp(block + 6, "\0\0\0\0", 4), 0);
    EXPECT_EQ(ZR_GetItemType(item), uint32_t(ZR_TYPE_FILEDATA));
    ZR_ItemRelease(item);
    EXPECT_FALSE(ZR_MemIsLive(block));
    EXPECT_EQ(ZR_MemLiveCount(), blocks - 1);
}

// ---------------------------------------------------------------------------
// The edge cases of the store, one row each. Numbers are relative to the
// fresh store's high-water mark (base).
// ---------------------------------------------------------------------------

struct StoreCase {
    // The name feeds SCOPED_TRACE, and run gets the high-water mark of the freshly initialised
    // store.
    const char *name;
    void (*run)(uint32_t base);
};

// The second add of "abc" returns the same handle with refCount 2. The LABEL "abc" and the 4-byte
// "abc" with its zero are separate items at base + 2 and base + 3. Their stored hashes equal the
// ZR_ItemHash values 30 and 237.
void InternTwiceAndByKey(uint32_t base) {
    zrvalue a = ZR_ItemAdd("abc", 3, ZR_TYPE_STRING, 0);
    zrvalue b = ZR_ItemAdd("abc", 3, ZR_TYPE_STRING, 0);
    zrvalue label = ZR_ItemAdd("abc", 3, ZR_TYPE_LABEL, 0);
    zrvalue withZero = ZR_ItemAdd("abc", 4, ZR_TYPE_STRING, 0);
    EXPECT_EQ(a, ZR_MakeHandle(base + 1));
    EXPECT_EQ(b, a);
    EXPECT_EQ(ZR_Items.table[base + 1].refCount, 2u);
    EXPECT_EQ(label, ZR_MakeHandle(base + 2));
    EXPECT_EQ(withZero, ZR_MakeHandle(base + 3));
    EXPECT_EQ(ZR_Items.table[base + 1].hash, 30);
    EXPECT_EQ(ZR_Items.table[base + 3].hash, 237);
}

// With length 0, the bytes "xyz" are ignored and an empty item is made with hash 0. It is still
// entered in the index: bucketPos is a 1-based slot, and the index entry's low 32 bits hold the
// number. Its data is four zero bytes.
void EmptyNegativeAndNullData(uint32_t base) {
    uint32_t countBefore = ZR_Items.indexCount;
    zrvalue empty = ZR_ItemAdd("xyz", 0, ZR_TYPE_STRING, 0);
    EXPECT_EQ(empty, ZR_MakeHandle(base + 1));
    const zritem &record = ZR_Items.table[base + 1];
    EXPECT_EQ(record.length, 0u);
    EXPECT_EQ(record.hash, 0);
    EXPECT_NE(record.bucketPos, 0u);
    EXPECT_EQ(ZR_Items.indexCount, countBefore + 1);
    EXPECT_EQ(uint32_t(ZR_Items.index[record.bucketPos - 1]), base + 1);
    EXPECT_EQ(memcmp(record.data, "\0\0\0\0", 4), 0);
    // A negative length counts as 0, so "other" at length -5 finds the same empty item and raises
    // its count to 2.
    EXPECT_EQ(ZR_ItemAdd("other", -5, ZR_TYPE_STRING, 0), empty);
    EXPECT_EQ(ZR_Items.table[base + 1].refCount, 2u);
    // Null data with a nonzero length is refused by ItemAdd, whereas ItemAddUniq with a negative
    // length still makes a new empty unique item.
    EXPECT_EQ(ZR_ItemAdd(nullptr, 3, ZR_TYPE_STRING, 0), ZR_NULL_HANDLE);
    EXPECT_EQ(ZR_ItemAddUniq("zz", -5, ZR_TYPE_STRING, 0), ZR_MakeHandle(base + 2));
    EXPECT_EQ(ZR_Items.table[base + 2].length, 0u);
    EXPECT_EQ(ZR_Items.highWater, base + 2);
}

// a, b and c take base + 1 to base + 3. Releasing b puts base + 2 at the free head, and d takes it
// back. Releasing c, the top, lowers the high-water mark to base + 2. Releasing a puts base + 1 on
// the free list below the top. Releasing d then trims base + 2 and also base + 1, leaving the
// high-water mark at base and the free list empty.
void LastReferenceAndTrim(uint32_t base) {
    zrvalue a = AddText("a"), b = AddText("b"), c = AddText("c");
    EXPECT_EQ(NumberOf(c), base + 3);
    ZR_ItemRelease(b);
    EXPECT_FALSE(ZR_IsItemValue(b));
    EXPECT_EQ(ZR_Items.freeHead, base + 2);
    EXPECT_EQ(ZR_Items.liveCount, base + 2);
    zrvalue d = AddText("d");
    EXPECT_EQ(NumberOf(d), base + 2);
    EXPECT_EQ(ZR_Items.freeHead, 0u);
    ZR_ItemRelease(c);
    EXPECT_EQ(ZR_Items.highWater, base + 2);
    ZR_ItemRelease(a);
    EXPECT_EQ(ZR_Items.freeHead, base + 1);
    EXPECT_EQ(ZR_Items.highWater, base + 2);
    // Freeing the top trims the free record below it too.
    ZR_ItemRelease(d);
    EXPECT_EQ(ZR_Items.highWater, base);
    EXPECT_EQ(ZR_Items.freeHead, 0u);
    EXPECT_EQ(ZR_Items.liveCount, base);
    // A trimmed record is cleared, with null data and length 0.
    EXPECT_EQ(ZR_Items.table[base + 1].data, nullptr);
    EXPECT_EQ(ZR_Items.table[base + 1].length, 0u);
}

// x is freed below the live y, so z reuses its number base + 1. Releasing z and then y frees both,
// and both are trimmed away.
void ReuseAndTrimXYZ(uint32_t base) {
    zrvalue x = AddText("x"), y = AddText("y");
    EXPECT_EQ(NumberOf(x), base + 1);
    EXPECT_EQ(NumberOf(y), base + 2);
    ZR_ItemRelease(x);
    zrvalue z = AddText("z");
    EXPECT_EQ(NumberOf(z), base + 1);
    ZR_ItemRelease(z);
    ZR_ItemRelease(y);
    EXPECT_EQ(ZR_Items.highWater, base);
    EXPECT_EQ(ZR_Items.freeHead, 0u);
}

// The store struct and the records up to base + 2 are snapshotted. Freeing root item 1, number 0,
// a number above the top (the top is base + 1), the null handle and the index code of base + 2
// must each leave every byte unchanged.
void FreeOfRootZeroAndAboveTop(uint32_t base) {
    zrvalue top = AddText("top");
    std::vector<zritem> before(ZR_Items.table, ZR_Items.table + base + 3);
    zritemstore state = ZR_Items;
    ZR_ItemFree(ZR_MakeHandle(1));
    ZR_ItemFree(ZR_MakeHandle(0));
    ZR_ItemFree(ZR_MakeHandle(base + 2));
    ZR_ItemFree(ZR_NULL_HANDLE);
    ZR_ItemFreeIndex(ZR_IndexCode(base + 2));
    // Values that are not handles name no item, whatever their bits.
    ZR_ItemFree(top & 0x3FFFFFFFFFFFFFFFull);
    ZR_ItemFree(top | 0x8000000000000000ull);
    EXPECT_EQ(memcmp(&state, &ZR_Items, sizeof state), 0);
    EXPECT_EQ(memcmp(before.data(), ZR_Items.table, before.size() * sizeof(zritem)), 0);
    EXPECT_STREQ(ZR_Items.table[1].data, "_call");
}

// The plain add gives refCount 1. AddFixed on the same text marks the record FIXED, and its data
// is a live store copy. AddRoot with the static kName then takes over the record: data points at
// kName, bits become ROOT, refCount 1 is kept, and the copy is freed.
void RootTakesOverAnItem(uint32_t) {
    static const char kName[] = "rooted";
    zrvalue plain = ZR_ItemAdd("rooted", 6, ZR_TYPE_STRING, 0);
    ZR_ItemAddFixed("rooted", 6, ZR_TYPE_STRING, 0);
    char *copy = ItemRecord(plain).data;
    ASSERT_TRUE(ZR_MemIsLive(copy));
    EXPECT_EQ(ItemRecord(plain).bits, ZR_ITEM_FIXED);
    zrvalue root = ZR_ItemAddRoot(kName, 6, ZR_TYPE_STRING, 0);
    EXPECT_EQ(root, plain);
    EXPECT_EQ(ItemRecord(root).data, kName);
    EXPECT_EQ(ItemRecord(root).bits, ZR_ITEM_ROOT);
    EXPECT_EQ(ItemRecord(root).refCount, 1u);
    EXPECT_FALSE(ZR_MemIsLive(copy));
    // A root item stays what it is, also when asked again.
    EXPECT_EQ(ZR_ItemAddRoot("rooted", 6, ZR_TYPE_STRING, 0), root);
    EXPECT_EQ(ItemRecord(root).data, kName);
    // Released to nothing, it is still there.
    ZR_ItemRelease(root);
    ZR_ItemReleaseFixed(root);
    EXPECT_TRUE(ZR_IsItemValue(root));
}

// "hello" is held twice, so resizing cannot touch the shared bytes. A new unique item is made at
// base + 2, zero-padded to 8 bytes, and the shared item drops back to refCount 1. The second add
// raises it to 2 again, and resizing to 2 copies once more.
void ResizeSharedUniqueAndShrink(uint32_t base) {
    zrvalue shared = AddText("hello");
    AddText("hello");
    zrvalue longer = ZR_ItemResize(shared, 8);
    EXPECT_EQ(longer, ZR_MakeHandle(base + 2));
    EXPECT_EQ(Bytes(longer), std::string("hello\0\0\0", 8));
    EXPECT_EQ(ItemRecord(longer).flags & ZR_ITEM_UNIQUE, ZR_ITEM_UNIQUE);
    EXPECT_EQ(ItemRecord(longer).refCount, 1u);
    EXPECT_EQ(ItemRecord(shared).refCount, 1u);
    EXPECT_EQ(Bytes(shared), "hello");

    zrvalue shorter = ZR_ItemResize(AddText("hello"), 2); // held twice again
    EXPECT_EQ(Bytes(shorter), "he");
    EXPECT_EQ(ItemRecord(shared).refCount, 1u);

    // A unique item changes in place; shrinking leaves four zero bytes.
    EXPECT_EQ(ZR_ItemResize(longer, 3), longer);
    EXPECT_EQ(Bytes(longer), "hel");
    EXPECT_EQ(memcmp(ItemRecord(longer).data + 3, "\0\0\0\0", 4), 0);
    EXPECT_EQ(ZR_ItemResize(longer, 6), longer);
    EXPECT_EQ(Bytes(longer), std::string("hel\0\0\0", 6));
    // Not an item: comes back unchanged.
    EXPECT_EQ(ZR_ItemResize(5, 10), 5u);
    EXPECT_EQ(ZR_ItemResize(ZR_MakeHandle(base + 50), 10), ZR_MakeHandle(base + 50));
}

// "grow" is held once, so resizing keeps the handle but removes the record from the index:
// bucketPos and hash become 0 and UNIQUE is set. Neither the old nor the new content finds it, and
// a new add of "grow" makes a separate item.
void ResizeInPlaceLeavesTheIndex(uint32_t) {
    zrvalue sole = AddText("grow");
    zrvalue same = ZR_ItemResize(sole, 6);
    EXPECT_EQ(same, sole);
    EXPECT_EQ(Bytes(sole), std::string("grow\0\0", 6));
    EXPECT_EQ(ItemRecord(sole).bucketPos, 0u);
    EXPECT_EQ(ItemRecord(sole).hash, 0);
    EXPECT_EQ(ItemRecord(sole).flags & ZR_ITEM_UNIQUE, ZR_ITEM_UNIQUE);
    // Found by neither its old nor its new content.
    zritem key;
    EXPECT_LT(ZR_ItemFind("grow", 4, ZR_TYPE_STRING, &key), 0);
    EXPECT_LT(ZR_ItemFind("grow\0\0", 6, ZR_TYPE_STRING, &key), 0);
    zrvalue fresh = AddText("grow");
    EXPECT_NE(fresh, sole);
}

// A root item of 9 bytes resized to 4 yields a new item. The root's data pointer, its length and
// the static array are all untouched.
void ResizeOfFixedAndRootCopies(uint32_t) {
    static const char kRoot[] = "rootbytes";
    zrvalue root = ZR_ItemAddRoot(kRoot, 9, ZR_TYPE_STRING, 0);
    zrvalue copy = ZR_ItemResize(root, 4);
    EXPECT_NE(copy, root);
    EXPECT_EQ(Bytes(copy), "root");
    EXPECT_EQ(ItemRecord(root).data, kRoot);
    EXPECT_EQ(ItemRecord(root).length, 9u);
    EXPECT_STREQ(kRoot, "rootbytes");

    // A fixed item resized to 7 also yields a new copy. The fixed item stays live with staticCount
    // 1.
    zrvalue fixed = ZR_ItemAddFixed("fixed", 5, ZR_TYPE_STRING, 0);
    zrvalue grown = ZR_ItemResize(fixed, 7);
    EXPECT_NE(grown, fixed);
    EXPECT_EQ(Bytes(grown), std::string("fixed\0\0", 7));
    EXPECT_TRUE(ZR_IsItemValue(fixed));
    EXPECT_EQ(ItemRecord(fixed).staticCount, 1u);
}

// The unique "same" at base + 1 is skipped by lookup, so interning "same" makes base + 2, and
// FindRef returns that interned one. AddUniq with null data and length 3 gives three zero bytes.
void UniqueItemsAreNotFound(uint32_t base) {
    zrvalue unique = ZR_ItemAddUniq("same", 4, ZR_TYPE_STRING, 0);
    EXPECT_EQ(unique, ZR_MakeHandle(base + 1));
    zrvalue interned = AddText("same");
    EXPECT_EQ(interned, ZR_MakeHandle(base + 2));
    EXPECT_EQ(ZR_ItemFindRef("same", 4, ZR_TYPE_STRING), interned);
    zrvalue zeros = ZR_ItemAddUniq(nullptr, 3, ZR_TYPE_MEMDATA, 0);
    EXPECT_EQ(Bytes(zeros), std::string(3, '\0'));
}

// Up to five eighths of the 4,096 slots fill; the entry after that finds
// the index rebuilt at twice the size, every item still found and each
// record told its new slot.
void IndexGrowsPastFiveEighths(uint32_t) {
    // With 4,096 minimum slots, the limit is 2560 entries. The loop counts indexCount, which
    // already includes the fresh store's own entries, so it needs fewer than 2560 keys. At exactly
    // 2560 the slots stay at 4,096, and entry 2561 doubles them to 8,192.
    const uint32_t limit = ZR_INDEX_MIN_SLOTS * 5 / 8;
    std::vector<std::string> keys;
    while (ZR_Items.indexCount < limit) {
        keys.push_back("k" + std::to_string(keys.size()));
        ZR_ItemAdd(keys.back().data(), int64_t(keys.back().size()), ZR_TYPE_STRING, 0);
    }
    EXPECT_EQ(ZR_Items.indexSlots, ZR_INDEX_MIN_SLOTS);
    keys.push_back("one more");
    ZR_ItemAdd(keys.back().data(), int64_t(keys.back().size()), ZR_TYPE_STRING, 0);
    EXPECT_EQ(ZR_Items.indexCount, limit + 1);
    EXPECT_EQ(ZR_Items.indexSlots, 2 * ZR_INDEX_MIN_SLOTS);
    zritem key;
    for (const std::string &text : keys) {
        int64_t n = ZR_ItemFind(text.data(), int64_t(text.size()), ZR_TYPE_STRING, &key);
        ASSERT_GT(n, 0) << text;
        // Every index entry must point back at its record, so no record is left with the slot
        // number it had before the rebuild.
        ASSERT_EQ(uint32_t(ZR_Items.index[ZR_Items.table[n].bucketPos - 1]), uint32_t(n)) << text;
    }
}

// An item that goes leaves a marker in its slot, which searches pass over
// and the next insert on that path takes: no other entry moves.
void RemovedSlotIsReused(uint32_t base) {
    // first and second take base + 1 and base + 2. Releasing first leaves ZR_INDEX_REMOVED in its
    // slot and counts it in indexRemoved.
    zrvalue first = ZR_ItemAdd("first", 5, ZR_TYPE_STRING, 0);
    zrvalue second = ZR_ItemAdd("second", 6, ZR_TYPE_STRING, 0);
    uint32_t slot = ItemRecord(first).bucketPos;
    uint32_t secondSlot = ItemRecord(second).bucketPos;
    ZR_ItemRelease(first);
    EXPECT_EQ(ZR_Items.index[slot - 1], uint64_t(ZR_INDEX_REMOVED));
    EXPECT_EQ(ZR_Items.indexRemoved, 1u);
    zritem key;
    EXPECT_LT(ZR_ItemFind("first", 5, ZR_TYPE_STRING, &key), 0);
    // second is still found whatever the marker lies on its path, and it keeps number base + 2.
    EXPECT_EQ(ZR_ItemFind("second", 6, ZR_TYPE_STRING, &key), int64_t(base + 2));
    zrvalue again = ZR_ItemAdd("first", 5, ZR_TYPE_STRING, 0);
    // base + 1 is free below the live top base + 2, so it sits on the free list and is reused
    // rather than trimmed. The insert takes the marked slot, and indexRemoved returns to 0.
    EXPECT_EQ(again, ZR_MakeHandle(base + 1));
    EXPECT_EQ(ItemRecord(again).bucketPos, slot);
    EXPECT_EQ(ItemRecord(second).bucketPos, secondSlot);
    EXPECT_EQ(ZR_Items.indexRemoved, 0u);
}

// Empty unique items are added until the high-water mark is 1791, and the capacity stays 2048
// because 1791 + 256 = 2047. Item 1792 needs more than 2048, so the capacity becomes 3072 and the
// record block doubles to 4,096.
void TableGrowsAt1792(uint32_t base) {
    while (ZR_Items.highWater < 1791)
        ZR_ItemAddUniq(nullptr, 0, ZR_TYPE_MEMDATA, 0);
    EXPECT_EQ(ZR_Items.itemCapacity, 2048u);
    ZR_ItemAddUniq(nullptr, 0, ZR_TYPE_MEMDATA, 0);
    EXPECT_EQ(ZR_Items.highWater, 1792u);
    EXPECT_EQ(ZR_Items.itemCapacity, 3072u);
    // The block doubles, and the next steps of the capacity fit in it.
    EXPECT_EQ(ZR_Items.tableRecords, 4096u);
    zritem *table = ZR_Items.table;
    // At 2816, 2816 + 256 = 3072 pushes the capacity to 4096. That still fits the 4,096-record
    // block, so the table pointer does not move.
    while (ZR_Items.highWater < 2816)
        ZR_ItemAddUniq(nullptr, 0, ZR_TYPE_MEMDATA, 0);
    EXPECT_EQ(ZR_Items.itemCapacity, 4096u);
    EXPECT_EQ(ZR_Items.tableRecords, 4096u);
    EXPECT_EQ(ZR_Items.table, table);
    // Released again, the capacity steps down at the next resize; the block
    // keeps its size until the capacity wants an eighth of it or less.
    while (ZR_Items.highWater > base)
        ZR_ItemRelease(ZR_MakeHandle(ZR_Items.highWater));
    // Only this next add triggers the resize that lowers the capacity; the releases alone do not.
    ZR_ItemAddUniq(nullptr, 0, ZR_TYPE_MEMDATA, 0);
    EXPECT_EQ(ZR_Items.itemCapacity, 3072u);
    EXPECT_EQ(ZR_Items.tableRecords, 4096u);
}

// AddFixed gives refCount 0, bits FIXED and a fixed count of 1. OR-ing 0xC000 sets the two bits
// above the 14-bit count, and the release to 0 frees the item regardless of them.
void FixedCountsWrapInFourteenBits(uint32_t) {
    zrvalue item = ZR_ItemAddFixed("static", 6, ZR_TYPE_STRING, 0);
    EXPECT_EQ(ItemRecord(item).refCount, 0u);
    EXPECT_EQ(ItemRecord(item).bits, ZR_ITEM_FIXED);
    ItemRecord(item).staticCount |= 0xC000;
    ZR_ItemReleaseFixed(item); // 1 -> 0: freed, refCount is 0
    EXPECT_FALSE(ZR_IsItemValue(item));

    // The plain add makes the item again. Setting 0x8000 gives a count of 0 with the top bit set,
    // so the release wraps only the low 14 bits to 0x3FFF, leaving 0xBFFF.
    item = ZR_ItemAdd("static", 6, ZR_TYPE_STRING, 0);
    ItemRecord(item).staticCount = 0x8000;
    ZR_ItemReleaseFixed(item); // 0 wraps to 0x3FFF, the top bits stay
    EXPECT_EQ(ItemRecord(item).staticCount, 0xBFFF);
    ZR_ItemAddFixed("static", 6, ZR_TYPE_STRING, 0); // 0x3FFF + 1 wraps to 0
    EXPECT_EQ(ItemRecord(item).staticCount, 0x8000);
    // The fixed count has wrapped back to 0, so the last plain reference frees the item.
    ZR_ItemRelease(item);
    EXPECT_FALSE(ZR_IsItemValue(item));
}

// 0x2A shifted to 56 fills bits 56 to 61 under the 0x40 tag. The value still counts as the item,
// and AddRef returns it unchanged while raising the count to 2.
void LiveValuesOnly(uint32_t base) {
    zrvalue item = AddText("live");
    // The six kind bits under the tag are not looked at.
    zrvalue kinded = item | (zrvalue(0x2A) << 56);
    EXPECT_TRUE(ZR_IsItemValue(kinded));
    EXPECT_EQ(ZR_ItemAddRef(kinded), kinded);
    EXPECT_EQ(ItemRecord(item).refCount, 2u);
    ZR_ItemRelease(kinded);
    EXPECT_EQ(ItemRecord(item).refCount, 1u);
    // The list holds zero, small 5, the null handle, the live item without its tag, the unused
    // base + 2 and a packed double. For each, AddRef returns the value as it is and neither
    // release changes the live item's count of 1.
    const zrvalue notItems[] = {0,
                                5,
                                ZR_NULL_HANDLE,
                                ZR_MakeHandle(base + 1) & 0x3FFFFFFFFFFFFFFFull,
                                ZR_MakeHandle(base + 2),
                                ZR_NumPack64(1.5)};
    for (zrvalue value : notItems) {
        EXPECT_FALSE(ZR_IsItemValue(value)) << std::hex << value;
        EXPECT_EQ(ZR_ItemAddRef(value), value);
        ZR_ItemRelease(value);
        ZR_ItemReleaseFixed(value);
    }
    EXPECT_EQ(ItemRecord(item).refCount, 1u);
    ZR_ItemRelease(item);
    EXPECT_FALSE(ZR_IsItemValue(item));
    // A freed record is no item either.
    AddText("keep");
    zrvalue gone = AddText("gone");
    AddText("top");
    ZR_ItemRelease(gone);
    EXPECT_FALSE(ZR_IsItemValue(gone));
}

// Each case re-initialises over the previous store before it runs, so numbers start again from the
// fresh high-water mark and no case sees another's items.
TEST_F(ItemStoreTest, EdgeCases) {
    const StoreCase cases[] = {
        {"abc twice, as LABEL, with its zero byte", InternTwiceAndByKey},
        {"length 0, negative length, NULL data", EmptyNegativeAndNullData},
        {"last reference released, top freed and trimmed", LastReferenceAndTrim},
        {"x, y; release x; z; release z, y", ReuseAndTrimXYZ},
        {"free of a root item, of 0, above the top", FreeOfRootZeroAndAboveTop},
        {"root over a live non-root item", RootTakesOverAnItem},
        {"resize shared, unique, shrinking", ResizeSharedUniqueAndShrink},
        {"resize in place leaves the index", ResizeInPlaceLeavesTheIndex},
        {"resize of fixed and root items copies", ResizeOfFixedAndRootCopies},
        {"unique items are never found", UniqueItemsAreNotFound},
        {"the index grows past five eighths", IndexGrowsPastFiveEighths},
        {"a removed entry's slot is taken again", RemovedSlotIsReused},
        {"the table grows at 1792", TableGrowsAt1792},
        {"fixed counts wrap in 14 bits", FixedCountsWrapInFourteenBits},
        {"only live items are counted", LiveValuesOnly},
    };
    for (const StoreCase &c : cases) {
        SCOPED_TRACE(c.name);
        ZR_ItemsInit(0);
        c.run(ZR_Items.highWater);
    }
}

TEST_F(ItemStoreTest, SearchResults) {
    // Found: the number; not found: minus the 1-based slot the key would
    // take, a free one.
    zritem found;
    // A hit returns the number and fills found, including its hash. "xor" as LABEL misses, and the
    // negated result names a 1-based slot whose index entry is 0, an empty slot.
    EXPECT_EQ(ZR_ItemFind("xor", 3, ZR_TYPE_STRING, &found), 1490);
    EXPECT_EQ(found.hash, ZR_ItemHash("xor", 3));
    int64_t missing = ZR_ItemFind("xor", 3, ZR_TYPE_LABEL, &found);
    ASSERT_LT(missing, 0);
    ASSERT_LE(-missing, int64_t(ZR_Items.indexSlots));
    EXPECT_EQ(ZR_Items.index[-missing - 1], 0u);
    // With no store, the index search returns 0; the store is rebuilt afterwards.
    ZR_ItemsFree();
    EXPECT_EQ(ZR_ItemIndexFind(&found), 0);
    ZR_ItemsInit(0);
}

// ItemAddText takes only the first 3 bytes, so the CString "abc" finds the same item, and null
// yields the null handle.
TEST_F(ItemStoreTest, Wrappers) {
    zrvalue text = ZR_ItemAddText("abcdef", 3, 0);
    EXPECT_EQ(Bytes(text), "abc");
    EXPECT_EQ(ZR_GetItemType(text), uint32_t(ZR_TYPE_STRING));
    EXPECT_EQ(ZR_ItemAddCString("abc", 0), text);
    EXPECT_EQ(ZR_ItemAddCString(nullptr, 0), ZR_NULL_HANDLE);
    EXPECT_EQ(ItemRecord(text).refCount, 2u);

    // The most negative 64-bit integer is written out as its full decimal text, and 42 interns as
    // the same item as the text "42".
    zrvalue number = ZR_ItemAddInt(-9223372036854775807ll - 1);
    EXPECT_EQ(Bytes(number), "-9223372036854775808");
    EXPECT_EQ(ZR_ItemAddInt(42), AddText("42"));

    static const char kRoot[] = "rootname";
    // The root name keeps the caller's pointer as its data.
    zrvalue root = ZR_ItemAddRootName(kRoot, 0);
    EXPECT_EQ(ItemRecord(root).data, kRoot);
    EXPECT_EQ(ItemRecord(root).bits, ZR_ITEM_ROOT);
    EXPECT_EQ(ZR_ItemAddRootName(nullptr, 0), ZR_NULL_HANDLE);

    // The code word keeps the reference.
    zrcodeword code = ZR_TextCode("word", 4, ZR_TYPE_LABEL, 0);
    EXPECT_EQ(ZR_GetItemType(ZR_RefCodeToValue(code)), uint32_t(ZR_TYPE_LABEL));
    EXPECT_EQ(ItemRecord(ZR_RefCodeToValue(code)).refCount, 1u);
    EXPECT_EQ(ZR_StringTextCode("abcdef", 3, 0), ZR_ValueCode(text));
    EXPECT_EQ(ZR_StringCode("abc", 0), ZR_ValueCode(text));
    EXPECT_EQ(ZR_StringCode(nullptr, 0), ZR_NULL_CODE);
    EXPECT_EQ(ItemRecord(text).refCount, 4u);

    // FindRef: +1 when found, else the integer zero (not the null handle).
    EXPECT_EQ(ZR_ItemFindRef("abc", 3, ZR_TYPE_STRING), text);
    EXPECT_EQ(ItemRecord(text).refCount, 5u);
    EXPECT_EQ(ZR_ItemFindRef("abc", 3, ZR_TYPE_LABEL), 0u);
    EXPECT_EQ(ZR_ItemFindRef(nullptr, 3, ZR_TYPE_STRING), 0u);
}

TEST_F(ItemStoreTest, NativeNames) {
    // The flag is set on a STRING "native" and on a LABEL "labelled". Only the STRING lookup
    // answers, the match is case-sensitive, and null is false.
    zrvalue name = AddText("native");
    zrvalue label = ZR_ItemAdd("labelled", 8, ZR_TYPE_LABEL, 0);
    EXPECT_FALSE(ZR_IsNativeName("native"));
    ItemRecord(name).flags |= ZR_ITEM_NATIVE_NAME;
    ItemRecord(label).flags |= ZR_ITEM_NATIVE_NAME;
    EXPECT_TRUE(ZR_IsNativeName("native"));
    EXPECT_FALSE(ZR_IsNativeName("Native"));
    EXPECT_FALSE(ZR_IsNativeName("labelled"));
    EXPECT_FALSE(ZR_IsNativeName(nullptr));
}

// Lock 0 is taken by each locking function under one site record of its
// own, and released as often as taken.
TEST_F(ItemStoreTest, LockZeroIsBalanced) {
    // These calls cover plain, unique and fixed adds and a fixed release. Afterwards lock 0 has
    // depth 0. Sites are chosen by name prefix, with 15 and 22 being the prefix lengths, and each
    // chosen site must hold nothing and have used lock 0.
    AddText("locked");
    ZR_ItemAddUniq("u", 1, ZR_TYPE_STRING, 0);
    zrvalue f = ZR_ItemAddFixed("f", 1, ZR_TYPE_STRING, 0);
    ZR_ItemReleaseFixed(f);
    EXPECT_EQ(ZR_LockSlots[0].depth, 0);
    uint32_t sites = ZR_LockSiteCount.load();
    uint32_t storeSites = 0;
    for (uint32_t i = 0; i < sites; i++) {
        const zrlocksite &site = ZR_LockSites[i];
        if (strncmp(site.name, "runtime/ZR_Item", 15) != 0 &&
            strncmp(site.name, "runtime/ZR_GetNextFree", 22) != 0)
            continue;
        storeSites++;
        EXPECT_EQ(site.holdCount, 0u) << site.name;
        EXPECT_EQ(site.lockFlag[0], 1) << site.name;
    }
    EXPECT_GT(storeSites, 0u);
}

// ---------------------------------------------------------------------------
// The release of each type
// ---------------------------------------------------------------------------

TEST(ItemTypeRelease, TypesThatOwnMoreThanTheirBytes) {
    // The 21 listed types have a release, and every type from 0 to 63 is checked, so any other
    // type must report none.
    const uint32_t withRelease[] = {3,  4,  6,  7,  8,  9,  12, 13, 14, 16, 18,
                                    21, 22, 23, 26, 27, 28, 29, 34, 36, 40};
    for (uint32_t type = 0; type < 64; type++) {
        bool expected = false;
        for (uint32_t t : withRelease)
            expected |= t == type;
        EXPECT_EQ(ZR_ItemTypeHasRelease(type), expected) << type;
    }
}

// A unique item of the type with data words 0..5 (word 2 and 4 given).
zrvalue MakeRecordItem(uint32_t type, uint64_t word2 = 0, uint64_t word4 = 0,
                       uint64_t length = 48) {
    // The filler words make words 2 and 4 stand out. A length below 48 copies only the leading
    // words, so 16 bytes holds just words 0 and 1.
    uint64_t words[6] = {0x1111, 0x2222, word2, 0x3333, word4, 0x4444};
    return ZR_ItemAddUniq(words, int64_t(length), type, 0);
}

TEST_F(ItemStoreTest, ReleaseHooksGetTheirArguments) {
    struct Row {
        uint32_t type;
        const char *hook;
        bool givenData; // the hook gets the item's data, else its handle
    } rows[] = {
        {ZR_TYPE_INSTANCE, "StubFreeInstance", false},
        {ZR_TYPE_IMAGE, "StubFreeImage", false},
        {ZR_TYPE_FONT, "StubFreeFont", false},
        {ZR_TYPE_LAYER, "StubFreeLayer", false},
        {ZR_TYPE_WHEN, "StubFreeWhen", true},
        {ZR_TYPE_HOTSPOT, "StubFreeHotspot", false},
        {ZR_TYPE_INPUT, "StubFreeInput", false},
        {ZR_TYPE_IMAGEFADE, "StubFreeImageFade", false},
        {ZR_TYPE_SOUND, "StubFreeSound", false},
        {ZR_TYPE_DATABASE, "StubFreeDatabase", false},
        {ZR_TYPE_SCROLLBOX, "StubFreeScrollbox", false},
        {ZR_TYPE_WEB, "StubFreeWeb", false},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.hook);
        RecordingHooksReset();
        // Each release must call exactly one hook. WHEN gets the data address, and every other
        // type gets the item's handle.
        zrvalue item = MakeRecordItem(row.type);
        uint64_t data = uint64_t(uintptr_t(ZR_ItemData(item)));
        ZR_ItemRelease(item);
        EXPECT_FALSE(ZR_IsItemValue(item));
        std::vector<RecordedCall> calls = RecordedCalls();
        ASSERT_EQ(calls.size(), 1u);
        EXPECT_EQ(calls[0].hook, row.hook);
        EXPECT_EQ(calls[0].argument, row.givenData ? data : item);
    }

    RecordingHooksReset();
    zrvalue program = MakeRecordItem(ZR_TYPE_PROGRAM);
    uint64_t data = uint64_t(uintptr_t(ZR_ItemData(program)));
    // PROGRAM, freed outright, calls two hooks: FreeProgram with the data address, then
    // OwnerDetach with the address of word 1, which is data + 8.
    ZR_ItemFree(program);
    std::vector<RecordedCall> calls = RecordedCalls();
    ASSERT_EQ(calls.size(), 2u);
    EXPECT_EQ(calls[0].hook, "StubFreeProgram");
    EXPECT_EQ(calls[0].argument, data);
    EXPECT_EQ(calls[1].hook, "StubOwnerDetach");
    EXPECT_EQ(calls[1].argument, data + 8);

    // Plain types call nothing.
    RecordingHooksReset();
    // The plain types match none in the release list. Each is released with no hook call, and all
    // are freed, so the high-water mark ends at base.
    for (uint32_t type :
         {1u, 2u, 5u, 10u, 11u, 15u, 17u, 19u, 20u, 24u, 25u, 30u, 35u, 37u, 38u, 39u})
        ZR_ItemRelease(MakeRecordItem(type));
    EXPECT_TRUE(RecordedCalls().empty());
    EXPECT_EQ(ZR_Items.highWater, base);
}

TEST_F(ItemStoreTest, BuffersFreeTheirDataItemOutright) {
    for (uint32_t type : {uint32_t(ZR_TYPE_MEMBUF), uint32_t(ZR_TYPE_WINFONT)}) {
        SCOPED_TRACE(type);
        // The data item is held three times, yet releasing the MEMBUF or WINFONT record that names
        // it in word 2 frees it regardless of its count. Word 4 holds 0x77.
        zrvalue data = AddText("buffer bytes");
        ZR_ItemAddRef(data);
        ZR_ItemAddRef(data);
        zrvalue buffer = MakeRecordItem(type, data, 0x77);
        ZR_ItemRelease(buffer);
        EXPECT_FALSE(ZR_IsItemValue(buffer));
        EXPECT_FALSE(ZR_IsItemValue(data));
        EXPECT_EQ(ZR_Items.highWater, base);
    }
    // A record too short to hold word 2 frees nothing else.
    zrvalue other = AddText("other");
    // A 16-byte record has no word 2, so "other" survives.
    zrvalue stub = MakeRecordItem(ZR_TYPE_MEMBUF, other, 0, 16);
    ZR_ItemRelease(stub);
    EXPECT_TRUE(ZR_IsItemValue(other));

    // Two buffers naming each other: the cycle stops at the item being freed.
    zrvalue a = MakeRecordItem(ZR_TYPE_MEMBUF);
    zrvalue b = MakeRecordItem(ZR_TYPE_MEMBUF, a);
    memcpy(ZR_ItemData(a) + 16, &b, 8);
    ZR_ItemRelease(a);
    EXPECT_FALSE(ZR_IsItemValue(a));
    EXPECT_FALSE(ZR_IsItemValue(b));
}

// A QM item holds a text in word 0 and an OS handle in word 1: its release
// closes the handle once and gives the text back. The file is the scratch
// folder's qm.bin: C:\qm.bin where the layer maps drives, its host path over
// the real drives.
TEST_F(ItemStoreTest, QmReleaseClosesWordOneAndReleasesWordZero) {
    // A creation error is swallowed by the error_code, since the folder may already exist. Without
    // real drives, C: is mapped to the scratch folder and the path is redirected to it.
    std::error_code error;
    std::filesystem::create_directory(ZR_TEST_SCRATCH, error);
    std::string path = std::string(ZR_TEST_SCRATCH) + "\\qm.bin";
    if (!ZR_TEST_REAL_DRIVES) {
        MapTestDriveC(ZR_TEST_SCRATCH);
        path = "C:\\qm.bin";
    }
    // The file is opened for writing with no sharing and is always created, so a handle is
    // available to close.
    HANDLE h = CreateFileA(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                           FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(h, INVALID_HANDLE_VALUE);
    zrvalue text = AddText("qm text");
    ZR_ItemAddRef(text); // the QM item's reference
    // Word 0 is the text handle and word 1 is the OS handle as an integer.
    uint64_t words[2] = {text, uint64_t(uintptr_t(h))};
    // The file layer's close calls, as a program that makes QM items itself
    // registers them.
    ZR_FilesInit();
    // The QM item is a 16-byte unique copy of the two words.
    zrvalue qm = ZR_ItemAddUniq(words, sizeof words, ZR_TYPE_QM, 0);

    ZR_ItemRelease(qm);
    EXPECT_FALSE(ZR_IsItemValue(qm));
    // The release gave back the QM's reference on the text and closed the handle, so a second
    // CloseHandle fails with ERROR_INVALID_HANDLE.
    EXPECT_EQ(ItemRecord(text).refCount, 1u);
    EXPECT_FALSE(CloseHandle(h));
    EXPECT_EQ(GetLastError(), DWORD(ERROR_INVALID_HANDLE));
    ZR_ItemRelease(text);
    EXPECT_FALSE(ZR_IsItemValue(text));
    if (!ZR_TEST_REAL_DRIVES)
        UnmapTestDriveC();
}

// What the release of FILE and QM items hands to the close calls
// registered with the store.
std::vector<uintptr_t> closedRecords;
// These globals collect the arguments from the close callbacks; the test clears them first.
std::vector<zrvalue> closedValues;

// Records the FILE's data address and reports success.
bool RecordRecordClose(zrfile *record) {
    closedRecords.push_back(uintptr_t(record));
    return true;
}

// Records QM word 1 and reports success.
bool RecordValueClose(zrvalue value) {
    closedValues.push_back(value);
    return true;
}

// Releases a FILE and a QM item (word 1 = handleWord); returns the FILE's
// data address.
uintptr_t ReleaseFileAndQm(uint64_t handleWord) {
    // Word 1 carries the caller's marker value in place of a real handle. The FILE is a 48-byte
    // record, and its data address is sampled before release for comparison.
    zrvalue text = AddText("qm text");
    ZR_ItemAddRef(text); // the QM item's reference
    uint64_t words[2] = {text, handleWord};
    zrvalue qm = ZR_ItemAddUniq(words, sizeof words, ZR_TYPE_QM, 0);
    zrvalue file = MakeRecordItem(ZR_TYPE_FILE);
    uintptr_t data = uintptr_t(ZR_ItemData(file));
    ZR_ItemRelease(file);
    ZR_ItemRelease(qm);
    EXPECT_FALSE(ZR_IsItemValue(file));
    EXPECT_FALSE(ZR_IsItemValue(qm));
    // The QM release returns its text reference whether or not a close call is registered.
    EXPECT_EQ(ItemRecord(text).refCount, 1u);
    ZR_ItemRelease(text);
    return data;
}

// The store closes FILE and QM items through the calls registered with it:
// none before a registration or after a null one.
TEST_F(ItemStoreTest, FileAndQmReleasesCloseThroughTheRegisteredCalls) {
    // With a null registration, neither callback receives anything.
    closedRecords.clear();
    closedValues.clear();
    ZR_ItemsSetFileClose(nullptr, nullptr);
    ReleaseFileAndQm(0x5151);
    EXPECT_TRUE(closedRecords.empty());
    EXPECT_TRUE(closedValues.empty());

    // Once registered, the record close gets the FILE's data address and the value close gets QM
    // word 1, 0x5252.
    ZR_ItemsSetFileClose(RecordRecordClose, RecordValueClose);
    uintptr_t data = ReleaseFileAndQm(0x5252);
    EXPECT_EQ(closedRecords, std::vector<uintptr_t>{data});
    EXPECT_EQ(closedValues, std::vector<zrvalue>{0x5252});

    // After a null registration again, the 0x5353 release adds nothing, so each list still holds
    // one entry.
    ZR_ItemsSetFileClose(nullptr, nullptr);
    ReleaseFileAndQm(0x5353);
    EXPECT_EQ(closedRecords.size(), 1u);
    EXPECT_EQ(closedValues.size(), 1u);
}

// DLL and DLLFUNC records whose key word lies beyond their data and whose
// lists are empty: the release touches no table and frees the record.
TEST_F(ItemStoreTest, DllAndDllFuncReleasesWithoutKeysFreeTheRecord) {
    // The 48-byte records are freed. DLLFUNC calls OwnerDetach once, while DLL calls it not at
    // all.
    struct Row {
        uint32_t type;
        size_t detachCalls;
    } rows[] = {{ZR_TYPE_DLL, 0}, {ZR_TYPE_DLLFUNC, 1}};
    for (const Row &row : rows) {
        RecordingHooksReset();
        zrvalue item = MakeRecordItem(row.type);
        ZR_ItemRelease(item);
        EXPECT_FALSE(ZR_IsItemValue(item));
        EXPECT_EQ(RecordedCount("StubOwnerDetach"), row.detachCalls);
    }
}

} // namespace
