// Value text: STRINGs of values and items, the bounded text of any value
// (arrays, array references, cuts, the frame marker), slot text converted
// in place, and BSTRING items.
#include <cstring>
#include <string>
#include <vector>

#include "platform/testing.h"
#include "tests/runtime/value_fixture.h"

namespace {

// Checks how the runtime turns values into text: STRING items from ZR_ValueToString and
// ZR_ItemToString, bounded text written by ZR_ValueFormat, slot conversion in place, and BSTRING
// items of 16-bit units. The ValueText fixture builds inputs with ArrayOf, which leaves the array
// as the holder of each element's reference. It reads results through Format, which checks that
// the terminator sits exactly at the returned length, and through StringOf, which releases the
// STRING after copying it. Most tests release every handle they made and check reference counts or
// liveness along the way, so a conversion that leaks or drops a reference fails a count.
class ValueText : public ValueStoreTest {
  protected:
    // The whole text of a value, through a buffer far larger than it.
    static std::string Format(zrvalue value, zrinstance *instance = nullptr) {
        // The buffer is filled with 0x7F rather than zero, so a missing terminator or a wrong
        // returned length cannot pass by luck.
        std::vector<char> buffer(8192, '\x7F');
        int64_t n =
            ZR_ValueFormat(instance, buffer.data(), value, static_cast<int64_t>(buffer.size()));
        // Together these checks pin the contract: the byte at the returned count is the terminator
        // and no earlier byte is zero, so strlen agrees with the count.
        EXPECT_EQ(buffer[static_cast<size_t>(n)], 0);
        EXPECT_EQ(strlen(buffer.data()), static_cast<size_t>(n));
        return std::string(buffer.data(), static_cast<size_t>(n));
    }

    // The STRING of a value, checked and released.
    static std::string StringOf(zrvalue value, zrinstance *instance = nullptr) {
        // The STRING comes back with a reference of its own, which is dropped after its text is
        // copied out; for interned text the handle may be shared with other holders.
        zrvalue text = ZR_ValueToString(instance, value);
        EXPECT_TRUE(ZR_IsString(text));
        std::string result = Text(text);
        ZR_ItemRelease(text);
        return result;
    }

    // An ARRAY of the given values under keys 0, 1, ...; the values'
    // references are handed to it.
    static zrvalue ArrayOf(std::initializer_list<zrvalue> values, const char *label = nullptr) {
        zrvalue array = ZR_ArrayNew();
        int64_t key = 0;
        for (zrvalue value : values) {
            // Keys follow list order, 0, 1, 2. Dropping the caller's reference right after storing
            // leaves the array as the holder, so releasing the array later also decides the fate
            // of nested items.
            ZR_ArraySetValue(&array, ZR_MakeInt(key++), value);
            ZR_ItemRelease(value);
        }
        // The label is written straight into the array record; FormatRows shows that only a STRING
        // label prints, as a "L:" prefix.
        if (label)
            ZR_ArrayData(array)->label = Str(label);
        return array;
    }

