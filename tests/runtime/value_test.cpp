// Values and code words: literal encoding, conversions to numbers by value
// kind and item type, truth, number-likeness, and the slot operations that
// replace a slot's value (reference counts read from the item records).
#include <cmath>
#include <cstring>
#include <vector>

#include "runtime/zrvalues_internal.h"
#include "tests/runtime/value_fixture.h"

namespace {

// Adds nothing to ValueStoreTest: each test gets a fresh store and the record readers.
class Values : public ValueStoreTest {};

// ---------------------------------------------------------------------------
// Literal encoding
// ---------------------------------------------------------------------------

// kString marks texts that must become a reference to their interned STRING.
const uint64_t kString = ~0ull;

// word is the exact expected code word, or kString for texts that must become a reference.
struct LiteralRow {
    const char *text;
    uint64_t word;
};

// Integer texts from -1073741824 through 1073741823 encode directly, and one step past either end
// becomes a STRING. Some decimals encode while others, such as "3.14", "0.5", "1.0" and "-1.5",
// stay texts. Leading zeros, hex, "#" and exponents are never encoded. "-0" encodes as 0, and
// "-0." encodes like "0.".
const LiteralRow kLiterals[] = {
    {"12", 0x0000000C},
    {"-5", 0xFFFFFFFB},
    {"1073741823", 0x3FFFFFFF},
    {"1073741824", kString},
    {"1.5", 0xA00005DC},
    {"5.", 0xA0001388},
    {"0.", 0xA0000000},
    {"1.0625", 0x8F880000},
    {"-1.0625", 0xAF880000},
    {"8389.5", 0x96031600},
    {"3.14", kString},
    {"1.001", kString},
    {"-1.5", kString},
    {"007", kString},
    {"0.5", kString},
    {"1.0", kString},
    {"0x1F", kString},
    {"#FF", kString},
    {"1e3", kString},
    {".5", 0xA00001F4},
    {".125", 0xA000007D},
    {"2.", 0xA00007D0},
    {"1.25", 0xA00004E2},
    {"8388.5", 0xA07FFF94},
    {"8388.625", 0x96031280},
    {"16777216.", 0x9B800000},
    {"-1073741824", 0xC0000000},
    {"-1073741825", kString},
    {"-.5", kString},
    {"-0", 0x00000000},
    {"-0.", 0xA0000000},
    // Twenty-digit integers wrap in the parser; they must not compile to
    // the wrapped number.
    {"18446744073709551615", kString},
    {"18446744073709551621", kString},
    {"10000000000", kString},
    {"", kString},
    {"abc", kString},
};

// Direct words are compared as they are. For text rows, a word whose top two bits read 1 is what
// marks a reference, which is then resolved to its handle.
TEST_F(Values, CodeFromTextTable) {
    for (const LiteralRow &row : kLiterals) {
        SCOPED_TRACE(row.text);
        int64_t length = static_cast<int64_t>(strlen(row.text));
        zrcodeword word = ZR_CodeFromText(nullptr, row.text, length);
        if (row.word != kString) {
            EXPECT_EQ(word, static_cast<zrcodeword>(row.word));
            continue;
        }
        // Without a reference word, the handle conversion below would be meaningless, so the row
        // stops here.
        ASSERT_EQ(word >> 30, 1u) << std::hex << word;
        zrvalue handle = ZR_RefCodeToValue(word);
        EXPECT_EQ(ZR_GetItemType(handle), static_cast<uint32_t>(ZR_TYPE_STRING));
        EXPECT_EQ(Text(handle), row.text);
        EXPECT_TRUE(Interned(handle));
        // The word carries exactly one reference: the same text interned
        // again is the same item, and one release per reference frees it.
        zrvalue again = ZR_ItemAddText(row.text, length, 0);
        // Interning the same bytes again returns the item the word refers to and adds a second
        // reference.
        EXPECT_EQ(again, handle);
        EXPECT_EQ(Refs(handle), 2);
        ZR_ItemRelease(again);
        // After both releases the count has gone from 2 to 0 and the item is dead.
        ZR_ItemRelease(handle);
        EXPECT_FALSE(Live(handle));
    }
}

// A null text yields the null code and the null handle even though a length of 3 is passed.
TEST_F(Values, CodeFromTextNullText) {
    EXPECT_EQ(ZR_CodeFromText(nullptr, nullptr, 3), ZR_NULL_CODE);
    EXPECT_EQ(ZR_ValueFromText(nullptr, nullptr, 3), ZR_NULL_HANDLE);
}

// ValueFromText reaches further than code words: "-2147483648" becomes a plain integer, while
// "2147483648" does not. The latter comes back as the already interned item with a new reference,
// so its count is 2.
TEST_F(Values, ValueFromText) {
    EXPECT_EQ(ZR_ValueFromText(nullptr, "7", 1), ZR_MakeInt(7));
    EXPECT_EQ(ZR_ValueFromText(nullptr, "-2147483648", 11), ZR_MakeInt(-2147483648ll));
    EXPECT_EQ(ZR_ValueFromText(nullptr, "1.5", 3), ZR_NumPack64(1.5));
    zrvalue held = Str("2147483648");
    zrvalue text = ZR_ValueFromText(nullptr, "2147483648", 10);
    EXPECT_EQ(text, held);
    EXPECT_EQ(Refs(held), 2);
    ZR_ItemRelease(text);
    ZR_ItemRelease(held);
}

// Number texts convert without leaving their STRING behind, so the live count is unchanged. A
// non-number text comes back as its STRING with one reference, which the caller must release.
TEST_F(Values, NumberFromCString) {
    uint32_t live = ZR_Items.liveCount;
    EXPECT_EQ(ZR_NumberFromCString("42"), ZR_MakeInt(42));
    EXPECT_EQ(ZR_NumberFromCString("2.5"), ZR_NumPack64(2.5));
    // The STRING it went through is gone again.
    EXPECT_EQ(ZR_Items.liveCount, live);
    zrvalue text = ZR_NumberFromCString("4x");
    EXPECT_EQ(Text(text), "4x");
    EXPECT_EQ(Refs(text), 1);
    ZR_ItemRelease(text);
    EXPECT_EQ(ZR_Items.liveCount, live);
}

// ---------------------------------------------------------------------------
// Code words to values and numbers
// ---------------------------------------------------------------------------

TEST_F(Values, CodeWordConversions) {
    // ref is the word for the text "42.75". Converting it back must return the same handle without
    // adding a reference, which the check on Refs after the loop confirms.
    zrvalue text = Str("42.75");
    zrcodeword ref = ZR_ValueCode(text);
    struct Row {
        zrcodeword word;
        zrvalue value;
        int64_t integer;
        double real;
    } rows[] = {
        {0x0000000C, ZR_MakeInt(12), 12, 12.0},
        {0xFFFFFFFB, ZR_MakeInt(-5), -5, -5.0},
        {0xC0000000, ZR_MakeInt(-1073741824), -1073741824, -1073741824.0},
        {0x3FFFFFFF, ZR_MakeInt(1073741823), 1073741823, 1073741823.0},
        {0xA00005DC, ZR_NumPack64(1.5), 1, 1.5},
        {0xA07FFFFF, ZR_NumPack64(8388.607), 8388, 8388.607},
        {0xAF880000, ZR_NumPack64(-1.0625), -1, -1.0625},
        {0x9B800000, ZR_NumPack64(16777216.0), 16777216, 16777216.0},
        {ref, text, 42, 42.75},
        {ZR_NULL_CODE, ZR_NULL_HANDLE, 0, 0.0},
    };
    // Every word goes through all four conversions. Integers truncate toward zero, so 1.5 becomes
    // 1 and -1.0625 becomes -1. The reference word is read through its text, "42.75" giving 42 and
    // 42.75. The null word gives 0.
    for (const Row &row : rows) {
        SCOPED_TRACE(row.word);
        EXPECT_EQ(ZR_CodeToValue(nullptr, row.word), row.value);
        EXPECT_EQ(ZR_CodeToInt(nullptr, row.word), row.integer);
        EXPECT_EQ(ZR_CodeToInt64(nullptr, row.word), row.integer);
        EXPECT_EQ(ZR_CodeToDouble(nullptr, row.word), row.real);
    }
    EXPECT_EQ(Refs(text), 1);
    ZR_ItemRelease(text);
}

// ---------------------------------------------------------------------------
// Values to numbers
// ---------------------------------------------------------------------------

TEST(ValueTruncation, OutsideTheRangeIsTheMinimum) {
    // x is the double passed to ZR_TruncateToInt64, expected its exact 64-bit result.
    struct Row {
        double x;
        int64_t expected;
    } rows[] = {
        {2.9, 2},
        {-2.9, -2},
        {9.2e18, 9200000000000000000ll},
        {-9223372036854775808.0, INT64_MIN},
        {9223372036854775808.0, INT64_MIN},
        {-9223372036854777856.0, INT64_MIN},
        {1e300, INT64_MIN},
        {-1e300, INT64_MIN},
        {NAN, INT64_MIN},
        {9223372036854774784.0, 9223372036854774784ll}, // the largest double below 2^63
    };
    // Inside the range the result truncates toward zero. At or above 2^63, below -2^63, and for
    // infinities and NaN, the result is INT64_MIN. -2^63 itself also gives INT64_MIN, and the
    // largest double below 2^63 converts exactly.
    for (const Row &row : rows)
        EXPECT_EQ(ZR_TruncateToInt64(row.x), row.expected) << row.x;
}

// The 32-bit readers keep only the low 32 bits: 0x100000005 gives 5, and 4611686018427387903 gives
// -1. An out-of-range double gives INT64_MIN, whose low bits are 0. A handle with no item gives 0
// everywhere.
TEST_F(Values, NumbersOfPlainValues) {
    struct Row {
        zrvalue value;
        int64_t integer;
        int32_t low;
        double real;
    } rows[] = {
        {ZR_MakeInt(-7), -7, -7, -7.0},
        {ZR_MakeInt(0x100000005ll), 0x100000005ll, 5, 4294967301.0},
        {ZR_MakeInt(4611686018427387903ll), 4611686018427387903ll, -1, 4611686018427387903.0},
        {ZR_NumPack64(2.9), 2, 2, 2.9},
        {ZR_NumPack64(-2.9), -2, -2, -2.9},
        {ZR_NumPack64(1e19), INT64_MIN, 0, 1e19},
        {ZR_NumPack64(-1e19), INT64_MIN, 0, -1e19},
        {ZR_NumPack64(4294967297.5), 4294967297ll, 1, 4294967297.5},
        {ZR_NULL_HANDLE, 0, 0, 0.0},
        {ZR_MakeHandle(4000), 0, 0, 0.0}, // no such item
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.value);
        EXPECT_EQ(ZR_ValueToInt(nullptr, row.value), row.integer);
        EXPECT_EQ(ZR_ValueToInt64(nullptr, row.value), row.integer);
        EXPECT_EQ(ZR_ValueToInt32(nullptr, row.value), row.low);
        // The form without an instance argument must agree with the one that takes it.
        EXPECT_EQ(ZR_ValueToInt32NoInstance(row.value), row.low);
        EXPECT_EQ(ZR_ValueToDouble(nullptr, row.value), row.real);
    }
}

