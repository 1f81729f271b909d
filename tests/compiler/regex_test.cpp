#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "compiler/regex.h"
#include "runtime/zrruntime_internal.h"

namespace {

struct MatchCase {
    const char *pattern;
    std::string subject;
    int64_t start;
    int rc;           // expected result; -1 stands for any "no match"
    int64_t pairs[6]; // expected first three pairs
};

} // namespace

TEST(Regex, MatchTable) {
    const MatchCase cases[] = {
        {"b+", "aBbBc", 0, 1, {1, 4, -1, -1, -1, -1}},  // caseless
        {"(x)?(f)", "foo", 0, 3, {0, 1, -1, -1, 0, 1}}, // unset group
        {"(f)(o+)", "xfoo", 0, 3, {1, 4, 1, 2, 2, 4}},
        {"o", "foo", 2, 1, {2, 3, -1, -1, -1, -1}},     // start offset
        {"^o", "foo", 1, -1, {-1, -1, -1, -1, -1, -1}}, // ^ = start of buffer
        {"(?m)^b", "a\nb", 0, 1, {2, 3, -1, -1, -1, -1}},
        {"(?m)^b", "a\rb", 0, -1, {-1, -1, -1, -1, -1, -1}}, // CR is no newline
        {"a$", "a\r", 0, -1, {-1, -1, -1, -1, -1, -1}},
        {"a$", "a\n", 0, 1, {0, 1, -1, -1, -1, -1}},
        {"\xe9", "\xc9", 0, -1, {-1, -1, -1, -1, -1, -1}}, // ASCII folding only
        {"a.c",
         "a\xc9"
         "c",
         0,
         1,
         {0, 3, -1, -1, -1, -1}}, // bytes, no UTF
        {"q", "abc", 0, -1, {-1, -1, -1, -1, -1, -1}},
        {"x*", "ab", 0, 1, {0, 0, -1, -1, -1, -1}},                  // empty match
        {"c", std::string("a\0c", 3), 0, 1, {2, 3, -1, -1, -1, -1}}, // length, not zero byte
    };
    for (const MatchCase &c : cases) {
        zrregex *re = RegexCompile(c.pattern);
        ASSERT_NE(re, nullptr) << c.pattern;
        int64_t ov[20];
        int rc = RegexMatch(re, c.subject.data(), static_cast<int64_t>(c.subject.size()), c.start,
                            ov, 10);
        if (c.rc < 0) {
            EXPECT_LT(rc, 0) << c.pattern;
        } else {
            EXPECT_EQ(rc, c.rc) << c.pattern;
        }
        for (int i = 0; i < 6; i++) {
            EXPECT_EQ(ov[i], c.pairs[i]) << c.pattern << " slot " << i;
        }
    }
}

TEST(Regex, BadPatternGivesNull) {
    EXPECT_EQ(RegexCompile("("), nullptr);
    EXPECT_EQ(RegexCompile("a[b"), nullptr);
    EXPECT_EQ(RegexCompile(nullptr), nullptr);
    int64_t ov[2];
    EXPECT_LT(RegexMatch(nullptr, "abc", 3, 0, ov, 1), 0);
}

TEST(Regex, MoreGroupsThanPairsGivesZero) {
    // Eleven groups need twelve pairs; ten hold only the first ten.
    zrregex *re = RegexCompile("(a)(b)(c)(d)(e)(f)(g)(h)(i)(j)(k)");
    ASSERT_NE(re, nullptr);
    int64_t ov[20];
    EXPECT_EQ(RegexMatch(re, "abcdefghijk", 11, 0, ov, 10), 0);
    EXPECT_EQ(ov[0], 0);
    EXPECT_EQ(ov[1], 11);
    EXPECT_EQ(ov[18], 8);
    EXPECT_EQ(ov[19], 9);
    // The same pattern with room for all groups.
    int64_t wide[24];
    EXPECT_EQ(RegexMatch(re, "abcdefghijk", 11, 0, wide, 12), 12);
    EXPECT_EQ(wide[22], 10);
}

TEST(Regex, GroupsBeyondTheHighestSetAreUnset) {
    zrregex *re = RegexCompile("(a)|(b)(c)");
    ASSERT_NE(re, nullptr);
    int64_t ov[20];
    EXPECT_EQ(RegexMatch(re, "a", 1, 0, ov, 10), 2);
    for (int i = 4; i < 20; i++) {
        EXPECT_EQ(ov[i], -1) << i;
    }
}

