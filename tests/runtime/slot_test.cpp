// Value slots and the item accessors: who holds which reference, and what
// values that are not live items read as.
#include <gtest/gtest.h>

#include <climits>
#include <cstring>
#include <string>

#include "runtime/zrstore_internal.h"
#include "store_fixture.h"

namespace {

zrvalue Text(const char *text) {
    // Each call gives the caller one reference to a STRING item.
    return ZR_ItemAddCString(text, 0);
}

int32_t Count(zrvalue handle) {
    // Reads the item's reference count straight from its store record.
    return int32_t(ItemRecord(handle).refCount);
}

TEST_F(ItemStoreTest, SlotAssignTakesTheCallersReference) {
    zrvalue slot = ZR_NULL_HANDLE;
    zrvalue a = Text("a");
    // The slot takes over the caller's reference, so the count stays 1, and the slot pointer comes
    // back.
    EXPECT_EQ(ZR_SlotAssign(&slot, a), &slot);
    EXPECT_EQ(slot, a);
    EXPECT_EQ(Count(a), 1);
    zrvalue b = Text("b");
    ZR_SlotAssign(&slot, b);
    // Replacing a drops the slot's only reference to it, which frees it.
    EXPECT_FALSE(ZR_IsItemValue(a));
    EXPECT_EQ(Count(b), 1);
    ZR_SlotAssign(&slot, ZR_MakeInt(7));
    EXPECT_FALSE(ZR_IsItemValue(b));
    EXPECT_EQ(slot, 7u);
    // A null slot is answered with null.
    EXPECT_EQ(ZR_SlotAssign(nullptr, ZR_MakeInt(1)), nullptr);
}

TEST_F(ItemStoreTest, SlotStoreRefAddsItsOwnReference) {
    zrvalue a = Text("a");
    zrvalue slot = ZR_NULL_HANDLE;
    ZR_SlotStoreRef(&slot, a);
    // One reference is the test's, from Text, and the other is the slot's own.
    EXPECT_EQ(Count(a), 2);
    // The value the slot holds already: no count changes.
    EXPECT_EQ(ZR_SlotStoreRef(&slot, a), &slot);
    EXPECT_EQ(Count(a), 2);
    zrvalue b = Text("b");
    ZR_SlotStoreRef(&slot, b);
    // The old value loses the slot's reference and the new one gains it.
    EXPECT_EQ(Count(a), 1);
    EXPECT_EQ(Count(b), 2);
    ZR_SlotStoreRef(&slot, ZR_NumPack64(2.5));
    // A non-item value holds no reference, so b drops back to the test's one.
    EXPECT_EQ(Count(b), 1);
    EXPECT_EQ(slot, ZR_NumPack64(2.5));
    EXPECT_EQ(ZR_SlotStoreRef(nullptr, a), nullptr);
    // A null slot adds no reference.
    EXPECT_EQ(Count(a), 1);
}

// Set by the test and read by WatchSlot, since the callback takes no context.
zrvalue *g_watchedSlot;
zrvalue g_seenInSlot;

void WatchSlot(const RecordedCall &) {
    // Runs inside the item's release, so it sees what the slot holds at that moment.
    g_seenInSlot = *g_watchedSlot;
}

// The slot is emptied before the release runs, so a release that comes back
// to it finds nothing.
TEST_F(ItemStoreTest, SlotReleaseAndFreeEmptyTheSlotFirst) {
    // An INSTANCE item, whose release is expected to reach the recording release hooks and so
    // WatchSlot.
    zrvalue slot = ZR_ItemAddUniq(nullptr, 8, ZR_TYPE_INSTANCE, 0);
    zrvalue held = slot;
    g_watchedSlot = &slot;
    // Seeded with 0, which is not the null handle, so the check below also fails if no release
    // hook ran.
    g_seenInSlot = 0;
    RecordingHooksSetCallback(WatchSlot);
    ZR_SlotRelease(&slot);
    EXPECT_EQ(slot, ZR_NULL_HANDLE);
    EXPECT_EQ(g_seenInSlot, ZR_NULL_HANDLE);
    EXPECT_FALSE(ZR_IsItemValue(held));

    slot = ZR_ItemAddUniq(nullptr, 8, ZR_TYPE_INSTANCE, 0);
    held = slot;
    ZR_ItemAddRef(held);
    ZR_ItemAddRef(held);
    g_seenInSlot = 0;
    // Freeing through the slot ends the item even though it holds three references.
    ZR_SlotFree(&slot);
    EXPECT_EQ(slot, ZR_NULL_HANDLE);
    EXPECT_EQ(g_seenInSlot, ZR_NULL_HANDLE);
    EXPECT_FALSE(ZR_IsItemValue(held)); // outright, whatever its count
    // The callback is process-wide and g_watchedSlot points at this test's local, so the callback
    // is removed before the test ends.
    RecordingHooksSetCallback(nullptr);

    // Null slots are accepted and do nothing.
    ZR_SlotRelease(nullptr);
    ZR_SlotFree(nullptr);
}

TEST_F(ItemStoreTest, SlotFreeOfANonHandleFreesNothing) {
    zrvalue item = Text("kept");
    // A float whose bits 55..32 read as the item's number.
    zrvalue slot = 0x8000000000000000ull | (item & 0x00FFFFFF00000000ull);
    ZR_SlotFree(&slot);
    // The slot is still emptied, though nothing is released.
    EXPECT_EQ(slot, ZR_NULL_HANDLE);
    EXPECT_TRUE(ZR_IsItemValue(item));
    slot = item & 0x3FFFFFFFFFFFFFFFull; // the same bits as an integer
    ZR_SlotFree(&slot);
    // The item is still live after both, so neither word was taken as its handle.
    EXPECT_TRUE(ZR_IsItemValue(item));
}

TEST_F(ItemStoreTest, SlotValueReleaseAndRef) {
    zrvalue a = Text("a");
    ZR_ItemAddRef(a);
    zrvalue slot = a;
    // Drops the slot's reference but leaves the word in place: the count goes from 2 to 1.
    ZR_SlotValueRelease(&slot);
    EXPECT_EQ(slot, a);
    EXPECT_EQ(Count(a), 1);
    // Adds a reference and returns the value.
    EXPECT_EQ(ZR_SlotValueRef(&slot), a);
    EXPECT_EQ(Count(a), 2);
    zrvalue number = ZR_MakeInt(12);
    // Non-items and null slots give the null handle.
    EXPECT_EQ(ZR_SlotValueRef(&number), ZR_NULL_HANDLE);
    EXPECT_EQ(ZR_SlotValueRef(nullptr), ZR_NULL_HANDLE);
    ZR_SlotValueRelease(nullptr);
    ZR_ItemRelease(a);
}

TEST_F(ItemStoreTest, SlotReadings) {
    zrvalue text = Text("abc");
    zrvalue label = ZR_ItemAdd("lbl", 3, ZR_TYPE_LABEL, 0);
    zrvalue dead = Text("gone");
    // Released, so its word now names no live item.
    ZR_ItemRelease(dead);
    // Each row gives the readings of one value: 0 is not empty but is zero-or-empty, only the null
    // handle is empty, top-byte bits still read as the same STRING, and a released item reads as
    // no item, with type 0 and length 0.
    struct Row {
        const char *name;
        zrvalue value;
        bool isItem, isEmpty, isZeroOrEmpty, isString;
        uint32_t type;
        uint64_t length;
    } rows[] = {
        {"zero", 0, false, false, true, false, 0, 0},
        {"null handle", ZR_NULL_HANDLE, false, true, true, false, 0, 0},
        {"integer 5", ZR_MakeInt(5), false, false, false, false, 0, 0},
        {"float", ZR_NumPack64(0.0), false, false, false, false, 0, 0},
        {"STRING", text, true, false, false, true, ZR_TYPE_STRING, 3},
        {"STRING with kind bits", text | (zrvalue(0x15) << 56), true, false, false, true,
         ZR_TYPE_STRING, 3},
        {"LABEL", label, true, false, false, false, ZR_TYPE_LABEL, 3},
        {"freed item", dead, false, false, false, false, 0, 0},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        zrvalue slot = row.value;
        EXPECT_EQ(ZR_SlotIsItem(&slot), row.isItem);
        EXPECT_EQ(ZR_SlotIsEmpty(&slot), row.isEmpty);
        EXPECT_EQ(ZR_SlotIsZeroOrEmpty(&slot), row.isZeroOrEmpty);
        EXPECT_EQ(ZR_SlotIsString(&slot), row.isString);
        EXPECT_EQ(ZR_IsString(row.value), row.isString);
        EXPECT_EQ(ZR_SlotType(&slot), row.type);
        EXPECT_EQ(ZR_GetItemType(row.value), row.type);
        EXPECT_EQ(ZR_SlotLength(&slot), row.length);
        EXPECT_EQ(ZR_ItemLength(row.value), row.length);
        EXPECT_EQ(ZR_SlotData(&slot) != nullptr, row.isItem);
        // The slot and value accessors give the same answers for the same word.
        EXPECT_EQ(ZR_SlotData(&slot), ZR_ItemData(row.value));
        EXPECT_FALSE(ZR_SlotIsArray(&slot));
        EXPECT_FALSE(ZR_SlotIsArrayIndex(&slot));
        EXPECT_EQ(ZR_SlotArrayData(&slot), nullptr);
        EXPECT_EQ(ZR_SlotArrayIndexData(&slot), nullptr);
    }
    EXPECT_STREQ(ZR_ItemData(text), "abc");
    // A null slot pointer reads as empty, with no type, length or data.
    EXPECT_FALSE(ZR_SlotIsItem(nullptr));
    EXPECT_TRUE(ZR_SlotIsEmpty(nullptr));
    EXPECT_TRUE(ZR_SlotIsZeroOrEmpty(nullptr));
    EXPECT_EQ(ZR_SlotType(nullptr), 0u);
    EXPECT_EQ(ZR_SlotLength(nullptr), 0u);
    EXPECT_EQ(ZR_SlotData(nullptr), nullptr);
    EXPECT_FALSE(ZR_SlotIsString(nullptr));
}

// The record accessors answer only for their own type. (The items are made
// plain again before the store frees them: their releases are not ours.)
TEST_F(ItemStoreTest, TypedAccessors) {
    // Each row pairs a type with its test and record accessor; the two lambdas only turn typed
    // record pointers into void *.
    struct Row {
        uint32_t type;
        bool (*is)(zrvalue);
        void *(*data)(zrvalue);
    } rows[] = {
        {ZR_TYPE_ARRAY, ZR_IsArray, [](zrvalue v) -> void * { return ZR_ArrayData(v); }},
        {ZR_TYPE_ARRAYINDEX, ZR_IsArrayIndex,
         [](zrvalue v) -> void * { return ZR_ArrayIndexData(v); }},
        {ZR_TYPE_DLL, ZR_IsDll, ZR_DllData},
        {ZR_TYPE_DLLFUNC, ZR_IsDllFunc, ZR_DllFuncData},
        {ZR_TYPE_WHEN, ZR_IsWhen, ZR_WhenData},
    };
    zrvalue text = Text("text");
    for (const Row &row : rows) {
        SCOPED_TRACE(row.type);
        zrvalue item = ZR_ItemAddUniq(nullptr, 64, row.type, 0);
        EXPECT_TRUE(row.is(item));
        EXPECT_EQ(row.data(item), ZR_ItemData(item));
        // Bits in the top byte do not stop the accessor from finding the record.
        EXPECT_EQ(row.data(item | (zrvalue(0x3F) << 56)), ZR_ItemData(item));
        EXPECT_FALSE(row.is(text));
        EXPECT_EQ(row.data(text), nullptr);
        EXPECT_EQ(row.data(ZR_NULL_HANDLE), nullptr);
        EXPECT_EQ(row.data(ZR_MakeInt(5)), nullptr);
        // An item answers only to its own type's test.
        for (const Row &other : rows) {
            if (other.type != row.type) {
                EXPECT_FALSE(other.is(item));
            }
        }
        zrvalue slot = item;
        EXPECT_EQ(ZR_SlotIsArray(&slot), row.type == ZR_TYPE_ARRAY);
        EXPECT_EQ(ZR_SlotIsArrayIndex(&slot), row.type == ZR_TYPE_ARRAYINDEX);
        EXPECT_EQ(ZR_SlotArrayData(&slot) != nullptr, row.type == ZR_TYPE_ARRAY);
        EXPECT_EQ(ZR_SlotArrayIndexData(&slot) != nullptr, row.type == ZR_TYPE_ARRAYINDEX);
        ItemRecord(item).type = ZR_TYPE_MEMDATA;
        ZR_ItemRelease(item);
    }

    // The native function word, only with its flag.
    ItemRecord(text).extra = 0x1234;
    // Without ZR_ITEM_NATIVE_FUNCTION, the extra word is not returned.
    EXPECT_EQ(ZR_ItemNativeFunction(text), 0u);
    ItemRecord(text).flags |= ZR_ITEM_NATIVE_FUNCTION;
    EXPECT_EQ(ZR_ItemNativeFunction(text), 0x1234u);
    // A non-item gives 0.
    EXPECT_EQ(ZR_ItemNativeFunction(ZR_MakeInt(5)), 0u);
}

TEST(ValueWords, NullAndEquality) {
    // Only that exact code counts as null; neither 0 nor the code one above it does.
    EXPECT_TRUE(ZR_CodeIsNull(0x40000000u));
    EXPECT_FALSE(ZR_CodeIsNull(0));
    EXPECT_FALSE(ZR_CodeIsNull(0x40000001u));
    EXPECT_TRUE(ZR_ValueIsNull(ZR_NULL_HANDLE));
    EXPECT_FALSE(ZR_ValueIsNull(0));
    // Values compare as raw words: kind bits in the top byte make the null handle a different
    // word, which is not null.
    EXPECT_FALSE(ZR_ValueIsNull(ZR_NULL_HANDLE | (zrvalue(1) << 56)));
    // Raw words: the same item with other kind bits is another value.
    EXPECT_TRUE(ZR_ValueEquals(ZR_MakeHandle(7), ZR_MakeHandle(7)));
    EXPECT_FALSE(ZR_ValueEquals(ZR_MakeHandle(7), ZR_RefCodeToValue(0x41000007u)));
    // An integer 3 and a float 3.0 are different words, so they differ.
    EXPECT_TRUE(ZR_ValueDiffers(ZR_MakeInt(3), ZR_NumPack64(3.0)));
    EXPECT_FALSE(ZR_ValueDiffers(ZR_MakeInt(3), ZR_MakeInt(3)));
    EXPECT_TRUE(ZR_CodeEquals(0xA00005DCu, 0xA00005DCu));
    // Codes also compare as whole words.
    EXPECT_FALSE(ZR_CodeEquals(0x0000000Cu, 0x4000000Cu));
    // The stack's bad answers are the null handle and a null slot.
    EXPECT_EQ(ZR_StackBadValue(), ZR_NULL_HANDLE);
    EXPECT_EQ(ZR_StackBadSlot(), nullptr);
}

TEST_F(ItemStoreTest, MakeUniqueAndIntern) {
    zrvalue shared = Text("abc");
    ZR_ItemAddRef(shared);
    zrvalue slot = shared; // the slot owns one of the two references
    // Copies the bytes into a new item flagged unique and moves the slot's reference to it: shared
    // drops from 2 to 1, and the copy holds 1.
    ZR_SlotMakeUnique(&slot);
    EXPECT_NE(slot, shared);
    EXPECT_EQ(ItemRecord(slot).flags & ZR_ITEM_UNIQUE, ZR_ITEM_UNIQUE);
    EXPECT_EQ(std::string(ZR_SlotData(&slot), ZR_SlotLength(&slot)), "abc");
    EXPECT_EQ(ZR_SlotType(&slot), uint32_t(ZR_TYPE_STRING));
    EXPECT_EQ(Count(slot), 1);
    EXPECT_EQ(Count(shared), 1);

    zrvalue unique = slot;
    // Interning finds the shared item with the same bytes, moves the slot's reference back to it
    // (1 to 2) and frees the unique copy.
    ZR_SlotIntern(&slot);
    EXPECT_EQ(slot, shared);
    EXPECT_EQ(Count(shared), 2);
    EXPECT_FALSE(ZR_IsItemValue(unique));

    // Interning what is interned changes nothing.
    ZR_SlotIntern(&slot);
    EXPECT_EQ(slot, shared);
    EXPECT_EQ(Count(shared), 2);

    zrvalue number = ZR_MakeInt(4);
    ZR_SlotMakeUnique(&number);
    // Non-items pass through unchanged, and null slots are ignored.
    ZR_SlotIntern(&number);
    EXPECT_EQ(number, ZR_MakeInt(4));
    ZR_SlotMakeUnique(nullptr);
    ZR_SlotIntern(nullptr);
}

// Byte copies of items that own more than their bytes would share what
// they own: such a slot stays as it is.
TEST_F(ItemStoreTest, MakeUniqueAndInternLeaveItemsWithAReleaseAlone) {
    for (uint32_t type :
         {uint32_t(ZR_TYPE_INSTANCE), uint32_t(ZR_TYPE_MEMBUF), uint32_t(ZR_TYPE_WEB)}) {
        SCOPED_TRACE(type);
        zrvalue item = ZR_ItemAddUniq(nullptr, 48, type, 0);
        // The store's high-water mark, which stays put when no new item is made.
        uint32_t top = ZR_Items.highWater;
        zrvalue slot = item;
        ZR_SlotMakeUnique(&slot);
        EXPECT_EQ(slot, item);
        ZR_SlotIntern(&slot);
        EXPECT_EQ(slot, item);
        EXPECT_EQ(Count(item), 1);
        // No copy was made.
        EXPECT_EQ(ZR_Items.highWater, top);
        EXPECT_EQ(ItemRecord(item).flags & ZR_ITEM_UNIQUE, ZR_ITEM_UNIQUE);
        ZR_SlotRelease(&slot);
    }
}

TEST_F(ItemStoreTest, MakeUniqueWithoutMemoryKeepsTheSlot) {
    zrvalue slot = Text("abc");
    zrvalue held = slot;
    // Heap allocation failure is switched on just around the call and off again after it.
    PlatformFailHeapAllocations(0, ULONG_MAX);
    ZR_SlotMakeUnique(&slot);
    PlatformFailHeapAllocations(0, 0);
    // Without a copy, the slot keeps its own item and reference.
    EXPECT_EQ(slot, held);
    EXPECT_EQ(Count(held), 1);

    // A unique STRING, so interning it would have to replace it.
    slot = ZR_ItemAddUniq("xyz", 3, ZR_TYPE_STRING, 0);
    held = slot;
    PlatformFailHeapAllocations(0, ULONG_MAX);
    ZR_SlotIntern(&slot);
    PlatformFailHeapAllocations(0, 0);
    // When interning fails, the slot also keeps its unique item and its count.
    EXPECT_EQ(slot, held);
    EXPECT_EQ(Count(held), 1);
}

} // namespace