// A STRING converts by its leading number: "123abc" gives 123, leading blanks are skipped, and
// "0x10" gives 16 both ways. "#ff" is 255 as an integer but 0.0 as a double. A text with no number
// gives 0.
TEST_F(Values, NumbersOfStrings) {
    struct Row {
        const char *text;
        int64_t integer;
        double real;
    } rows[] = {
        {"123abc", 123, 123.0},  {"#ff", 255, 0.0},
        {"0x10", 16, 16.0},      {"2.5", 2, 2.5},
        {"  -12.5", -12, -12.5}, {"4294967301", 4294967301ll, 4294967301.0},
        {"abc", 0, 0.0},         {"", 0, 0.0},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.text);
        zrvalue text = Str(row.text);
        EXPECT_EQ(ZR_ValueToInt(nullptr, text), row.integer);
        EXPECT_EQ(ZR_ItemToDouble(nullptr, text), row.real);
        EXPECT_EQ(ZR_ValueToDouble(nullptr, text), row.real);
        // The 32-bit result is the low half of the 64-bit integer, so "4294967301" gives 5.
        EXPECT_EQ(ZR_ValueToInt32(nullptr, text),
                  static_cast<int32_t>(static_cast<uint32_t>(row.integer)));
        ZR_ItemRelease(text);
    }
}