// A compiled pattern lives in the private heap with every other block, so a
// pattern kept for the whole run is released with the heap.
TEST(Regex, CompiledPatternInPrivateHeap) {
    uint64_t before = ZR_MemLiveCount();
    zrregex *re = RegexCompile("\\(\\s*(.+?)\\s+in\\s+(.+?)\\s*\\)");
    ASSERT_NE(re, nullptr);
    EXPECT_GE(ZR_MemLiveCount(), before + 2); // the wrapper's record and the library's code
    int64_t pairs[6];
    EXPECT_EQ(RegexMatch(re, "(x in arr)", 10, 0, pairs, 3), 3);
    EXPECT_EQ(pairs[2], 1);
    EXPECT_EQ(pairs[3], 2);
}

// A long match needs more than the library's default machine stack; past
// the stack the interpreter serves, and past its memory limit the result is a
// failure, never "no match".
TEST(Regex, LongQuotedStringMatchesOrFails) {
    zrregex *re = RegexCompile("\"([^\"\\\\]|\\\\.)*\"");
    ASSERT_NE(re, nullptr);
    struct Case {
        size_t inside;
        int rc;
    };
    const Case cases[] = {
        {2000, 2},               // the default 32 KB stack ends near 1,050
        {150000, 2},             // past the 4 MB stack: the interpreter
        {2000000, kRegexFailed}, // past the interpreter's heap limit
    };
    for (const Case &c : cases) {
        std::string subject = "a = \"" + std::string(c.inside, 'x') + "\"\n";
        int64_t ov[20];
        int rc = RegexMatch(re, subject.data(), static_cast<int64_t>(subject.size()), 0, ov, 10);
        EXPECT_EQ(rc, c.rc) << c.inside;
        if (c.rc > 0) {
            EXPECT_EQ(ov[0], 4);
            EXPECT_EQ(ov[1], static_cast<int64_t>(subject.size()) - 1);
        }
    }
    RegexFree(re);
}

TEST(Regex, ModesAndLimits) {
    struct Case {
        const char *pattern;
        std::string subject;
        int64_t start;
        uint32_t mode;
        uint32_t limit;
        int rc;
        int64_t first; // ovector[0] for a match or for kRegexNeedsMore
    };
    const std::string run(24, 'x');
    const Case cases[] = {
        {"abc", "xxab", 0, kRegexPartial, 0, kRegexNeedsMore, 2},
        {"abc", "xxabc", 0, kRegexPartial, 0, 1, 2},
        {"ab+", "xab", 0, kRegexPartial, 0, kRegexNeedsMore, 1}, // more b's may follow
        {"q", "abc", 0, kRegexPartial, 0, kRegexNoMatch, -1},
        {"x*", "ab", 2, kRegexPartial, 0, kRegexNeedsMore, 2}, // empty or longer: open
        {"$", "ab", 0, kRegexPartial, 0, kRegexNeedsMore, 2},
        {"b", "ab", 0, kRegexAnchored, 0, kRegexNoMatch, -1},
        {"b", "ab", 1, kRegexAnchored, 0, 1, 1},
        {"(x+x+)+[yz]", run.substr(0, 10), 0, 0, 0, kRegexNoMatch, -1},
        {"(x+x+)+[yz]", run.substr(0, 10), 0, 0, 100, kRegexTooLong, -1},
        {"(x+x+)+[yz]", run, 0, 0, 0, kRegexTooLong, -1},
        {"(x+x+)+[yz]", run, 0, 0, 5000000, kRegexTooLong, -1}, // never above the largest
    };
    for (const Case &c : cases) {
        zrregex *re = RegexCompile(c.pattern);
        ASSERT_NE(re, nullptr) << c.pattern;
        int64_t ov[20];
        int rc = RegexMatch(re, c.subject.data(), static_cast<int64_t>(c.subject.size()), c.start,
                            ov, 10, c.mode, c.limit);
        EXPECT_EQ(rc, c.rc) << c.pattern << " over " << c.subject;
        if (c.first >= 0) {
            EXPECT_EQ(ov[0], c.first) << c.pattern << " over " << c.subject;
        }
        RegexFree(re);
    }
}

TEST(Regex, WindowSafeUnlessTheStartMatters) {
    const struct {
        const char *pattern;
        bool safe;
    } cases[] = {
        {"a+b", true},   {"(?=b)", true},        {"(?<=a)b", true},
        {"\\Gx", false}, {"a(*COMMIT)b", false}, {"(*SKIP)a", false},
    };
    for (const auto &c : cases) {
        zrregex *re = RegexCompile(c.pattern);
        ASSERT_NE(re, nullptr) << c.pattern;
        EXPECT_EQ(RegexWindowSafe(re), c.safe) << c.pattern;
        RegexFree(re);
    }
    EXPECT_FALSE(RegexWindowSafe(nullptr));
}
