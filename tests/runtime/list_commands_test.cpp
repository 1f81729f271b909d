// The string search, slicing, flattening, sorting, reversing, array search
// and key renumbering command bodies.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <random>

#include "instance_fixture.h"
#include "platform/crt.h"

namespace {

// A fixture with helpers that build ARRAYs from values and print them, used by the command tests
// below.
class ListCommands : public InstanceFixture {
  protected:
    // Values are appended in order, so the keys that Dump prints start at 0.
    static zrvalue ArrayOf(std::initializer_list<zrvalue> values) {
        zrvalue array = ZR_ArrayNew();
        for (zrvalue v : values)
            ZR_ArrayAppend(&array, v, ZR_NULL_HANDLE);
        return array;
    }
    // The ARRAY's keys and values as "k:v k:v".
    static std::string Dump(zrvalue array) {
        std::string out;
        zrarray *record = ZR_ArrayData(array);
        // A value that is not an ARRAY has no record and prints as the empty string.
        for (int64_t pos = 0; record && pos < record->count; pos++) {
            zrelement *e = ZR_ArrayRecAt(record, pos);
            out += (pos ? " " : "") + CellText(e->key) + ":" + CellText(e->value);
        }
        return out;
    }
};

// A short way to make an integer value.
zrvalue I(int64_t n) {
    return ZR_MakeInt(n);
}

// With haystack "abcabc" and needle "bc", the matches start at 0-based positions 1 and 4. Modes 1
// and 2 give the first match 1-based (2) and 0-based (1); modes 7 and 8 do the same for the last
// match (5 and 4). The other modes return text around a match: mode 3 gives "a" before the first,
// mode 6 gives "bcabc" from it onward, and mode 11 gives the empty text after the last. With
// countOnly set, mode 5 counts overlapping matches, 3 in "aaaa".
TEST_F(ListCommands, StringSearchModes) {
    auto S = [](const char *t) { return ZR_ItemAddCString(t, 0); };
    struct Row {
        const char *name;
        std::function<std::vector<zrvalue>()> args;
        uint32_t mode;
        uint8_t countOnly;
        const char *result;
    } rows[] = {
        {"mode 1",
         [&] {
             return std::vector<zrvalue>{S("abcabc"), S("bc")};
         },
         1, 0, "2"},
        {"mode 2",
         [&] {
             return std::vector<zrvalue>{S("abcabc"), S("bc")};
         },
         2, 0, "1"},
        {"mode 7",
         [&] {
             return std::vector<zrvalue>{S("abcabc"), S("bc")};
         },
         7, 0, "5"},
        {"mode 8",
         [&] {
             return std::vector<zrvalue>{S("abcabc"), S("bc")};
         },
         8, 0, "4"},
        {"mode 3",
         [&] {
             return std::vector<zrvalue>{S("abcabc"), S("bc")};
         },
         3, 0, "a"},
        {"mode 4",
         [&] {
             return std::vector<zrvalue>{S("abcabc"), S("bc")};
         },
         4, 0, "abc"},
        {"mode 5",
         [&] {
             return std::vector<zrvalue>{S("abcabc"), S("bc")};
         },
         5, 0, "abc"},
        {"mode 6",
         [&] {
             return std::vector<zrvalue>{S("abcabc"), S("bc")};
         },
         6, 0, "bcabc"},
        {"mode 9",
         [&] {
             return std::vector<zrvalue>{S("abcabc"), S("bc")};
         },
         9, 0, "abca"},
        {"mode 10",
         [&] {
             return std::vector<zrvalue>{S("abcabc"), S("bc")};
         },
         10, 0, "abcabc"},
        {"mode 11",
         [&] {
             return std::vector<zrvalue>{S("abcabc"), S("bc")};
         },
         11, 0, ""},
        {"mode 12",
         [&] {
             return std::vector<zrvalue>{S("abcabc"), S("bc")};
         },
         12, 0, "bc"},
        {"count overlapping",
         [&] {
             return std::vector<zrvalue>{S("aaaa"), S("aa")};
         },
         5, 1, "3"},
        {"mode 1 start 3",
         [&] {
             // From 1-based start 3 the forward search skips the match at 2 and finds the one at
             // 5, while the backward mode 7 finds 2.
             return std::vector<zrvalue>{S("abcabc"), S("bc"), I(3)};
         },
         1, 0, "5"},
        {"mode 7 start 3",
         [&] {
             return std::vector<zrvalue>{S("abcabc"), S("bc"), I(3)};
         },
         7, 0, "2"},
        {"mode 1 end 4",
         [&] {
             // With the third and fourth arguments 1 and 4, "bc" at positions 2 to 3 is found, but
             // "ca" at positions 3 to 4 is not.
             return std::vector<zrvalue>{S("abcabc"), S("bc"), I(1), I(4)};
         },
         1, 0, "2"},
        {"end cuts a match",
         [&] {
             return std::vector<zrvalue>{S("abcabc"), S("ca"), I(1), I(4)};
         },
         1, 0, "0"},
        {"needle longer",
         [&] {
             return std::vector<zrvalue>{S("ab"), S("abc")};
         },
         1, 0, "0"},
        {"empty needle mode 1",
         [&] {
             // An empty needle matches at once: forward it is at 1-based 1, but 0-based mode 2
             // gives 0. Backward it is one past the last character, 4 or 3.
             return std::vector<zrvalue>{S("abc"), S("")};
         },
         1, 0, "1"},
        {"empty needle mode 7",
         [&] {
             return std::vector<zrvalue>{S("abc"), S("")};
         },
         7, 0, "4"},
        {"empty needle mode 8",
         [&] {
             return std::vector<zrvalue>{S("abc"), S("")};
         },
         8, 0, "3"},
        {"empty needle mode 2",
         [&] {
             return std::vector<zrvalue>{S("abc"), S("")};
         },
         2, 0, "0"},
        {"slice becomes a number",
         [&] {
             // The slice "123" prints as a number, as the row's name states.
             return std::vector<zrvalue>{S("x123"), S("1")};
         },
         6, 0, "123"},
        {"backward start beyond the end (mode 7)",
         [&] {
             // A backward start of 6 still finds the match at 5, which ends at the last character.
             return std::vector<zrvalue>{S("abcabc"), S("bc"), I(6)};
         },
         7, 0, "5"},
        {"backward start beyond the end (mode 8)",
         [&] {
             return std::vector<zrvalue>{S("abcabc"), S("bc"), I(5)};
         },
         8, 0, "4"},
        {"fewer than two arguments", [&] { return std::vector<zrvalue>{S("abc")}; }, 2, 0, "-1"},
        {"no match in mode 3",
         [&] {
             return std::vector<zrvalue>{S("abc"), S("q")};
         },
         3, 0, "null"},
        {"mode outside 1-12",
         [&] {
             return std::vector<zrvalue>{S("abc"), S("b")};
         },
         13, 0, "null"},
        {"array haystack",
         [&] {
             // With an ARRAY haystack or needle the result is an ARRAY holding one answer per
             // element, keyed from 0.
             return std::vector<zrvalue>{ArrayOf({S("xbc"), S("q")}), S("bc")};
         },
         1, 0, "[0:2 1:0]"},
        {"array needle",
         [&] {
             return std::vector<zrvalue>{S("abcabc"), ArrayOf({S("c"), S("z")})};
         },
         2, 0, "[0:2 1:0]"},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        std::vector<zrvalue> args = row.args();
        ClearStack();
        ZR_StackPushFrame(&inst);
        // Arguments are pushed from last to first, the same order that PushArgs uses.
        for (size_t i = args.size(); i-- > 0;)
            ZR_StackPushResult(&inst, args[i]);
        ZR_StrSearchArgs(&inst, row.mode, row.countOnly);
        // The frame and its arguments are replaced by a single result cell.
        ASSERT_EQ(ZR_StackDepth(&inst), 1);
        zrvalue r = ZR_StackCell(&inst, 0);
        EXPECT_EQ(ZR_IsArray(r) ? "[" + Dump(r) + "]" : CellText(r), row.result);
        // Mode 11 prints as empty text, so this check shows the result is an empty string and not
        // some other value.
        if (!strcmp(row.name, "mode 11")) {
            EXPECT_TRUE(ZR_IsString(r));
        }
    }
}

// The rows show a 0-based start with clamping to the text. Start -2 with count 4 keeps only "ab",
// since the part before 0 is dropped. A start past the end or a negative count gives "", and a
// count that runs past the end stops at "def".
TEST_F(ListCommands, SliceClamping) {
    struct Row {
        int64_t s, n;
        const char *result;
    } rows[] = {{-2, 4, "ab"}, {9, 3, ""}, {1, -1, ""}, {3, 9, "def"}, {1, 2, "bc"}};
    for (const Row &row : rows) {
        zrvalue v = ZR_StringSlice(&inst, "abcdef", 6, row.s, row.n);
        EXPECT_EQ(Text(v), row.result);
        ZR_ItemRelease(v);
    }
    // A null text gives the null handle and no string.
    EXPECT_EQ(ZR_StringSlice(&inst, nullptr, 0, 0, 0), ZR_NULL_HANDLE);
}

// Pushes a frame and the arguments given first argument first.
void PushArgs(zrinstance *inst, std::initializer_list<zrvalue> args) {
    ZR_StackPushFrame(inst);
    std::vector<zrvalue> list(args);
    for (size_t i = list.size(); i-- > 0;)
        ZR_StackPushResult(inst, list[i]);
}

TEST_F(ListCommands, SortReverseAndFlatten) {
    auto S = [](const char *t) { return ZR_ItemAddCString(t, 0); };
    // self holds itself as its only element; the rows use it to check that reverse does not expand
    // the array without end.
    zrvalue self = ZR_ArrayNew();
    ZR_ArrayAppend(&self, self, ZR_NULL_HANDLE);
    struct Row {
        const char *name;
        std::function<void()> load;
        std::function<int64_t()> op;
        const char *after;
        std::vector<int32_t> codes;
    } rows[] = {
        {"sort integers",
         [&] {
             PushArgs(&inst, {I(10), I(9), I(2)});
         },
         [&] { return ZR_ArgsSort(&inst); },
         "2 9 10",
         {}},
        {"sort with a string compares texts",
         [&] {
             // If any argument is a string, the values are compared as texts, and "10" sorts
             // before "9".
             PushArgs(&inst, {I(10), S("9")});
         },
         [&] { return ZR_ArgsSort(&inst); },
         "10 9",
         {}},
        {"sort mixed kinds",
         [&] {
             // Floats and integers are compared by number, and a float prints with 14 decimals.
             PushArgs(&inst, {ZR_NumPack64(2.5), I(3), I(-1)});
         },
         [&] { return ZR_ArgsSort(&inst); },
         "-1 2.50000000000000 3",
         {}},
        {"reverse flattens first",
         [&] {
             PushArgs(&inst, {S("a"), ArrayOf({S("x"), S("y")}), S("b")});
         },
         [&] { return ZR_ArgsReverse(&inst); },
         "b a y x",
         {}},
        {"flatten keeps an inner array whole",
         [&] {
             PushArgs(&inst, {S("a"), ArrayOf({ArrayOf({S("p"), S("q")}), S("y")})});
         },
         [&] {
             // Flatten works on the argument count of the popped frame, passed by pointer. The
             // count it returns is checked against the stack depth below.
             int64_t n = ZR_StackPopFrame(&inst);
             return ZR_ArgsFlatten(&inst, &n);
         },
         "ARRAY y a",
         {}},
        {"reverse of a self-containing array ends",
         [&] {
             PushArgs(&inst, {ZR_ItemAddRef(self), I(1)});
         },
         [&] { return ZR_ArgsReverse(&inst); },
         "1 ARRAY",
         {}},
        {"an array larger than the free cells stays whole",
         [&] {
             // Once the stack is cut to 5 cells, the four-element ARRAY no longer fits. It stays
             // whole and one error, code -9, is recorded.
             UseStack(5);
             PushArgs(&inst, {S("a"), ArrayOf({I(1), I(2), I(3), I(4)}), S("b")});
         },
         [&] { return ZR_ArgsReverse(&inst); },
         "b ARRAY a",
         {-9}},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        // The stack is reset to 64 cells for each row, so the smaller stack set in a load lambda
        // lasts for that row only.
        UseStack(64);
        row.load();
        // The hooks are reset after loading, so only errors raised by the operation are recorded.
        RecordingHooksReset();
        int64_t n = row.op();
        EXPECT_EQ(Show(), row.after);
        EXPECT_EQ(n, ZR_StackDepth(&inst));
        EXPECT_EQ(RecordedErrorCodes(), row.codes);
        EXPECT_TRUE(GuardsIntact());
    }
    ClearStack();
    // Deleting self's element breaks the cycle, so the release that follows can free the ARRAY.
    ZR_ArrayDeleteAt(nullptr, ZR_ArrayData(self), 0, 1);
    ZR_ItemRelease(self);
    for (const char *t : {"x", "y", "p", "q"})
        ZR_ItemRelease(Str(t)), ZR_ItemRelease(Str(t));
}

// A comparison with a string converts the integer to text in place: afterwards a is the string
// "10", and "10" sorts before "9".
TEST_F(ListCommands, ValueOrderConvertsToText) {
    zrvalue a = I(10), b = Str("9");
    EXPECT_EQ(ZR_ValueCompare(&a, &b), -1);
    EXPECT_TRUE(ZR_IsString(a));
    EXPECT_EQ(Text(a), "10");
    ZR_ItemRelease(a);
    ZR_ItemRelease(b);
}

// Comparing against std::stable_sort on (key, original index) pairs shows that equal keys keep
// their input order. The fixed seed makes the rounds repeatable, and n ranges from 0 to 69, so
// empty input is covered.
TEST(PlatformQsort, AgreesWithStableSortAndSurvivesBadComparators) {
    std::mt19937 random(12345);
    for (int round = 0; round < 200; round++) {
        size_t n = random() % 70;
        std::vector<std::pair<int, int>> items(n);
        for (size_t i = 0; i < n; i++)
            items[i] = {int(random() % 10), int(i)};
        std::vector<std::pair<int, int>> expected = items;
        std::stable_sort(expected.begin(), expected.end(),
                         [](const auto &x, const auto &y) { return x.first < y.first; });
        PlatformQsort(items.data(), n, sizeof items[0], [](const void *x, const void *y) {
            int a = static_cast<const std::pair<int, int> *>(x)->first;
            int b = static_cast<const std::pair<int, int> *>(y)->first;
            return a < b ? -1 : (a > b ? 1 : 0);
        });
        EXPECT_EQ(items, expected);
        // A comparator that answers at random still leaves a permutation.
        std::vector<int> values(n);
        for (size_t i = 0; i < n; i++)
            values[i] = int(i);
        // This comparator ignores its arguments, so only the set of values can be checked, not
        // their order.
        PlatformQsort(values.data(), n, sizeof(int),
                      [](const void *, const void *) { return int(rand() % 3) - 1; });
        std::sort(values.begin(), values.end());
        for (size_t i = 0; i < n; i++)
            EXPECT_EQ(values[i], int(i));
    }
}

TEST_F(ListCommands, ArraySearch) {
    auto S = [](const char *t) { return ZR_ItemAddCString(t, 0); };
    zrvalue fruit = ZR_ArrayNew();
    ZR_ArraySetValue(&fruit, I(1), S("apple"));
    ZR_ArraySetValue(&fruit, I(2), S("banana"));
    ZR_ArraySetValue(&fruit, I(3), S("avocado"));
    // Built with ArrayOf, so the keys run from 0 to 3.
    zrvalue numbers = ArrayOf({ZR_NumPack64(2.5), S("2.50"), ZR_NumPack64(2.4999), I(7)});
    zrvalue rows = ZR_ArrayNew();
    // Each row ARRAY holds an id under key 10 and a name under key 20.
    const char *names[] = {"apple", "avocado", "kiwi"}, *ids[] = {"x", "y", "z"};
    for (int r = 0; r < 3; r++) {
        zrvalue row = ZR_ArrayNew();
        ZR_ArraySetValue(&row, I(10), S(ids[r]));
        ZR_ArraySetValue(&row, I(20), S(names[r]));
        ZR_ArraySetValue(&rows, I(r + 1), row);
        ZR_ItemRelease(row);
    }
    // A header row naming the columns, then data rows keyed by the names.
    zrvalue named = ZR_ArrayNew();
    const char *cells[3][2] = {{"id", "name"}, {"x", "apple"}, {"y", "kiwi"}};
    for (int r = 0; r < 3; r++) {
        zrvalue row = ZR_ArrayNew();
        zrvalue id = S("id"), name = S("name");
        ZR_ArraySetValue(&row, id, S(cells[r][0]));
        ZR_ArraySetValue(&row, name, S(cells[r][1]));
        ZR_ItemRelease(id), ZR_ItemRelease(name);
        ZR_ArraySetValue(&named, I(r + 1), row);
        ZR_ItemRelease(row);
    }
    // Binding fruit as a variable lets the "by variable name" row pass the text "fruit" in place
    // of the ARRAY.
    Set(0, "fruit", fruit);
    struct Row {
        const char *name;
        std::function<void()> load;
        int64_t skip;
        uint8_t negate;
        const char *result;
    } table[] = {
        {"wildcard",
         [&] {
             PushArgs(&inst, {ZR_ItemAddRef(fruit), S("a*")});
         },
         0, 0, "0:1 1:3"},
        {"wildcard negated",
         [&] {
             PushArgs(&inst, {ZR_ItemAddRef(fruit), S("a*")});
         },
         0, 1, "0:2"},
        {"by variable name, text any case",
         [&] {
             PushArgs(&inst, {S("fruit"), S("BANANA")});
         },
         0, 0, "0:2"},
        {"float needle",
         [&] {
             PushArgs(&inst, {ZR_ItemAddRef(numbers), ZR_NumPack64(2.5)});
         },
         0, 0, "0:0 1:1"},
        {"integer needle",
         [&] {
             PushArgs(&inst, {ZR_ItemAddRef(numbers), I(7)});
         },
         0, 0, "0:3"},
        {"skip",
         [&] {
             PushArgs(&inst, {ZR_ItemAddRef(fruit), S("a*")});
         },
         1, 0, "0:3"},
        {"numeric column",
         [&] {
             PushArgs(&inst, {ZR_ItemAddRef(rows), S("a*"), I(20)});
         },
         0, 0, "0:1 1:2"},
        {"text column",
         [&] {
             PushArgs(&inst, {ZR_ItemAddRef(named), S("a*"), S("NAME")});
         },
         0, 0, "0:2"},
        {"text column that names nothing is a key",
         [&] {
             PushArgs(&inst, {ZR_ItemAddRef(named), S("a*"), S("other")});
         },
         0, 0, ""},
        {"keys, ending at one that is missing",
         [&] {
             PushArgs(&inst, {ZR_ItemAddRef(fruit), S("a*"), I(3), I(9), I(1)});
         },
         0, 0, "0:3"},
        {"keys as an array",
         [&] {
             PushArgs(&inst, {ZR_ItemAddRef(fruit), S("a*"), ArrayOf({I(2), I(3)})});
         },
         0, 0, "0:3"},
        {"too few arguments", [&] { PushArgs(&inst, {ZR_ItemAddRef(fruit)}); }, 0, 0, ""},
        {"no array",
         [&] {
             PushArgs(&inst, {S("nothing"), S("a*")});
         },
         0, 0, ""},
    };
    for (const Row &row : table) {
        SCOPED_TRACE(row.name);
        ClearStack();
        row.load();
        ZR_ArraySearchArgs(&inst, row.skip, row.negate);
        ASSERT_EQ(ZR_StackDepth(&inst), 1);
        EXPECT_EQ(Dump(ZR_StackCell(&inst, 0)), row.result);
    }
    // The searches left fruit unchanged.
    EXPECT_EQ(Dump(fruit), "1:apple 2:banana 3:avocado");
    ClearStack();
    for (zrvalue v : {fruit, numbers, rows, named})
        ZR_ItemRelease(v);
}

// A search reads the texts of the searched values without writing them
// back: rows stay ARRAYs and numbers keep their digits, with the same
// results as before.
TEST_F(ListCommands, ArraySearchLeavesTheArrayAsItWas) {
    auto S = [](const char *t) { return ZR_ItemAddCString(t, 0); };
    zrvalue row = ArrayOf({S("x")});
    zrvalue values = ArrayOf({ZR_NumPack64(2.675), ZR_ItemAddRef(row), I(7)});
    zrvalue before[3];
    // The handles are recorded before the searches so that they can be compared with the same
    // slots afterwards.
    for (int64_t k = 0; k < 3; k++)
        before[k] = ZR_ArrayValueAt(ZR_ArrayData(values), k);
    ClearStack();
    PushArgs(&inst, {ZR_ItemAddRef(values), S("7")});
    ZR_ArraySearchArgs(&inst, 0, 0);
    ASSERT_EQ(ZR_StackDepth(&inst), 1);
    EXPECT_EQ(Dump(ZR_StackCell(&inst, 0)), "0:2");
    ClearStack();
    PushArgs(&inst, {ZR_ItemAddRef(values), S("nothing")});
    ZR_ArraySearchArgs(&inst, 0, 0);
    EXPECT_EQ(Dump(ZR_StackCell(&inst, 0)), "");
    for (int64_t k = 0; k < 3; k++)
        EXPECT_EQ(ZR_ArrayValueAt(ZR_ArrayData(values), k), before[k]) << k;
    EXPECT_TRUE(ZR_IsArray(ZR_ArrayValueAt(ZR_ArrayData(values), 1)));
    // The float still holds 2.675 exactly, with no trip through its text.
    EXPECT_EQ(ZR_ValueToDouble(&inst, ZR_ArrayValueAt(ZR_ArrayData(values), 0)), 2.675);
    ClearStack();
    ZR_ItemRelease(values);
    ZR_ItemRelease(row);
}

// Keys given as an ARRAY that holds itself: every expansion yields a key
// and the ARRAY again. The expansions of the whole search share one bound,
// so the search ends.
TEST_F(ListCommands, ArraySearchWithSelfHoldingKeys) {
    auto S = [](const char *t) { return ZR_ItemAddCString(t, 0); };
    zrvalue fruit = ArrayOf({S("apple"), S("avocado")});
    zrvalue keys = ZR_ArrayNew();
    ZR_ArraySetValue(&keys, I(1), I(1));
    // Element 2 is keys itself, so each expansion yields key 1 and then the ARRAY again.
    ZR_ArraySetValue(&keys, I(2), keys);
    ClearStack();
    PushArgs(&inst, {ZR_ItemAddRef(fruit), S("a*"), ZR_ItemAddRef(keys)});
    ZR_ArraySearchArgs(&inst, 0, 0);
    ASSERT_EQ(ZR_StackDepth(&inst), 1);
    // Only the start of the result is checked, because its length depends on the shared bound. Key
    // 1, avocado, matches on every expansion.
    EXPECT_EQ(Dump(ZR_StackCell(&inst, 0)).substr(0, 8), "0:1 1:1 ");
    ClearStack();
    ZR_ArraySetValue(&keys, I(2), I(0)); // the cycle goes before the release
    ZR_ItemRelease(keys);
    ZR_ItemRelease(fruit);
}

// The string search over an ARRAY haystack or needle reads each element's
// text without writing it back: a row stays an ARRAY, a number keeps its
// digits, a text stays the same item; the results are as before.
TEST_F(ListCommands, StringSearchLeavesItsArraysAsTheyWere) {
    auto S = [](const char *t) { return ZR_ItemAddCString(t, 0); };
    zrvalue row = ArrayOf({S("x")});
    zrvalue text = S("a0.125");
    zrvalue values =
        ArrayOf({ZR_NumPack64(0.125), ZR_ItemAddRef(row), I(125), ZR_ItemAddRef(text)});
    struct Row {
        const char *name;
        bool arrayIsHaystack;
        const char *fixed;
        uint32_t mode;
        const char *result;
    } rows[] = {
        // The texts are "0.", the row's own text (digits), "125" and
        // "a0.125".
        {"haystack, position", true, "a0", 1, "0:0 1:0 2:0 3:1"},
        {"haystack, slice after", true, ".", 5, "0: 1:0 2:0 3:125"},
        {"needle, position", false, "x0.125000a0.125", 2, "0:1 1:0 2:3 3:9"},
    };
    zrvalue before[4];
    for (int64_t k = 0; k < 4; k++)
        before[k] = ZR_ArrayValueAt(ZR_ArrayData(values), k);
    for (const Row &r : rows) {
        SCOPED_TRACE(r.name);
        ClearStack();
        if (r.arrayIsHaystack)
            PushArgs(&inst, {ZR_ItemAddRef(values), S(r.fixed)});
        else
            PushArgs(&inst, {S(r.fixed), ZR_ItemAddRef(values)});
        ZR_StrSearchArgs(&inst, r.mode, 0);
        ASSERT_EQ(ZR_StackDepth(&inst), 1);
        EXPECT_EQ(Dump(ZR_StackCell(&inst, 0)), r.result);
        // After each row, every slot still holds the same handle it held before.
        for (int64_t k = 0; k < 4; k++)
            EXPECT_EQ(ZR_ArrayValueAt(ZR_ArrayData(values), k), before[k]) << k;
    }
    EXPECT_TRUE(ZR_IsArray(ZR_ArrayValueAt(ZR_ArrayData(values), 1)));
    EXPECT_EQ(ZR_ValueToDouble(&inst, ZR_ArrayValueAt(ZR_ArrayData(values), 0)), 0.125);
    ClearStack();
    ZR_ItemRelease(values);
    ZR_ItemRelease(row);
    ZR_ItemRelease(text);
}

// 63 keys and the ARRAY itself: each expansion pushes 64 cells and tests
// 63 keys, so a bound on expansions alone let the result grow to 2^20 x 42
// keys. The search's work is bounded as a whole: keys tested and cells
// pushed together.
TEST_F(ListCommands, ArraySearchWorkBoundedWithSelfHoldingKeys) {
    // The stack has room for the 64 cells that each expansion pushes.
    UseStack(256);
    auto S = [](const char *t) { return ZR_ItemAddCString(t, 0); };
    zrvalue fruit = ArrayOf({S("apple"), S("avocado"), S("banana")});
    zrvalue keys = ZR_ArrayNew();
    // Keys 1 to 63 cycle through the values 0, 1 and 2, and key 64 below holds the ARRAY.
    for (int64_t k = 1; k <= 63; k++)
        ZR_ArraySetValue(&keys, I(k), I((k - 1) % 3));
    ZR_ArraySetValue(&keys, I(64), keys);
    ClearStack();
    PushArgs(&inst, {ZR_ItemAddRef(fruit), S("a*"), ZR_ItemAddRef(keys)});
    ZR_ArraySearchArgs(&inst, 0, 0);
    ASSERT_EQ(ZR_StackDepth(&inst), 1);
    zrarray *result = ZR_ArrayData(ZR_StackCell(&inst, 0));
    ASSERT_NE(result, nullptr);
    // Keys 0 (apple) and 1 (avocado) match, 2 (banana) does not: 42 of the
    // 63 keys of a round, which costs 65 for the expansion and 63 for the
    // tests.
    int64_t rounds = ZR_SEARCH_WORK_MAX / (65 + 63);
    // The result may be up to one round's 42 keys either side of the estimate, because the bound
    // can fall partway through a round.
    EXPECT_GE(result->count, (rounds - 1) * 42);
    EXPECT_LE(result->count, (rounds + 1) * 42);
    EXPECT_EQ(Dump(ZR_StackCell(&inst, 0)).substr(0, 24), "0:0 1:1 2:0 3:1 4:0 5:1 ");
    ClearStack();
    ZR_ArraySetValue(&keys, I(64), I(0)); // the cycle goes before the release
    ZR_ItemRelease(keys);
    ZR_ItemRelease(fruit);
}

TEST_F(ListCommands, ShiftKeys) {
    auto S = [](const char *t) { return ZR_ItemAddCString(t, 0); };
    struct Row {
        const char *name;
        std::vector<zrvalue> keys;
        int64_t at, n;
        const char *after;
    } rows[] = {
        {"insert two", {I(1), I(2), I(3)}, 2, 2, "1:v1 2:null 3:null 4:v2 5:v3"},
        {"delete one", {I(1), I(2), I(3)}, 2, -1, "1:v1 2:v3"},
        {"floats and strings stay",
         {I(1), I(2), ZR_NumPack64(2.5), I(3), S("x")},
         2,
         1,
         "1:v1 2:null 2.50000000000000:v3 3:v2 4:v4 x:v5"},
        {"delete with a string key after", {I(1), I(2), I(3), S("x")}, 2, -1, "1:v1 2:v3 x:v4"},
        {"no such key", {I(1), I(2)}, 5, 1, "1:v1 2:v2"},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        zrvalue array = ZR_ArrayNew();
        int v = 1;
        for (zrvalue key : row.keys) {
            std::string value = "v" + std::to_string(v++);
            zrvalue text = S(value.c_str());
            ZR_ArraySetValue(&array, key, text);
            ZR_ItemRelease(text);
        }
        ZR_ArrayShiftKeys(&array, row.at, row.n, nullptr);
        EXPECT_EQ(Dump(array), row.after);
        // The ARRAY's count must agree with the record's element container after the shift.
        EXPECT_EQ(ZR_ArrayCount(array), int64_t(ZR_ArrayData(array)->elements.count));
        ZR_ItemRelease(array);
    }
    ZR_ItemRelease(S("x"));
    ZR_ItemRelease(S("x"));
    ZR_ItemRelease(S("x"));
}

// The slot handed in is an element of the ARRAY being renumbered: a[1]
// holds a itself. Moving a[1] takes its node away; the inserted keys still
// land in a, and a lives on as long as its holders do.
TEST_F(ListCommands, ShiftKeysThroughASlotInsideTheArray) {
    struct Row {
        const char *name;
        int64_t at, n;
        const char *after;
    } rows[] = {
        {"insert before the slot", 1, 2, "1:null 2:null 3:self 4:v2"},
        {"delete the slot's element", 1, -1, "1:v2"},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        zrvalue array = ZR_ArrayNew();
        ZR_ArraySetValue(&array, I(1), array);
        zrvalue text = ZR_ItemAddCString("v2", 0);
        ZR_ArraySetValue(&array, I(2), text);
        ZR_ItemRelease(text);
        // slot points into a's own element 1, the one that holds a.
        zrvalue *slot = &ZR_ArrayGet(&array, I(1), 1)->value;
        // The shift goes through slot, which may not outlive the move, so the result is read back
        // through the local handle.
        ZR_ArrayShiftKeys(slot, row.at, row.n, nullptr);
        std::string dump;
        zrarray *record = ZR_ArrayData(array);
        ASSERT_NE(record, nullptr);
        for (int64_t i = 0; i < record->count; i++) {
            zrelement *element = ZR_ArrayRecAt(record, i);
            dump += (dump.empty() ? "" : " ") +
                    std::to_string(ZR_ValueToInt64(nullptr, element->key)) + ":" +
                    (element->value == array ? std::string("self") : CellText(element->value));
        }
        EXPECT_EQ(dump, row.after);
        // The cycle goes before the last release.
        for (int64_t i = 0; i < record->count; i++) {
            zrelement *element = ZR_ArrayRecAt(record, i);
            if (element->value == array)
                ZR_ArraySetValue(&array, element->key, I(0));
        }
        ZR_ItemRelease(array);
    }
}

} // namespace