// Items with no number of their own: the integer is their data address, the
// double 0.
TEST_F(Values, NumbersOfArraysAndOtherItems) {
    // The nonzero check keeps the address comparison from passing trivially as 0 == 0.
    zrvalue array = ZR_ArrayNew();
    ASSERT_EQ(ZR_GetItemType(array), static_cast<uint32_t>(ZR_TYPE_ARRAY));
    int64_t address = static_cast<int64_t>(reinterpret_cast<uintptr_t>(ZR_ArrayData(array)));
    EXPECT_NE(address, 0);
    EXPECT_EQ(ZR_ValueToInt(nullptr, array), address);
    EXPECT_EQ(ZR_ItemToDouble(nullptr, array), 0.0);
    EXPECT_EQ(ZR_ValueToDouble(nullptr, array), 0.0);
    ZR_ItemRelease(array);

    // A LABEL follows the same rule as an ARRAY: its integer is its data address and its double is
    // 0.
    zrvalue label = ZR_ItemAdd("x", 1, ZR_TYPE_LABEL, 0);
    EXPECT_EQ(ZR_ValueToInt(nullptr, label),
              static_cast<int64_t>(reinterpret_cast<uintptr_t>(ZR_ItemData(label))));
    EXPECT_EQ(ZR_ItemToDouble(nullptr, label), 0.0);
    ZR_ItemRelease(label);
}