    static std::string AddressText(zrvalue handle) {
        // Items that print as an address, such as a plain ARRAY or a LABEL, are expected to give
        // the decimal value of their data pointer, built the same way here.
        return std::to_string(reinterpret_cast<uintptr_t>(ZR_ItemData(handle)));
    }
};

// ---------------------------------------------------------------------------
// STRINGs of values
// ---------------------------------------------------------------------------

TEST_F(ValueText, StringsOfIntegers) {
    struct Row {
        int64_t number;
        const char *text;
    } rows[] = {
        {0, "0"},
        {-1, "-1"},
        {1234567890123ll, "1234567890123"},
        {4611686018427387903ll, "4611686018427387903"},
        {-4611686018427387904ll, "-4611686018427387904"},
        // Beyond 62 bits the value keeps the sign and the low 62 bits.
        {INT64_MAX, "4611686018427387903"},
        {INT64_MIN, "-4611686018427387904"},
        {4611686018427387904ll, "0"},
    };
    // 4611686018427387903 is 2^62 − 1, the largest value that prints unchanged. INT64_MAX keeps
    // its low 62 bits, all ones, and prints the same. 2^62 has all low 62 bits zero and a positive
    // sign, so it prints "0". INT64_MIN keeps its negative sign with zero low bits, giving −2^62.
    for (const Row &row : rows)
        EXPECT_EQ(StringOf(ZR_MakeInt(row.number)), row.text) << row.number;
}

TEST_F(ValueText, StringsOfFloats) {
    zrinstance automatic = {};
    // With a null instance a float prints 14 decimals unless it is whole (10.0 gives "10").
    // Precision −1 gives the shortest form, where a whole 2.0 keeps its point as "2.". Precision 2
    // with decimalComma turns 3.14159 into "3,14".
    automatic.numberPrecision = -1;
    zrinstance comma = {};
    comma.numberPrecision = 2;
    comma.decimalComma = 1;
    struct Row {
        zrinstance *instance;
        double x;
        const char *text;
    } rows[] = {
        {nullptr, 2.5, "2.50000000000000"},
        {nullptr, 10.0, "10"},
        {nullptr, -1.25, "-1.25000000000000"},
        {&automatic, 2.5, "2.5"},
        {&automatic, 2.0, "2."},
        {&automatic, 123.456, "123.456"},
        {&comma, 3.14159, "3,14"},
    };
    for (const Row &row : rows) {
        // Each row is checked twice, through the value path and directly through
        // ZR_DoubleToString, so both must give identical text for the same instance.
        EXPECT_EQ(StringOf(ZR_NumPack64(row.x), row.instance), row.text) << row.x;
        zrvalue direct = ZR_DoubleToString(row.instance, row.x);
        EXPECT_EQ(Text(direct), row.text);
        ZR_ItemRelease(direct);
    }
}

// The widest text: 309 integer digits and 47 fixed decimals, however many
// decimals the instance asks for.
TEST_F(ValueText, WidestNumberFitsItsBuffer) {
    zrinstance wide = {};
    // Precision 1000 is requested, yet the expected length below shows the decimals stop at 47.
    wide.numberPrecision = 1000;
    zrcodeword word = ZR_DoubleToStringCode(&wide, -1.7976931348623157e308);
    ASSERT_EQ(word >> 30, 1u);
    zrvalue text = ZR_RefCodeToValue(word);
    std::string s = Text(text);
    // 358 characters: one '-', 309 integer digits, the point and 47 decimals, so the point sits at
    // index 1 + 309 = 310.
    EXPECT_EQ(s.size(), 1u + 309u + 1u + 47u);
    EXPECT_EQ(s.substr(0, 18), "-17976931348623157");
    EXPECT_EQ(s[310], '.');
    ZR_ItemRelease(text);
}

TEST_F(ValueText, StringHandlesAndReferences) {
    zrvalue a = ZR_ValueToString(nullptr, ZR_MakeInt(77));
    zrvalue b = ZR_ValueToString(nullptr, ZR_MakeInt(77));
    // Two conversions of the same integer give the same handle holding two references, so integer
    // text is shared rather than made anew.
    EXPECT_EQ(a, b);
    EXPECT_EQ(Refs(a), 2);
    zrvalue slot = ZR_MakeInt(77);
    // The pointer form reaches the same shared STRING and adds a third reference; a null pointer
    // yields ZR_NULL_HANDLE instead of a string.
    zrvalue c = ZR_ValueToStringItem(nullptr, &slot);
    EXPECT_EQ(c, a);
    EXPECT_EQ(Refs(a), 3);
    EXPECT_EQ(ZR_ValueToStringItem(nullptr, nullptr), ZR_NULL_HANDLE);
    // A STRING is its own text, one more reference.
    zrvalue same = ZR_ValueToString(nullptr, a);
    EXPECT_EQ(same, a);
    EXPECT_EQ(Refs(a), 4);
    // Four releases match the four references taken above; after the last one the shared STRING is
    // gone.
    for (int i = 0; i < 4; i++)
        ZR_ItemRelease(a);
    EXPECT_FALSE(Live(a));
    // The null handle gives no STRING at all, even though Format writes "NULLT" for it.
    EXPECT_EQ(ZR_ValueToString(nullptr, ZR_NULL_HANDLE), ZR_NULL_HANDLE);
}

// ---------------------------------------------------------------------------
// STRINGs of items
// ---------------------------------------------------------------------------

TEST_F(ValueText, ItemStrings) {
    zrvalue array = ArrayOf({ZR_MakeInt(1)}, "L");
    zrvalue label = ZR_ItemAdd("lbl", 3, ZR_TYPE_LABEL, 0);
    zrcolor red;
    ZR_ColorFromRgb(&red, 170, 0, 0);
    zrvalue colour = ZR_ColorItemCreate(&red);
    struct Row {
        zrvalue handle;
        std::string text;
    } rows[] = {
        {array, AddressText(array)}, // only the value text prints an ARRAY's parts
        {label, AddressText(label)},
        {colour, "11141120"},
        {ZR_MakeHandle(4000), "0"}, // no such item
    };
    // The colour row expects 11141120, which is 170 × 65536: the red component of 170 placed above
    // two zero bytes.
    for (const Row &row : rows) {
        zrvalue text = ZR_ItemToString(nullptr, row.handle);
        EXPECT_EQ(Text(text), row.text);
        // Every item text here is interned, the address forms included, unlike the BSTRING
        // conversion in BStringNew.
        EXPECT_TRUE(Interned(text));
        ZR_ItemRelease(text);
    }
    EXPECT_EQ(ZR_ItemToString(nullptr, ZR_NULL_HANDLE), ZR_NULL_HANDLE);
    ZR_ItemRelease(colour);
    ZR_ItemRelease(label);
    ZR_ItemRelease(array);
}

// ---------------------------------------------------------------------------
// Value text in a buffer
// ---------------------------------------------------------------------------

TEST_F(ValueText, FormatRows) {
    // Str values given to ArrayOf pass their reference to the array, so after formatting the
    // labelled array is expected back at a count of 1.
    zrvalue labelled = ArrayOf({ZR_MakeInt(1), Str("a")}, "L");
    zrvalue nested = ArrayOf({ZR_MakeInt(-2), ArrayOf({Str("x"), ZR_MakeInt(3)}), ArrayOf({})});
    zrvalue unlabelled = ArrayOf({ZR_NumPack64(0.5)});
    zrvalue numberLabel = ArrayOf({ZR_MakeInt(4)});
    // The label is replaced directly by an integer; its row expects "(4)" with no prefix.
    ZR_ArrayData(numberLabel)->label = ZR_MakeInt(9); // only a STRING label prints
    zrvalue text = Str("plain text");
    zrvalue empty = Str("");
    // The five bytes include a zero at index 2, so the text stops there as "ab", which agrees with
    // the strlen check in Format.
    zrvalue withZero = ZR_ItemAdd("ab\0cd", 5, ZR_TYPE_STRING, 0);
    zrcolor red;
    ZR_ColorFromRgb(&red, 170, 0, 0);
    zrvalue colour = ZR_ColorItemCreate(&red);
    zrvalue label = ZR_ItemAdd("lbl", 3, ZR_TYPE_LABEL, 0);
    zrinstance automatic = {};
    automatic.numberPrecision = -1;
    struct Row {
        zrvalue value;
        zrinstance *instance;
        std::string text;
    } rows[] = {
        {labelled, nullptr, "L:(1,a)"},
        {nested, nullptr, "(-2,(x,3),())"},
        {unlabelled, nullptr, "(0.50000000000000)"},
        {unlabelled, &automatic, "(0.5)"},
        {numberLabel, nullptr, "(4)"},
        {ZR_NULL_HANDLE, nullptr, "NULLT"},
        {ZR_MakeHandle(4000), nullptr, ""},
        {ZR_MakeInt(-42), nullptr, "-42"},
        {ZR_MakeInt(INT64_MIN), nullptr, "-4611686018427387904"},
        {ZR_NumPack64(2.5), nullptr, "2.50000000000000"},
        {0x80FFFFFF00001234ull, nullptr, "_TAIL"},
        {0x80FFFFFF00000000ull, &automatic, "_TAIL"},
        {text, nullptr, "plain text"},
        {empty, nullptr, ""},
        {withZero, nullptr, "ab"},
        {colour, nullptr, "11141120"},
        {label, nullptr, AddressText(label)},
    };
    // The rows show the layout: a STRING label and ':' before the parenthesised parts, parts
    // joined by ',' with STRING parts unquoted, an empty array as "()", the null handle as
    // "NULLT", an unknown handle as nothing, and floats following the instance's precision.
    for (const Row &row : rows)
        EXPECT_EQ(Format(row.value, row.instance), row.text) << std::hex << row.value;
    // Nothing the text borrowed is left behind.
    EXPECT_EQ(Refs(text), 1);
    EXPECT_EQ(Refs(labelled), 1);
    for (zrvalue v :
         {labelled, nested, unlabelled, numberLabel, text, empty, withZero, colour, label})
        ZR_ItemRelease(v);
}

TEST_F(ValueText, FormatSizesBelowOne) {
    zrvalue array = ArrayOf({ZR_MakeInt(1)}, "L");
    char buffer[4] = {'x', 'y', 'z', 'w'};
    // A size of zero or below writes nothing, not even a terminator, and returns 0, so the buffer
    // keeps "xyzw".
    EXPECT_EQ(ZR_ValueFormat(nullptr, buffer, array, 0), 0);
    EXPECT_EQ(ZR_ValueFormat(nullptr, buffer, array, -5), 0);
    EXPECT_EQ(std::string(buffer, 4), "xyzw");
    // Size 1 leaves room only for the terminator: buffer[0] becomes 0 and buffer[1] is untouched.
    // This holds for an array, the null handle and an integer alike.
    EXPECT_EQ(ZR_ValueFormat(nullptr, buffer, array, 1), 0);
    EXPECT_EQ(buffer[0], 0);
    EXPECT_EQ(buffer[1], 'y');
    EXPECT_EQ(ZR_ValueFormat(nullptr, buffer, ZR_NULL_HANDLE, 1), 0);
    EXPECT_EQ(ZR_ValueFormat(nullptr, buffer, ZR_MakeInt(5), 1), 0);
    EXPECT_EQ(buffer[0], 0);
    ZR_ItemRelease(array);
}

// Every size from 1 to one past the text gives the text's prefix of size - 1
// characters, terminated, and never touches the buffer beyond size.
TEST_F(ValueText, FormatCutsArePrefixes) {
    zrvalue inner = ArrayOf({Str("deep"), ZR_NumPack64(0.25)}, "in");
    zrvalue index = ZR_ArrayIndexNew(Str("base"));
    ZR_ItemRelease(ZR_ArrayIndexData(index)->base); // the record keeps its own
    zrarrayindex *record = ZR_ArrayIndexData(index);
    // Steps are written straight into the record. The second field picks the brackets: 0 gives
    // "[7]" and 1 gives "{at}" in the expected text. Only the first stepCount steps print.
    record->steps[0] = {ZR_MakeInt(7), 0};
    record->steps[1] = {Str("at"), 1};
    record->stepCount = 2;
    zrvalue value = ArrayOf({ZR_MakeInt(12), inner, index, Str("tail"), ZR_NULL_HANDLE}, "top");
    const std::string full = Format(value);
    ASSERT_EQ(full, "top:(12,in:(deep,0.25000000000000),base[7]{at},tail,NULLT)");
    // Sizes run up to full.size() + 1, the first size at which the whole text and its terminator
    // fit; every smaller size must return size − 1.
    for (size_t size = 1; size <= full.size() + 1; size++) {
        SCOPED_TRACE(size);
        // 16 spare bytes of 0x7F past the text let the inner loop catch any write at index size or
        // beyond.
        std::vector<char> buffer(full.size() + 16, '\x7F');
        int64_t n = ZR_ValueFormat(nullptr, buffer.data(), value, static_cast<int64_t>(size));
        ASSERT_EQ(n, static_cast<int64_t>(size - 1));
        EXPECT_EQ(std::string(buffer.data(), size - 1), full.substr(0, size - 1));
        EXPECT_EQ(buffer[size - 1], 0);
        for (size_t i = size; i < buffer.size(); i++)
            ASSERT_EQ(buffer[i], '\x7F') << i;
    }
    ZR_ItemRelease(value);
}

TEST_F(ValueText, FormatArrayIndex) {
    zrvalue base = ArrayOf({ZR_MakeInt(1)}, "B");
    zrvalue index = ZR_ArrayIndexNew(base);
    // This release leaves the index as the base's only holder, and releasing the index at the end
    // frees the base as well.
    ZR_ItemRelease(base);
    zrarrayindex *record = ZR_ArrayIndexData(index);
    record->steps[0] = {Str("k"), 0};
    record->steps[1] = {ZR_MakeInt(2), 1};
    record->steps[2] = {ZR_NumPack64(1.5), 0};
    record->stepCount = 3;
    // The base prints as "B:(1)", followed by one bracket per step in order; the float step uses
    // the default precision.
    EXPECT_EQ(Format(index), "B:(1)[k]{2}[1.50000000000000]");
    // Its STRING goes through the same text.
    zrvalue text = ZR_ItemToString(nullptr, index);
    EXPECT_EQ(Text(text), "B:(1)[k]{2}[1.50000000000000]");
    ZR_ItemRelease(text);
    ZR_ItemRelease(index);
    EXPECT_FALSE(Live(base));
}

// An array inside itself prints 256 levels deep, then nothing.
TEST_F(ValueText, FormatSelfContainingArrayTerminates) {
    zrvalue array = ZR_ArrayNew();
    // The array is stored into itself without a release, so the self-reference raises its count.
    ZR_ArraySetValue(&array, ZR_MakeInt(0), array);
    // Depth 256 gives 256 '(' and 256 ')' with nothing at the innermost level, 512 characters in
    // all.
    EXPECT_EQ(Format(array), std::string(256, '(') + std::string(256, ')'));

    // Twice inside itself: the text would double at every level; it ends
    // when the buffer is full.
    ZR_ArraySetValue(&array, ZR_MakeInt(1), array);
    char buffer[1024];
    // With two self-references each level would print its content twice, so the text outgrows any
    // buffer; the 1024-byte buffer fills to 1023 characters plus the terminator.
    int64_t n = ZR_ValueFormat(nullptr, buffer, array, sizeof buffer);
    EXPECT_EQ(n, 1023);
    EXPECT_EQ(std::string(buffer, 4), "((((");
    // Three references: the test's own and one for each key that holds the array.
    EXPECT_EQ(Refs(array), 3);
    ZR_ItemRelease(array); // the cycle goes with the store
}

TEST_F(ValueText, FormatTimerAsMilliseconds) {
    // Static: the layer keeps reading it until it is removed.
    static PlatformFakeClock clock = {};
    // At 1,000,000,000 counts per second, the later jump of 3,000,000,000 counts is three seconds.
    clock.frequency = 1000000000;
    clock.counter = 123456789;
    clock.local = {2024, 3, 5, 15, 12, 34, 56, 500};
    clock.utc = clock.local;
    PlatformSetFakeClock(&clock);
    // The clock is initialised after the fake is installed, so it reads the fake counter.
    ZR_ClockInit();
    zrtimer timer = {};
    ZR_TimerInit(&timer, 5000);
    ZR_TimerPause(&timer);
    zrvalue handle = ZR_ItemAddUniq(&timer, sizeof timer, ZR_TYPE_TIMER, 0);
    clock.counter += 3000000000ll; // a paused timer does not move
    // Three seconds pass on the counter, yet Format, the integer, the double and the STRING all
    // report 5000, the paused value.
    EXPECT_EQ(Format(handle), "5000");
    EXPECT_EQ(ZR_ValueToInt(nullptr, handle), 5000);
    EXPECT_EQ(ZR_ItemToDouble(nullptr, handle), 5000.0);
    zrvalue text = ZR_ItemToString(nullptr, handle);
    EXPECT_EQ(Text(text), "5000");
    ZR_ItemRelease(text);
    ZR_ItemRelease(handle);
    // The fake is removed only after the last read, which is why the static clock must outlive
    // every timer call above.
    PlatformSetFakeClock(nullptr);
}

TEST_F(ValueText, FormatMeasure) {
    zrmeasure record = {};
    record.hasPixels = 1;
    record.pixels = 10;
    record.hasLength = 1;
    record.length = 2;
    record.scale = 1;
    zrvalue measure = ZR_ItemAddUniq(&record, sizeof record, ZR_TYPE_MEASURE, 0);
    EXPECT_TRUE(ZR_IsMeasure(measure));
    ASSERT_NE(ZR_MeasureData(measure), nullptr);
    EXPECT_EQ(ZR_MeasureData(measure)->pixels, 10.0);
    // Pixels 10 and a length of 2 print as "10+2in": pixels first, then the length with its "in"
    // suffix.
    EXPECT_EQ(Format(measure), "10+2in");
    // Nothing to show: written again with the zero forced.
    zrmeasure zero = {};
    zero.hasPixels = 1;
    zero.scale = 1;
    zrvalue empty = ZR_ItemAddUniq(&zero, sizeof zero, ZR_TYPE_MEASURE, 0);
    // An all-zero measure with only hasPixels set would otherwise print nothing; the expected text
    // is a single "0".
    EXPECT_EQ(Format(empty), "0");
    zrvalue text = ZR_ItemToString(nullptr, measure);
    EXPECT_EQ(Text(text), "10+2in");
    ZR_ItemRelease(text);
    EXPECT_FALSE(ZR_IsMeasure(ZR_MakeInt(1)));
    EXPECT_EQ(ZR_MeasureData(text), nullptr);
    ZR_ItemRelease(empty);
    ZR_ItemRelease(measure);
}

// ---------------------------------------------------------------------------
// Slot text
// ---------------------------------------------------------------------------

TEST_F(ValueText, SlotTextConvertsInPlace) {
    zrvalue slot = ZR_MakeInt(42);
    // ZR_SlotText replaces the integer in the slot with its STRING and returns that STRING's data,
    // as the pointer check below confirms.
    char *text = ZR_SlotText(nullptr, &slot);
    ASSERT_NE(text, nullptr);
    EXPECT_STREQ(text, "42");
    EXPECT_TRUE(ZR_IsString(slot));
    EXPECT_EQ(text, ZR_ItemData(slot));
    // After the conversion the slot is the STRING's only holder.
    EXPECT_EQ(Refs(slot), 1);
    // A STRING stays as it is.
    zrvalue before = slot;
    // A slot that already holds a STRING reports its length, 2 for "42", and keeps the same
    // handle.
    EXPECT_EQ(ZR_SlotTextLength(nullptr, &slot), 2u);
    EXPECT_EQ(slot, before);
    ZR_SlotRelease(&slot);

    // The old value is released: an ARRAY held only by the slot goes.
    slot = ArrayOf({ZR_MakeInt(1)});
    zrvalue array = slot;
    std::string address = AddressText(array);
    // The array's text is its address. Because the slot held the only reference, replacing it
    // frees the array.
    text = ZR_SlotTextNoInstance(&slot);
    EXPECT_EQ(text, ZR_ItemData(slot));
    EXPECT_EQ(Text(slot), address);
    EXPECT_FALSE(Live(array));
    ZR_SlotRelease(&slot);

    zrinstance automatic = {};
    automatic.numberPrecision = -1;
    slot = ZR_NumPack64(0.75);
    // With precision −1, 0.75 becomes "0.75", four characters, stored back in the slot.
    EXPECT_EQ(ZR_SlotTextLength(&automatic, &slot), 4u);
    EXPECT_EQ(Text(slot), "0.75");
    ZR_SlotRelease(&slot);

    slot = ZR_NULL_HANDLE;
    // A null handle in the slot stays null and gives no text; a null slot pointer is accepted by
    // all three calls.
    EXPECT_EQ(ZR_SlotText(nullptr, &slot), nullptr);
    EXPECT_EQ(ZR_SlotTextLength(nullptr, &slot), 0u);
    EXPECT_EQ(slot, ZR_NULL_HANDLE);
    EXPECT_EQ(ZR_SlotText(nullptr, nullptr), nullptr);
    EXPECT_EQ(ZR_SlotTextNoInstance(nullptr), nullptr);
    EXPECT_EQ(ZR_SlotTextLength(nullptr, nullptr), 0u);
}

TEST_F(ValueText, StringNew) {
    zrvalue a = ZR_StringNew(5);
    zrvalue b = ZR_StringNew(5);
    // Two new STRINGs of the same size are separate items, not interned, each filled with five
    // zero bytes.
    EXPECT_NE(a, b);
    EXPECT_TRUE(ZR_IsString(a));
    EXPECT_FALSE(Interned(a));
    EXPECT_EQ(Refs(a), 1);
    EXPECT_EQ(Text(a), std::string(5, '\0'));
    zrvalue zero = ZR_StringNew(0);
    EXPECT_EQ(ZR_ItemLength(zero), 0u);
    // One byte over ZR_MEM_MAX_SIZE is refused with the null handle.
    EXPECT_EQ(ZR_StringNew(ZR_MEM_MAX_SIZE + 1), ZR_NULL_HANDLE);
    for (zrvalue v : {a, b, zero})
        ZR_ItemRelease(v);
}

// ---------------------------------------------------------------------------
// BSTRING
// ---------------------------------------------------------------------------

std::u16string Units(zrvalue handle) {
    // Copies record->length units starting at ZR_BStringUnits, so the result outlives the item.
    zrbstring *record = reinterpret_cast<zrbstring *>(ZR_ItemData(handle));
    const uint16_t *units = ZR_BStringUnits(record);
    return std::u16string(units, units + record->length);
}

TEST_F(ValueText, BStringNew) {
    const uint16_t source[] = {0x41, 0x20AC, 0x1FF};
    zrvalue b = ZR_BStringNew(source, 3);
    EXPECT_TRUE(ZR_IsBString(b));
    // The item length is twice the unit count plus six, 12 bytes for three units.
    EXPECT_EQ(ZR_ItemLength(b), 2u * 3u + 6u);
    EXPECT_EQ(Units(b), std::u16string(u"A\u20AC\u01FF"));
    // A zero unit follows the last one, at index 3, outside the counted length.
    EXPECT_EQ(ZR_BStringUnits(reinterpret_cast<zrbstring *>(ZR_ItemData(b)))[3], 0);
    EXPECT_EQ(Refs(b), 1);
    // A null source gives the requested count of zero units.
    zrvalue blank = ZR_BStringNew(nullptr, 2);
    EXPECT_EQ(Units(blank), std::u16string(2, u'\0'));
    EXPECT_EQ(ZR_BStringNew(nullptr, ZR_MEM_MAX_SIZE), ZR_NULL_HANDLE);

    // Back to text: the low 8 bits of each unit.
    zrvalue text = ZR_ItemToString(nullptr, b);
    // Low bytes: 0x41 stays 'A', 0x20AC gives 0xAC and 0x1FF gives 0xFF. The result is a fresh
    // STRING that is not interned.
    EXPECT_EQ(Text(text), "A\xAC\xFF");
    EXPECT_FALSE(Interned(text));
    ZR_ItemRelease(text);
    for (zrvalue v : {b, blank})
        ZR_ItemRelease(v);
}

TEST_F(ValueText, ValueToBString) {
    // liveCount is sampled first so each conversion below can be shown to leave no item behind.
    uint32_t live = ZR_Items.liveCount;
    zrvalue abc = Str("abc");
    zrvalue b = ZR_ValueToBString(nullptr, abc);
    EXPECT_TRUE(ZR_IsBString(b));
    EXPECT_EQ(Units(b), std::u16string(u"abc"));
    EXPECT_EQ(Refs(b), 1);
    // The BSTRING does not hold the source STRING, whose count stays at 1.
    EXPECT_EQ(Refs(abc), 1);
    // A BSTRING is its own, one more reference.
    EXPECT_EQ(ZR_ValueToBString(nullptr, b), b);
    EXPECT_EQ(Refs(b), 2);
    ZR_ItemRelease(b);
    ZR_ItemRelease(b);
    ZR_ItemRelease(abc);
    EXPECT_EQ(ZR_Items.liveCount, live);

    struct Row {
        zrvalue value;
        std::u16string units;
    } rows[] = {
        {ZR_MakeInt(-123), u"-123"},
        {ZR_NumPack64(2.5), u"2.50000000000000"},
        {ZR_NULL_HANDLE, u""},
    };
    for (const Row &row : rows) {
        // Non-STRING values pass through a STRING first ("-123", or the default 14-decimal float),
        // which is released before the BSTRING returns. The null handle gives zero units.
        zrvalue wide = ZR_ValueToBString(nullptr, row.value);
        EXPECT_EQ(Units(wide), row.units);
        ZR_ItemRelease(wide);
        // The STRING in between is gone.
        EXPECT_EQ(ZR_Items.liveCount, live);
    }

    // Windows-1252 widening; the way back keeps only the low byte.
    zrvalue high = Str("\x80\x81\xE9");
    zrvalue wide = ZR_ValueToBString(nullptr, high);
    // 0x80 widens to U+20AC and 0xE9 to U+00E9, while 0x81 keeps its own value, U+0081.
    EXPECT_EQ(Units(wide), std::u16string(u"\u20AC\u0081\u00E9"));
    zrvalue back = ZR_ItemToString(nullptr, wide);
    // U+20AC keeps only 0xAC, so the round trip changes the first byte while 0x81 and 0xE9
    // survive.
    EXPECT_EQ(Text(back), "\xAC\x81\xE9");
    for (zrvalue v : {high, wide, back})
        ZR_ItemRelease(v);
}

TEST_F(ValueText, SlotBStrings) {
    zrvalue slot = ZR_MakeInt(12345);
    EXPECT_FALSE(ZR_SlotIsBString(&slot));
    // Asking for the length converts the integer slot in place: "12345" gives five units, and the
    // slot then holds a BSTRING.
    EXPECT_EQ(ZR_SlotBStringLength(nullptr, &slot), 5u);
    EXPECT_TRUE(ZR_SlotIsBString(&slot));
    zrvalue converted = slot;
    // A slot that already holds a BSTRING hands back its units without replacing the handle.
    uint16_t *units = ZR_SlotBStringChars(nullptr, &slot);
    EXPECT_EQ(slot, converted);
    ASSERT_NE(units, nullptr);
    EXPECT_EQ(std::u16string(units, units + 5), std::u16string(u"12345"));
    EXPECT_EQ(Refs(slot), 1);
    ZR_SlotRelease(&slot);

    // The slot's STRING is released for its BSTRING.
    slot = Str("xy");
    zrvalue text = slot;
    // "xy" becomes two units. Since the slot held the STRING's only reference, the STRING is
    // freed.
    EXPECT_EQ(ZR_SlotBStringLength(nullptr, &slot), 2u);
    EXPECT_FALSE(Live(text));
    ZR_SlotRelease(&slot);

    slot = ZR_NULL_HANDLE;
    // A null handle stays null with no units, and a null slot pointer is accepted by every slot
    // call.
    EXPECT_EQ(ZR_SlotBStringLength(nullptr, &slot), 0u);
    EXPECT_EQ(ZR_SlotBStringChars(nullptr, &slot), nullptr);
    EXPECT_EQ(slot, ZR_NULL_HANDLE);
    EXPECT_EQ(ZR_SlotBStringLength(nullptr, nullptr), 0u);
    EXPECT_EQ(ZR_SlotBStringChars(nullptr, nullptr), nullptr);
    EXPECT_FALSE(ZR_SlotIsBString(nullptr));
}

} // namespace
