// The wildcard matcher, the line-range finder and the name-table finds.
#include <gtest/gtest.h>

#include <string>

#include "runtime/zrruntime.h"

namespace {

TEST(Wildcard, MatchTable) {
    // Marks rows where endOut must keep the value the caller put there.
    const int kUnwritten = -1;
    struct Row {
        const char *pattern, *text;
        bool prefixOk, escapes;
        bool match;
        // Where endOut is written, it is the text offset at which matching ended. The rows show
        // that it is also written for the failed "*x", and left alone when a final star follows
        // other matched bytes.
        int end; // offset written to endOut, or kUnwritten
    } rows[] = {
        {"*.TXT", "a.txt", false, false, true, 5},
        {"a?c", "abc", false, false, true, 3},
        {"a?c", "ac", false, false, false, kUnwritten},
        {"id#", "id12", false, false, true, 4},
        {"id#", "id", false, false, false, kUnwritten},
        {"id#", "idx", false, false, false, kUnwritten},
        {"#5", "125", false, false, false, kUnwritten}, // the digit run is not given back
        {"#-#", "12-345", false, false, true, 6},
        {"a\\*", "a*", false, true, true, 2},
        {"a\\*", "ab", false, true, false, kUnwritten},
        {"a\\*", "a\\xyz", false, false, true, kUnwritten}, // no escapes: a star
        {"a\\?", "a?", false, true, true, 2},
        {"\\#", "#", false, true, true, 1},
        {"\\#", "5", false, true, false, kUnwritten},
        {"a\\\\", "a\\", false, true, true, 2},
        {"a\\b", "a\\b", false, true, true, 3}, // backslash before another byte
        {"a\\", "a\\", false, true, true, 2},   // backslash at the pattern end
        {"abc*", "abc", false, false, true, 3},
        {"a*", "abc", false, false, true, kUnwritten}, // a final star ends at once
        {"*", "abc", false, false, true, 0},
        {"*", "", false, false, true, 0},
        {"*c", "abc", false, false, true, 3},
        {"*b*d", "abcd", false, false, true, 4},
        {"*x", "abc", false, false, false, 0},
        {"A*C", "abxc", false, false, true, 4},
        {"?", "", false, false, false, kUnwritten},
        {"", "", false, false, true, 0},
        {"", "a", false, false, false, kUnwritten},
        {"ab", "abc", false, false, false, kUnwritten},
        {"ab", "abc", true, false, true, 2},
        {"a#", "a12b", true, false, true, 3},
        {"*b", "abc", true, false, true, 2},
        {"a\xC9", "a\xE9", false, false, false, kUnwritten}, // ASCII letters only fold
    };
    // end starts at this array, which lies outside every row's text, so any write to endOut is
    // detected.
    const char sentinel[] = "unwritten";
    for (const Row &row : rows) {
        SCOPED_TRACE(testing::Message()
                     << row.pattern << " on " << row.text << (row.prefixOk ? " prefix" : "")
                     << (row.escapes ? " escapes" : ""));
        const char *end = sentinel;
        // From the rows: '*' matches any run, '?' exactly one byte, and '#' one or more digits
        // taken greedily, so "#5" fails on "125". ASCII letters compare without case. With
        // escapes, '\' quotes the next '*', '?', '#' or '\', and a '\' before any other byte or at
        // the pattern end matches itself. prefixOk accepts a pattern that ends before the text
        // does.
        EXPECT_EQ(ZR_WildcardCompare(row.pattern, row.text, row.prefixOk, row.escapes, &end),
                  row.match);
        if (row.end == kUnwritten)
            EXPECT_EQ(end, sentinel);
        else
            EXPECT_EQ(end, row.text + row.end);
        // The same call with a null endOut must give the same result, so the out pointer is
        // optional.
        EXPECT_EQ(ZR_WildcardCompare(row.pattern, row.text, row.prefixOk, row.escapes, nullptr),
                  row.match);
    }
}

// A null pattern or text behaves as the empty string: a lone star matches a null text, while '?'
// needs a byte.
TEST(Wildcard, NullCountsAsEmpty) {
    EXPECT_TRUE(ZR_WildcardCompare(nullptr, nullptr, 0, 0, nullptr));
    EXPECT_TRUE(ZR_WildcardCompare(nullptr, "", 0, 0, nullptr));
    EXPECT_FALSE(ZR_WildcardCompare(nullptr, "x", 0, 0, nullptr));
    EXPECT_TRUE(ZR_WildcardCompare("*", nullptr, 0, 0, nullptr));
    EXPECT_FALSE(ZR_WildcardCompare("?", nullptr, 0, 0, nullptr));
}

// Returns the start of line n (counting from 1) and, through len, the bytes of m lines from there,
// including the ends between them but not the last one. CR LF, a lone CR and a lone LF each end a
// line, while LF then CR is two ends. A too-large n or m stops at the text end, and m 0 gives len
// 0 at that line's start.
TEST(TextLines, RangesOverEachLineEnd) {
    struct Row {
        const char *what;
        std::string text;
        int32_t n;
        uint32_t m;
        uint64_t at, len;
    } rows[] = {
        {"CR LF", "a\r\nb\nc", 2, 1, 3, 1},
        {"CR LF", "a\r\nb\nc", 2, 2, 3, 3},
        {"CR LF", "a\r\nb\nc", 4, 1, 6, 0},
        {"CR LF", "a\r\nb\nc", 1, 1, 0, 1},
        {"CR LF", "a\r\nb\nc", 1, 3, 0, 6},
        {"CR LF", "a\r\nb\nc", 3, 1, 5, 1},
        {"final CR", "abc\r", 2, 1, 4, 0},
        {"final CR", "abc\r", 1, 1, 0, 3},
        {"CR only", "ab\rc\rde", 2, 1, 3, 1},
        {"CR only", "ab\rc\rde", 3, 1, 5, 2},
        {"CR only", "ab\rc\rde", 1, 2, 0, 4},
        {"LF only", "ab\nc\nde", 2, 1, 3, 1},
        {"LF only", "ab\nc\nde", 2, 5, 3, 4},
        {"LF only", "ab\nc\nde", 4, 1, 7, 0},
        {"empty line", "a\r\n\r\nb", 2, 1, 3, 0},
        {"empty line", "a\r\n\r\nb", 3, 1, 5, 1},
        {"LF CR is two ends", "a\n\rb", 2, 1, 2, 0},
        {"LF CR is two ends", "a\n\rb", 3, 1, 3, 1},
        {"after a final LF", "abc\n", 2, 1, 4, 0},
        {"after a final LF", "abc\n", 3, 1, 4, 0},
        {"empty text", "", 1, 1, 0, 0},
        {"no lines wanted", "a\nb\nc", 2, 0, 2, 0},
        {"no lines wanted", "a\nb\nc", 1, 0, 0, 0},
        {"no lines wanted", "a\nb\nc", 9, 0, 5, 0},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(testing::Message() << row.what << " n " << row.n << " m " << row.m);
        // Preset so that a path leaving len unwritten fails the check.
        uint64_t len = 99;
        const char *got = ZR_TextLines(row.text.data(), row.text.size(), row.n, row.m, &len);
        EXPECT_EQ(uint64_t(got - row.text.data()), row.at);
        EXPECT_EQ(len, row.len);
    }
}

TEST(NameTable, Finds) {
    using Fn = int64_t (*)(const zrnametable, int64_t, const char *);
    // Slot 0 is never searched. Only slots 1 to n-1 count, so n at most 1 or a name found beyond n
    // returns 0. A duplicate name returns its lower slot.
    const char *names[] = {nullptr, "alpha", "dup", "Beta", "gamma", "dup", ""};
    const char *withNull[] = {nullptr, "a", nullptr, "b"};
    const char *accented[] = {nullptr, "\xE9"
                                       "cole"};
    const char *accentedUpper[] = {nullptr, "\xC9"
                                            "cole"};
    std::string longName(300, 'N');
    std::string kept(255, 'n');
    const char *longNames[] = {nullptr, longName.c_str(), kept.c_str()};

    struct Row {
        const char *fn;
        Fn call;
        const char *const *table;
        int64_t n;
        const char *name;
        int64_t slot;
    } rows[] = {
        {"Find", ZR_NameTableFind, names, 1, "alpha", 0},
        {"Find", ZR_NameTableFind, names, 0, "alpha", 0},
        {"Find", ZR_NameTableFind, names, -4, "alpha", 0},
        {"Find", ZR_NameTableFind, names, 7, "alpha", 1},
        {"Find", ZR_NameTableFind, names, 7, "dup", 2}, // the lower slot
        {"Find", ZR_NameTableFind, names, 7, "beta", 0},
        {"Find", ZR_NameTableFind, names, 4, "gamma", 0}, // beyond n
        {"Find", ZR_NameTableFind, names, 7, "", 6},
        {"Find", ZR_NameTableFind, withNull, 4, nullptr, 2}, // a null name matches a null slot
        {"Find", ZR_NameTableFind, withNull, 4, "b", 3},
        {"NoCase", ZR_NameTableFindNoCase, names, 7, "BETA", 3},
        {"NoCase", ZR_NameTableFindNoCase, names, 7, "DUP", 2},
        {"NoCase", ZR_NameTableFindNoCase, names, 1, "alpha", 0},
        {"NoCase", ZR_NameTableFindNoCase, withNull, 4, nullptr, 2},
        {"Lower", ZR_NameTableFindLower, names, 7, "BETA", 3},
        {"Lower", ZR_NameTableFindLower, names, 7, "Gamma", 4},
        {"Lower", ZR_NameTableFindLower, names, 7, nullptr, 6}, // null becomes ""
        {"Lower", ZR_NameTableFindLower, names, 1, "alpha", 0},
        {"Lower", ZR_NameTableFindLower, accented, 2,
         "\xC9"
         "COLE",
         1}, // the code page folds C9
        {"Lower", ZR_NameTableFindLower, accentedUpper, 2,
         "\xE9"
         "cole",
         0},
        {"Lower", ZR_NameTableFindLower, longNames, 3, longName.c_str(), 2}, // 255 bytes kept
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(testing::Message()
                     << row.fn << " " << (row.name ? std::string(row.name).substr(0, 20) : "(null)")
                     << " n " << row.n);
        // The rows hold read-only tables, which are cast to the char ** form the calls take.
        EXPECT_EQ(row.call(const_cast<char **>(row.table), row.n, row.name), row.slot);
    }
}

} // namespace