TEST_F(Values, NumbersOfColours) {
    zrcolor red;
    ZR_ColorFromRgb(&red, 170, 0, 0);
    zrvalue colour = ZR_ColorItemCreate(&red);
    ASSERT_TRUE(ZR_IsColor(colour));
    EXPECT_EQ(ZR_ValueToInt(nullptr, colour), 0x00AA0000);
    EXPECT_EQ(ZR_ValueToInt32(nullptr, colour), 0x00AA0000);
    EXPECT_EQ(ZR_ItemToDouble(nullptr, colour), 11141120.0);
    ZR_ItemRelease(colour);
}

// Buffers, pointers and measures get their numbers from the player: the
// hook is asked with the handle (the recording set answers 0 and leaves d
// at 0).
TEST_F(Values, NumbersThroughThePlayerHooks) {
    // The buffers only give the items their contents. record's pixels are set, yet the recording
    // hook still answers 0.
    const uint64_t words[4] = {0, 0, 0, 0};
    zrmeasure record = {};
    record.hasPixels = 1;
    record.pixels = 12;
    struct Row {
        uint32_t type;
        const void *data;
        uint64_t size;
        const char *hook;
    } rows[] = {
        {ZR_TYPE_MEMBUF, words, sizeof words, "StubMemoryAddress"},
        {ZR_TYPE_POINTER, words, sizeof words, "StubMemoryAddress"},
        {ZR_TYPE_MEASURE, &record, sizeof record, "StubMeasureValue"},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.hook);
        zrvalue item = ZR_ItemAddUniq(row.data, int64_t(row.size), row.type, 0);
        // Resetting first leaves exactly two calls to check: one from ZR_ValueToInt and one from
        // ZR_ItemToDouble, each passing the item's handle.
        RecordingHooksReset();
        EXPECT_EQ(ZR_ValueToInt(nullptr, item), 0);
        EXPECT_EQ(ZR_ItemToDouble(nullptr, item), 0.0);
        std::vector<RecordedCall> calls = RecordedCalls();
        ASSERT_EQ(calls.size(), 2u);
        for (const RecordedCall &call : calls) {
            EXPECT_EQ(call.hook, row.hook);
            EXPECT_EQ(call.argument, item);
        }
        ZR_ItemRelease(item);
    }
}

