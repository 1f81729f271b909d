// The string wrappers and their null rules, the bounded copies, the blank
// set, and the reverse and case-insensitive searches.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>

#include "runtime/zrruntime.h"

namespace {

// Maps any return value to -1, 0 or 1, so rows that are not exact compare only the direction; for
// example, Sign(-37) is 0 - 1 = -1.
int Sign(int v) {
    return (v > 0) - (v < 0);
}

// Offset of a result in its text, -1 for null.
int64_t At(const void *result, const void *text) {
    // Subtracts the text's start from the result pointer, so a hit at "n" in "banana" gives 2. A
    // null result gives -1, which is how the rows write "not found". Rows with a null text
    // therefore expect -1 and never reach the subtraction.
    return result ? static_cast<const char *>(result) - static_cast<const char *>(text) : -1;
}

// Null ranks above every text, even "". Two nulls compare equal. This holds in the plain,
// case-insensitive and length-bounded forms alike.
TEST(StringCompare, NullRulesAndOrder) {
    using Fn = int (*)(const char *, const char *);
    // One case per row: the call, its two texts and the expected result.
    struct Row {
        const char *fn;
        Fn call;
        const char *a, *b;
        int expected;
        bool exact; // the value itself, not only its sign
    };
    Fn cmp = ZR_StrCmp;
    Fn icmp = ZR_StrICmp;
    // Capture-less lambdas convert to plain function pointers. That lets the bounded comparisons
    // sit in the same table with their length fixed at 3, 0 or 9.
    Fn ncmp3 = [](const char *a, const char *b) { return ZR_StrNCmp(a, b, 3); };
    // With n = 0 no bytes are compared, so "a" against "b" gives 0. A null still gives 1, so the
    // null rule applies even at n = 0.
    Fn ncmp0 = [](const char *a, const char *b) { return ZR_StrNCmp(a, b, 0); };
    Fn nicmp3 = [](const char *a, const char *b) { return ZR_StrNICmpNull(a, b, 3); };
    // A bound of 9 runs past both texts, so the terminator decides: "ab" against "ABc" ranks lower
    // once the case-folded "ab" matches.
    Fn nicmp9 = [](const char *a, const char *b) { return ZR_StrNICmpNull(a, b, 9); };
    const Row rows[] = {
        {"StrCmp", cmp, nullptr, nullptr, 0, true},
        {"StrCmp", cmp, nullptr, "x", 1, true},
        {"StrCmp", cmp, "x", nullptr, 1, true},
        {"StrCmp", cmp, nullptr, "", 1, true},
        {"StrCmp", cmp, "abc", "abc", 0, true},
        {"StrCmp", cmp, "abc", "abd", -1, false},
        {"StrCmp", cmp, "b", "a", 1, false},
        {"StrCmp", cmp, "abc", "ABC", 1, false},
        {"StrCmp", cmp, "\xE9", "e", 1, false}, // bytes compare unsigned
        {"StrICmp", icmp, nullptr, "x", 1, true},
        {"StrICmp", icmp, "x", nullptr, 1, true},
        {"StrICmp", icmp, nullptr, nullptr, 0, true},
        {"StrICmp", icmp, "HeLLo", "hello", 0, true},
        {"StrICmp", icmp, "a", "B", -1, false},
        {"StrICmp", icmp, "abc", "ABCD", -1, false},
        // Folding goes to lower case: these bytes lie between 'Z' and 'a'.
        {"StrICmp", icmp, "_", "A", -1, false},
        {"StrICmp", icmp, "[", "a", -1, false},
        {"StrICmp", icmp, "`", "Z", -1, false},
        {"StrICmp", icmp, "\xC9", "\xE9", -1, false}, // only ASCII folds
        {"StrNCmp 3", ncmp3, "abcX", "abcY", 0, true},
        {"StrNCmp 3", ncmp3, "abX", "abY", -1, false},
        {"StrNCmp 3", ncmp3, nullptr, nullptr, 0, true},
        {"StrNCmp 3", ncmp3, "a", nullptr, 1, true},
        {"StrNCmp 0", ncmp0, "a", "b", 0, true},
        {"StrNCmp 0", ncmp0, nullptr, "b", 1, true},
        {"StrNICmpNull 3", nicmp3, "ABCx", "abcY", 0, true},
        {"StrNICmpNull 3", nicmp3, "abX", "ABy", -1, false},
        {"StrNICmpNull 3", nicmp3, nullptr, "x", 1, true},
        {"StrNICmpNull 3", nicmp3, "x", nullptr, 1, true},
        {"StrNICmpNull 3", nicmp3, nullptr, nullptr, 0, true},
        {"StrNICmpNull 9", nicmp9, "ab", "AB", 0, true},
        {"StrNICmpNull 9", nicmp9, "ab", "ABc", -1, false},
    };
    // The trace names the function and both texts, printing "(null)` for a null pointer, since
    // streaming a null char pointer is undefined.
    for (const Row &row : rows) {
        SCOPED_TRACE(testing::Message() << row.fn << " " << (row.a ? row.a : "(null)") << " / "
                                        << (row.b ? row.b : "(null)"));
        // Both texts go through the same two-argument pointer, whatever the bound of the
        // underlying call.
        int got = row.call(row.a, row.b);
        if (row.exact)
            EXPECT_EQ(got, row.expected);
        else
            EXPECT_EQ(Sign(got), row.expected);
    }
}

// The Chr, Str and Safe searches are driven through one signature, and results are checked as
// offsets via At.
TEST(StringSearch, PlainAndSafeFamilies) {
    using Fn = const char *(*)(const char *, const char *);
    struct Row {
        const char *fn;
        Fn call;
        const char *text, *arg; // arg[0] is the character for the Chr calls
        int64_t at;
    };
    // Each Chr lambda passes only arg[0]. With arg "", that byte is the terminator, which StrChr
    // finds at offset 6 in "banana".
    Fn chr = [](const char *t, const char *a) -> const char * { return ZR_StrChr(t, a[0]); };
    Fn rchr = [](const char *t, const char *a) -> const char * { return ZR_StrRChr(t, a[0]); };
    // The Safe forms accept a null text and give null, recorded as -1.
    Fn chrSafe = [](const char *t, const char *a) -> const char * {
        return ZR_StrChrSafe(t, a[0]);
    };
    Fn rchrSafe = [](const char *t, const char *a) -> const char * {
        return ZR_StrRChrSafe(t, a[0]);
    };
    Fn str = [](const char *t, const char *a) -> const char * { return ZR_StrStr(t, a); };
    // StrStrSafe gives null when either the text or the needle is null. Plain StrStr with an empty
    // needle matches at offset 0.
    Fn strSafe = [](const char *t, const char *a) -> const char * { return ZR_StrStrSafe(t, a); };
    const Row rows[] = {
        {"StrChr", chr, "banana", "n", 2},
        {"StrChr", chr, "banana", "x", -1},
        {"StrChr", chr, "banana", "", 6}, // the zero byte is found at the end
        {"StrRChr", rchr, "banana", "a", 5},
        {"StrRChr", rchr, "banana", "x", -1},
        {"StrChrSafe", chrSafe, "banana", "n", 2},
        {"StrChrSafe", chrSafe, nullptr, "n", -1},
        {"StrRChrSafe", rchrSafe, "banana", "n", 4},
        {"StrRChrSafe", rchrSafe, nullptr, "n", -1},
        {"StrStr", str, "banana", "an", 1},
        {"StrStr", str, "banana", "", 0},
        {"StrStr", str, "banana", "nab", -1},
        {"StrStrSafe", strSafe, "banana", "na", 2},
        {"StrStrSafe", strSafe, nullptr, "na", -1},
        {"StrStrSafe", strSafe, "banana", nullptr, -1},
        {"StrStrSafe", strSafe, nullptr, nullptr, -1},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(testing::Message() << row.fn << " " << (row.text ? row.text : "(null)")
                                        << " / " << (row.arg ? row.arg : "(null)"));
        // For the null-text rows the result must itself be null; otherwise At would not yield -1.
        EXPECT_EQ(At(row.call(row.text, row.arg), row.text), row.at);
    }
    // StrLen treats null as an empty text.
    EXPECT_EQ(ZR_StrLen(nullptr), 0u);
    EXPECT_EQ(ZR_StrLen(""), 0u);
    EXPECT_EQ(ZR_StrLen("abc"), 3u);
}

// StrCpy with a null source empties the destination and still returns it. A null destination
// returns null.
TEST(StringCopy, CpyAndNCatNullRules) {
    // The buffer starts as "old" so that emptying it by a null source is visible.
    char dest[16] = "old";
    EXPECT_EQ(ZR_StrCpy(dest, nullptr), dest);
    EXPECT_STREQ(dest, "");
    EXPECT_EQ(ZR_StrCpy(dest, "new text"), dest);
    EXPECT_STREQ(dest, "new text");
    EXPECT_EQ(ZR_StrCpy(nullptr, "x"), nullptr);

    // A StrNCat case: nullDest passes a null destination instead of buf, and n bounds the source
    // bytes appended.
    struct Row {
        const char *before;
        bool nullDest;
        const char *src;
        uint64_t n;
        const char *after; // null: the call returns null
    } rows[] = {
        {"ab", true, "x", 1, nullptr},    {"ab", false, nullptr, 1, nullptr},
        {"ab", false, "cdef", 2, "abcd"}, {"ab", false, "cd", 10, "abcd"},
        {"ab", false, "cd", 0, "ab"},     {"", false, "xyz", 3, "xyz"},
    };
    // Each row starts from a fresh copy of before, so one row cannot leak into the next.
    for (const Row &row : rows) {
        SCOPED_TRACE(testing::Message() << row.before << " + " << (row.src ? row.src : "(null)"));
        char buf[16];
        strcpy(buf, row.before);
        // n limits source bytes, not the buffer: "cdef" with n = 2 appends "cd", n = 10 stops at
        // the source's end, and n = 0 appends nothing yet returns buf.
        char *got = ZR_StrNCat(row.nullDest ? nullptr : buf, row.src, row.n);
        // A null destination or a null source returns null and leaves buf exactly as it was.
        if (!row.after) {
            EXPECT_EQ(got, nullptr);
            EXPECT_STREQ(buf, row.before);
        } else {
            EXPECT_EQ(got, buf);
            EXPECT_STREQ(buf, row.after);
        }
    }
}

// The bounded copies write nothing at or past size; the rest of the buffer
// keeps its '#' fill.
TEST(StringCopy, CopyNAndCatNStayWithinSize) {
    // size is the whole buffer capacity, counting the terminator. Zero or negative sizes write
    // nothing.
    struct Row {
        const char *fn;
        const char *before;
        const char *src;
        int64_t size;
        const char *after;
    } rows[] = {
        {"CopyN", "zzzz", "abc", 0, "zzzz"}, {"CopyN", "zzzz", "abc", -1, "zzzz"},
        {"CopyN", "zzzz", "abc", 1, ""},     {"CopyN", "zzzz", "abc", 4, "abc"}, // exact fit
        {"CopyN", "zzzz", "abcd", 4, "abc"}, {"CopyN", "zzzz", "ab", 8, "ab"},
        {"CopyN", "zzzz", nullptr, 4, ""},   {"CatN", "ab", "cd", 0, "ab"},
        {"CatN", "ab", "cd", -3, "ab"},      {"CatN", "", "cd", 1, ""},
        {"CatN", "ab", "cd", 1, "ab"},   // a longer text is never cut
        {"CatN", "ab", "cd", 3, "ab"},   // already fills size - 1
        {"CatN", "ab", "cd", 5, "abcd"}, // exact fit
        {"CatN", "ab", "cdef", 5, "abcd"},   {"CatN", "abcdef", "x", 4, "abcdef"},
        {"CatN", "ab", nullptr, 8, "ab"},    {"CatN", "", "xyz", 8, "xyz"},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(testing::Message() << row.fn << " " << row.before << " "
                                        << (row.src ? row.src : "(null)") << " " << row.size);
        char buf[16];
        // The '#' fill makes any byte written past the expected ending show up in the scan below.
        memset(buf, '#', sizeof buf);
        strcpy(buf, row.before);
        // Rows naming "CopyN" go to ZR_StrCopyN; every other row goes to ZR_StrCatN.
        bool copy = row.fn[0] == 'C' && row.fn[1] == 'o';
        char *got = copy ? ZR_StrCopyN(buf, row.src, row.size) : ZR_StrCatN(buf, row.src, row.size);
        EXPECT_EQ(got, buf);
        EXPECT_STREQ(buf, row.after);
        // Nothing beyond the longer of the old text and the result's zero
        // byte changed, and no zero byte at or past size.
        size_t used = std::max(strlen(row.before), strlen(row.after)) + 1;
        // Every byte from used to the end must still be '#'. For CopyN "zzzz" to "ab" with size 8,
        // used = max(4, 2) + 1 = 5, so bytes 5 to 15 stay filled. The assertion stops the row at
        // its first stray byte.
        for (size_t i = used; i < sizeof buf; i++)
            ASSERT_EQ(buf[i], '#') << "byte " << i;
        // Only rows whose text changed length are checked. The result plus its zero byte must fit
        // within size: CatN "ab" + "cdef" at size 5 gives length 4 < 5, and CopyN at size 1 gives
        // length 0 < 1.
        if (row.size >= 1 && strlen(row.after) != strlen(row.before)) {
            EXPECT_LT(int64_t(strlen(row.after)), row.size);
        }
    }
    // A null destination makes both bounded copies return null.
    EXPECT_EQ(ZR_StrCopyN(nullptr, "x", 4), nullptr);
    EXPECT_EQ(ZR_StrCatN(nullptr, "x", 4), nullptr);
}

// The blank set is 0, 26, space, tab, carriage return and line feed. 12, 11, 27, 160, -1 and
// letters fall outside it.
TEST(StringBlank, BlankSet) {
    struct Row {
        int ch;
        bool blank;
    } rows[] = {
        {0, true},   {26, true},  {' ', true},  {'\t', true}, {'\r', true}, {'\n', true},
        {12, false}, {11, false}, {'a', false}, {160, false}, {-1, false},  {27, false},
    };
    for (const Row &row : rows)
        EXPECT_EQ(ZR_IsBlankChar(row.ch), row.blank) << row.ch;
}

// The search runs backwards over exactly len bytes, zeros included, and returns the last match.
// 'a' within 4 bytes is at 0, because offset 4 lies outside. Only the low byte of ch counts, so
// 'a' + 256 finds 'a' at 4. len 0 finds nothing.
TEST(StringReverse, MemRChrOverBytesWithZeros) {
    const char data[] = {'a', 0, 'b', 0, 'a', 0, 'c'};
    struct Row {
        int ch;
        uint64_t len;
        int64_t at;
    } rows[] = {
        {'a', 7, 4}, {0, 7, 5}, {'c', 7, 6},  {'b', 7, 2},       {'x', 7, -1},
        {'a', 4, 0}, {0, 2, 1}, {'a', 0, -1}, {'a' + 256, 7, 4}, // the byte value counts
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(testing::Message() << row.ch << " in " << row.len);
        // The plain and Safe forms agree on valid data. Only the Safe form is also called with
        // null data, where it returns null.
        EXPECT_EQ(At(ZR_MemRChr(data, row.ch, row.len), data), row.at);
        EXPECT_EQ(At(ZR_MemRChrSafe(data, row.ch, row.len), data), row.at);
    }
    EXPECT_EQ(ZR_MemRChrSafe(nullptr, 'a', 7), nullptr);
}

// A match must lie wholly within len bytes. "ab" with len 5 is found at 3 (bytes 3 and 4), but
// with len 4 only at 0. An empty needle matches at 0 even when len is 0, while "a" at len 0 finds
// nothing.
TEST(StringReverse, MemRStrOverBytesWithZeros) {
    const char data[] = {'a', 'b', 0, 'a', 'b', 0, 'a'};
    struct Row {
        const char *sub;
        uint64_t len;
        int64_t at;
    } rows[] = {
        {"ab", 7, 3},  {"a", 7, 6},   {"ab", 5, 3}, {"ab", 4, 0}, {"b", 2, 1},
        {"ab", 1, -1}, {"zz", 7, -1}, {"", 7, 0},   {"", 0, 0},   {"a", 0, -1},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(testing::Message() << row.sub << " in " << row.len);
        EXPECT_EQ(At(ZR_MemRStr(data, row.sub, row.len), data), row.at);
    }
}

// StrRStr returns the last occurrence, overlaps allowed, so "aa" in "aaa" is at 1. StrRStrI and
// StrStrI fold only ASCII letters: '_' matches itself, and the two high bytes in the last row do
// not match.
TEST(StringReverse, StrRStrStrRStrIStrStrI) {
    using Fn = char *(*)(const char *, const char *);
    struct Row {
        const char *fn;
        Fn call;
        const char *text, *sub;
        int64_t at;
    };
    const Row rows[] = {
        {"StrRStr", ZR_StrRStr, "abcabc", "bc", 4},    {"StrRStr", ZR_StrRStr, "aaa", "aa", 1},
        {"StrRStr", ZR_StrRStr, "abc", "", 0},         {"StrRStr", ZR_StrRStr, "ab", "abc", -1},
        {"StrRStr", ZR_StrRStr, "abc", "x", -1},       {"StrRStr", ZR_StrRStr, "abcABC", "bc", 1},
        {"StrRStrI", ZR_StrRStrI, "abcABC", "bc", 4},  {"StrRStrI", ZR_StrRStrI, "xAbC", "abc", 1},
        {"StrRStrI", ZR_StrRStrI, "", "", 0},          {"StrRStrI", ZR_StrRStrI, "a", "ab", -1},
        {"StrStrI", ZR_StrStrI, "xABcabc", "abc", 1},  {"StrStrI", ZR_StrStrI, "abc", "", 0},
        {"StrStrI", ZR_StrStrI, "abc", "abcd", -1},    {"StrStrI", ZR_StrStrI, "ab_", "B_", 1},
        {"StrStrI", ZR_StrStrI, "ab\xC9", "\xE9", -1},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(testing::Message() << row.fn << " " << row.text << " / " << row.sub);
        EXPECT_EQ(At(row.call(row.text, row.sub), row.text), row.at);
    }
}

} // namespace