// Without memory a number literal still encodes; a text gives the null
// reference, the only case where it does.
TEST_F(Values, CodeFromTextWithoutMemory) {
    // While heap allocations fail, number literals still encode because they need no item. Texts
    // cannot be interned, and the null code is the result.
    PlatformFailHeapAllocations(0, 1000000);
    EXPECT_EQ(ZR_CodeFromText(nullptr, "12", 2), 0x0000000Cu);
    EXPECT_EQ(ZR_CodeFromText(nullptr, "1.5", 3), 0xA00005DCu);
    EXPECT_EQ(ZR_CodeFromText(nullptr, "no memory", 9), ZR_NULL_CODE);
    EXPECT_EQ(ZR_ValueFromText(nullptr, "no memory", 9), ZR_NULL_HANDLE);
    // Once allocations work again, the same text yields a reference word.
    PlatformFailHeapAllocations(0, 0);
    zrcodeword word = ZR_CodeFromText(nullptr, "no memory", 9);
    EXPECT_EQ(word >> 30, 1u);
    EXPECT_EQ(Text(ZR_RefCodeToValue(word)), "no memory");
    // The word held the text's one reference, so releasing it leaves the store as it was.
    ZR_ItemRelease(ZR_RefCodeToValue(word));
}

// ---------------------------------------------------------------------------
// Truth and number-likeness
// ---------------------------------------------------------------------------

void CheckTruthRows() {
    // Only the exact lower-case words "on", "true", "off" and "false" count: "On" and "TRUE" give
    // -1. Integer texts give their value, blanks allowed, and "4294967298" gives 2, its low 32
    // bits. Fractions, doubles, other words and the null handle give -1.
    struct Row {
        const char *text; // NULL: use value
        zrvalue value;
        int64_t expected;
    } rows[] = {
        {"on", 0, 1},
        {"true", 0, 1},
        {"off", 0, 0},
        {"false", 0, 0},
        {"On", 0, -1},
        {"TRUE", 0, -1},
        {"5", 0, 5},
        {" 12 ", 0, 12},
        {"0x10", 0, 16},
        {"4294967298", 0, 2},
        {"1.5", 0, -1},
        {"yes", 0, -1},
        {nullptr, ZR_NumPack64(1.0), -1},
        {nullptr, ZR_MakeInt(7), 7},
        {nullptr, ZR_MakeInt(0), 0},
        {nullptr, ZR_MakeInt(0x100000002ll), 2},
        {nullptr, ZR_NULL_HANDLE, -1},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.text ? row.text : "value");
        // Text rows make a STRING for the check and release it afterwards. Value rows are used as
        // they are.
        zrvalue value = row.text ? ZR_ItemAddCString(row.text, 0) : row.value;
        EXPECT_EQ(ZR_ValueToBool(value), row.expected);
        if (row.text)
            ZR_ItemRelease(value);
    }
}

// The words are interned per store: a second store does not see the first
// store's handles, even where its own items now carry their numbers.
TEST(ValueTruth, TwoStoresInARow) {
    ZR_ItemsInit(0);
    EXPECT_EQ(ZR_ValueToBool(ZR_MakeInt(1)), 1); // interns the four words first
    // The store marks "on" as a root item, so its number stays taken while the store lives.
    zrvalue firstOn = ZR_ItemAddCString("on", 0);
    EXPECT_TRUE(ItemRecord(firstOn).bits & ZR_ITEM_ROOT);
    CheckTruthRows();
    ZR_ItemsFree();

    // The new store hands out numbers from the start again, so an old handle can name an unrelated
    // item.
    ZR_ItemsInit(0);
    zrvalue other = ZR_ItemAddCString("other", 0);
    ASSERT_EQ(other, firstOn); // the old "on" number is now "other"
    // "other" holds the number "on" had, yet it reads -1, so truth is judged by the current
    // store's words.
    EXPECT_EQ(ZR_ValueToBool(other), -1);
    // The same rows pass in the second store, whose words are made anew.
    CheckTruthRows();
    ZR_ItemRelease(other);
    ZR_ItemsFree();
}

// Integers and MEMBUF items are numeric. Doubles are float-like but not numeric. ARRAYs, the null
// handle and missing items are neither. Texts go by their parse: hex, "#ff" and surrounding blanks
// still count as integers, and "1.5e10" is float-like.
TEST_F(Values, NumericAndFloatLike) {
    const uint64_t words[4] = {0, 0, 0, 0};
    zrvalue membuf = ZR_ItemAddUniq(words, sizeof words, ZR_TYPE_MEMBUF, 0);
    zrvalue array = ZR_ArrayNew();
    struct Row {
        const char *text; // NULL: use value
        zrvalue value;
        bool numeric, floatLike;
    } rows[] = {
        {nullptr, ZR_MakeInt(3), true, false},
        {nullptr, ZR_MakeInt(-3), true, false},
        {nullptr, ZR_NumPack64(2.0), false, true},
        {nullptr, membuf, true, false},
        {nullptr, array, false, false},
        {nullptr, ZR_NULL_HANDLE, false, false},
        {nullptr, ZR_MakeHandle(4000), false, false},
        {"12", 0, true, false},
        {" -12 ", 0, true, false},
        {"0x1F", 0, true, false},
        {"#ff", 0, true, false},
        {"1.5", 0, false, true},
        {"1.5e10", 0, false, true},
        {"abc", 0, false, false},
        {"", 0, false, false},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.text ? row.text : "value");
        zrvalue value = row.text ? Str(row.text) : row.value;
        EXPECT_EQ(ZR_IsNumeric(value), row.numeric);
        EXPECT_EQ(ZR_IsFloatLike(value), row.floatLike);
        if (row.text)
            ZR_ItemRelease(value);
    }
    ZR_ItemRelease(array);
    ZR_ItemRelease(membuf);
}

// As the pairs show, the second argument admits integer texts and the third admits fractions.
// Values that are not STRINGs give false even with both set, including a direct integer word.
TEST_F(Values, NumberTextOfHandlesAndWords) {
    zrvalue twelve = Str("12");
    zrvalue fraction = Str("1.5");
    EXPECT_TRUE(ZR_IsNumberText(twelve, 1, 0));
    EXPECT_FALSE(ZR_IsNumberText(twelve, 0, 1));
    EXPECT_TRUE(ZR_IsNumberText(fraction, 0, 1));
    EXPECT_FALSE(ZR_IsNumberText(fraction, 1, 0));
    EXPECT_TRUE(ZR_CodeIsNumberText(ZR_ValueCode(twelve), 1, 0));
    EXPECT_FALSE(ZR_CodeIsNumberText(ZR_ValueCode(fraction), 1, 0));
    EXPECT_FALSE(ZR_IsNumberText(ZR_NULL_HANDLE, 1, 1));
    EXPECT_FALSE(ZR_IsNumberText(ZR_MakeHandle(4000), 1, 1));
    EXPECT_FALSE(ZR_IsNumberText(ZR_MakeInt(12), 1, 1));
    EXPECT_FALSE(ZR_CodeIsNumberText(0x0000000C, 1, 1));
    ZR_ItemRelease(twelve);
    ZR_ItemRelease(fraction);
}

// ---------------------------------------------------------------------------
// Slots
// ---------------------------------------------------------------------------

TEST_F(Values, CanonicalSlots) {
    // A number text becomes the number; its STRING goes.
    zrvalue slot = Str("12");
    // twelve keeps the old handle so that the STRING's death can be checked after the slot
    // changes.
    zrvalue twelve = slot;
    // The slot now holds the number, and the STRING's reference is dropped.
    ZR_SlotCanonical(nullptr, &slot);
    EXPECT_EQ(slot, ZR_MakeInt(12));
    EXPECT_FALSE(Live(twelve));

    // A unique copy becomes the interned text, which holds just the slot's
    // reference (handed over from the literal encoding).
    const char bytes[] = "abc";
    // A unique copy is not interned, so canonicalising must swap in the interned item.
    slot = ZR_ItemAddUniq(bytes, 3, ZR_TYPE_STRING, 0);
    zrvalue unique = slot;
    ZR_SlotCanonical(nullptr, &slot);
    EXPECT_NE(slot, unique);
    EXPECT_FALSE(Live(unique));
    EXPECT_TRUE(Interned(slot));
    EXPECT_EQ(Text(slot), "abc");
    EXPECT_EQ(Refs(slot), 1);

    // The interned text itself: same item, same count.
    zrvalue before = slot;
    ZR_SlotCanonical(nullptr, &slot);
    EXPECT_EQ(slot, before);
    EXPECT_EQ(Refs(slot), 1);
    // The slot's single reference was the item's only one, so releasing the slot frees it.
    ZR_SlotRelease(&slot);
    EXPECT_FALSE(Live(before));

    // "1.0" is not canonical and stays a STRING; numbers and NULL stay.
    slot = Str("1.0");
    // "1.0" is not a canonical literal, so the slot keeps its STRING and its count of 1.
    ZR_SlotCanonical(nullptr, &slot);
    EXPECT_EQ(Text(slot), "1.0");
    EXPECT_EQ(Refs(slot), 1);
    ZR_SlotRelease(&slot);
    slot = ZR_MakeInt(5);
    ZR_SlotCanonical(nullptr, &slot);
    EXPECT_EQ(slot, ZR_MakeInt(5));
    // A null slot pointer is accepted.
    ZR_SlotCanonical(nullptr, nullptr);
}

// Texts that ValueFromText would make a number become that number. "3000000000" lies beyond the
// int32 range and stays a STRING, as do "3.14" and "abc".
TEST_F(Values, SlotToNumber) {
    struct Row {
        const char *text;
        zrvalue number; // the null handle: the STRING stays
    } rows[] = {
        {"2.5", ZR_NumPack64(2.5)},
        {"-7", ZR_MakeInt(-7)},
        {"2147483647", ZR_MakeInt(2147483647)},
        {"3000000000", ZR_NULL_HANDLE},
        {"3.14", ZR_NULL_HANDLE},
        {"abc", ZR_NULL_HANDLE},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.text);
        zrvalue slot = Str(row.text);
        zrvalue text = slot;
        zrvalue result = ZR_SlotToNumber(nullptr, &slot);
        // The return value is the slot's value after the call, whether converted or not.
        EXPECT_EQ(result, slot);
        if (row.number != ZR_NULL_HANDLE) {
            EXPECT_EQ(slot, row.number);
            // On conversion the slot's STRING reference is dropped, and the text item dies.
            EXPECT_FALSE(Live(text));
        } else {
            EXPECT_EQ(slot, text);
            EXPECT_EQ(Refs(text), 1);
            ZR_SlotRelease(&slot);
        }
    }
    zrvalue slot = ZR_NumPack64(1.5);
    EXPECT_EQ(ZR_SlotToNumber(nullptr, &slot), ZR_NumPack64(1.5));
    // A value already numeric stays as it is, and a null slot pointer gives the null handle.
    EXPECT_EQ(ZR_SlotToNumber(nullptr, nullptr), ZR_NULL_HANDLE);
}

// Lowering and raising reach beyond ASCII for some bytes, as the second row shows. Numbers are
// first turned into their text, so 2.5 becomes "2.50000000000000".
TEST_F(Values, CaseOfTexts) {
    struct Row {
        const char *text; // NULL: use value
        zrvalue value;
        const char *lower, *upper;
    } rows[] = {
        {"MiXed 1", 0, "mixed 1", "MIXED 1"},
        {"\xC9t\xE9 \x8A\x9F", 0, "\xE9t\xE9 \x9A\xFF", "\xC9T\xC9 \x8A\x9F"},
        {"", 0, "", ""},
        {nullptr, ZR_MakeInt(-12), "-12", "-12"},
        {nullptr, ZR_NumPack64(2.5), "2.50000000000000", "2.50000000000000"},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.lower);
        for (bool upper : {false, true}) {
            zrvalue original = row.text ? Str(row.text) : row.value;
            // The test keeps its own reference to the text, so the original stays readable after
            // the slot's value is replaced.
            zrvalue slot = row.text ? ZR_ItemAddRef(original) : original;
            zrvalue *result =
                upper ? ZR_SlotUpperCase(nullptr, &slot) : ZR_SlotLowerCase(nullptr, &slot);
            EXPECT_EQ(result, &slot);
            const char *expected = upper ? row.upper : row.lower;
            EXPECT_EQ(Text(slot), expected);
            // The result is the interned text, held once by the slot.
            zrvalue interned = Str(expected);
            EXPECT_EQ(interned, slot);
            ZR_ItemRelease(interned);
            if (row.text) {
                EXPECT_EQ(Text(original), row.text);
                // When the result is a different item, the slot's reference to the original has
                // been dropped, leaving only the test's own. When the case was already right, slot
                // and original may be the same item, and the check is skipped.
                if (slot != original) {
                    EXPECT_EQ(Refs(original), 1);
                }
                ZR_ItemRelease(original);
            }
            // The interned result is held once, by the slot alone, after the check's own reference
            // is released.
            EXPECT_EQ(Refs(slot), 1);
            ZR_SlotRelease(&slot);
        }
    }
}

// An ARRAY's record owns references and map nodes: mapping its case works on
// its text, and the ARRAY itself is untouched.
TEST_F(Values, CaseOfAnArrayLeavesItIntact) {
    uint32_t live = ZR_Items.liveCount;
    zrvalue array = ZR_ArrayNew();
    zrvalue element = Str("Element");
    ZR_ArraySetValue(&array, ZR_MakeInt(1), element);
    // The test drops its own reference to the element, so the ARRAY holds the only one.
    ZR_ItemRelease(element);
    int64_t address = static_cast<int64_t>(reinterpret_cast<uintptr_t>(ZR_ArrayData(array)));
    for (bool upper : {false, true}) {
        // The slot takes a second reference to the ARRAY. Mapping the case replaces the slot with
        // the STRING of the array's data address and drops that reference, leaving the array at 1.
        zrvalue slot = ZR_ItemAddRef(array);
        if (upper)
            ZR_SlotUpperCase(nullptr, &slot);
        else
            ZR_SlotLowerCase(nullptr, &slot);
        EXPECT_TRUE(ZR_IsString(slot));
        EXPECT_EQ(Text(slot), std::to_string(address));
        EXPECT_EQ(Refs(array), 1);
        EXPECT_EQ(ZR_ArrayCount(array), 1);
        EXPECT_EQ(Refs(element), 1);
        ZR_SlotRelease(&slot);
    }
    // Releasing the ARRAY frees its element too, and the live count returns to where it started.
    ZR_ItemRelease(array);
    EXPECT_FALSE(Live(element));
    EXPECT_EQ(ZR_Items.liveCount, live);
}

// A slot holding the null handle stays null and the slot pointer comes back. A null slot pointer
// gives null.
TEST_F(Values, CaseOfEmptySlots) {
    zrvalue slot = ZR_NULL_HANDLE;
    EXPECT_EQ(ZR_SlotUpperCase(nullptr, &slot), &slot);
    EXPECT_EQ(slot, ZR_NULL_HANDLE);
    EXPECT_EQ(ZR_SlotLowerCase(nullptr, nullptr), nullptr);
}

} // namespace
