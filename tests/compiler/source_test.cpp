/*
 * Tests the compiler's source handling from directive fields to statements. ReadDirectiveField is
 * checked on `scriptreplace` arguments, and ExpandReplacement on `$n` templates.
 * ApplyScriptReplace is checked on rule lists, against python3's re.sub, and against a
 * one-search-per-match loop. LoadSource is checked on directives, merges and fatal limits, and
 * GetNextStatement and GetNextStatementShared on splitting. Fatal reports are caught as
 * zrfatalerror while SetFatalCapture is on, or checked as exit code 1 in death tests. Tests that
 * touch g_State or count live blocks call ResetCompilerRun first and last, and the SourceLoad
 * fixture moves the working directory into a scratch folder for each test.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "compiler/compilestate.h"
#include "compiler/regex.h"
#include "compiler/source.h"
#include "compiler/testing.h"
#include "platform/crt.h"
#include "runtime/zrruntime.h"
#include "runtime/zrruntime_internal.h"
#include "tests/support/run_program.h"

namespace fs = std::filesystem;

// ---------------------------------------------------------------------------
// Directive fields
// ---------------------------------------------------------------------------

TEST(DirectiveField, Table) {
    // Each case reads two fields one after the other from the start of the text.
    struct Case {
        std::string text;
        std::string first;
        std::string second;
        size_t after; // position after the second field
    };
    const Case cases[] = {
        {" 'a b' 'c d'\r\n", "a b", "c d", 12},
        {" \"a b\"\"c d\"", "a b", "c d", 11},
        {" abc xyz", "abc", "xyz", 8},
        {" abc x;y", "abc", "x", 6},
        {"\t\"a'b\" 'c\"d'", "a'b", "c\"d", 12},
        {" 'a\tb' c", "a", "b'", 6},  // a TAB ends even a quoted field
        {" 'ab\r\ncd'", "ab", "", 4}, // so does a line break
        {" 'abc", "abc", "", 5},      // and the end of the text
        {" ab;cd ef", "ab", "", 3},
        {"", "", "", 0},
        {" ''  x", "", "x", 6},
    };
    for (const Case &c : cases) {
        std::string first;
        std::string second;
        int64_t length = static_cast<int64_t>(c.text.size());
        // The position returned by the first read is where the second starts. For " abc x;y" the
        // first read gives "abc" and the second gives "x", stopping on the ';' at index 6 rather
        // than past it.
        int64_t position = ReadDirectiveField(c.text.c_str(), length, 0, &first);
        position = ReadDirectiveField(c.text.c_str(), length, position, &second);
        EXPECT_EQ(first, c.first) << c.text;
        EXPECT_EQ(second, c.second) << c.text;
        EXPECT_EQ(position, static_cast<int64_t>(c.after)) << c.text;
    }
}

// ---------------------------------------------------------------------------
// Replacement text
// ---------------------------------------------------------------------------

TEST(ReplacementText, Table) {
    // The subject is matched once from offset 0, and the replacement is expanded from that match's
    // offsets.
    struct Case {
        const char *pattern;
        const char *subject;
        const char *replacement;
        const char *expected;
    };
    const Case cases[] = {
        {"(f)(o+)", "foo", "<$1>", "<f>"},
        {"(f)(o+)", "foo", "$2$1$0", "ooffoo"},
        {"(f)(o+)", "foo", "$$", "$"},
        {"(f)(o+)", "foo", "a$xb", "ab"},        // '$' and the letter are dropped
        {"(f)(o+)", "foo", "ab$", "ab"},         // a '$' at the end is dropped
        {"(f)(o+)", "foo", "[$3][$9]", "[][]"},  // groups that do not exist
        {"(x)?(f)", "foo", "[$1][$2]", "[][f]"}, // a group that took no part
        {"(f)(o+)", "foo", "$$1", "$1"},
        // Eleven groups overflow the ten pairs: only $0 is usable.
        {"(f)(o)(o)()()()()()()()()", "foo", "[$0][$1][$2]", "[foo][][]"},
    };
    for (const Case &c : cases) {
        zrregex *re = RegexCompile(c.pattern);
        ASSERT_NE(re, nullptr) << c.pattern;
        // Twenty slots hold ten start/end pairs, the count passed as the last argument to
        // RegexMatch.
        int64_t ov[20];
        int rc = RegexMatch(re, c.subject, static_cast<int64_t>(strlen(c.subject)), 0, ov, 10);
        // A negative rc means no match. Every case is built to match, so only a non-negative count
        // is passed on as the group count.
        ASSERT_GE(rc, 0) << c.pattern;
        DynamicArray<char> out;
        ExpandReplacement(&out, c.replacement, c.subject, ov, rc);
        // Data() may be null when nothing was appended, which the "ab$"-style cases can reach only
        // if the output is empty. Size() gives the length either way.
        EXPECT_EQ(
            std::string(out.Data() == nullptr ? "" : out.Data(), static_cast<size_t>(out.Size())),
            c.expected)
            << c.pattern << " / " << c.replacement;
    }
}

// ---------------------------------------------------------------------------
// ApplyScriptReplace
// ---------------------------------------------------------------------------

namespace {

// One rule to build: a pattern, its template, and the offset in the text before which the rule
// counts as already applied.
struct RuleSpec {
    const char *pattern;
    const char *replacement;
    int64_t appliedUpTo;
};

// appliedAfter holds the expected appliedUpTo of each rule after the call, in rule order. In every
// case here it equals the new text length.
struct ReplaceCase {
    const char *name;
    std::string text;
    std::vector<RuleSpec> rules;
    std::string expected;
    std::vector<int64_t> appliedAfter;
};

} // namespace

TEST(ApplyScriptReplace, Table) {
    // In "groups, caseless", "FOO" matches `(f)(o+)` and `$1` copies the subject's own "F", so
    // matching ignores case while the template keeps the text's. In "empty matches advance", x*
    // matches empty before 'a' and before 'b' but not at the end, giving "-a-b".
    const ReplaceCase cases[] = {
        {"empty matches advance", "ab", {{"x*", "-", 0}}, "-a-b", {4}},
        {"lookahead", "abab", {{"(?=b)", "-", 0}}, "a-ba-b", {6}},
        {"groups, caseless", "foo FOO fo", {{"(f)(o+)", "<$1>", 0}}, "<f> <F> <f>", {11}},
        {"text before appliedUpTo kept", "x\nx\nx", {{"x", "yy", 1}}, "x\nyy\nyy", {7}},
        {"already applied", "aaa", {{"a", "b", 3}}, "aaa", {3}},
        {"bad pattern never matches", "a(b", {{"(", "x", 0}}, "a(b", {3}},
        {"end anchor", "ab", {{"$", "!", 0}}, "ab!", {3}},
        {"rules in order", "ab", {{"a", "b", 0}, {"b", "c", 0}}, "cc", {2, 2}},
        // The second rule's output is not revisited by the first.
        {"no rerun", "a", {{"a", "bb", 0}, {"b", "a", 0}}, "aa", {2, 2}},
        // A pending rule keeps its offset; rules at the old end move with it.
        {"pending keeps offset", "aa", {{"a", "aaa", 0}, {"a", "b", 1}}, "abbbbb", {6, 6}},
        {"shrinking", "abcabc", {{"b", "", 0}}, "acac", {4}},
    };
    for (const ReplaceCase &c : cases) {
        std::vector<zrreplacerule> rules;
        for (const RuleSpec &r : c.rules) {
            zrreplacerule rule;
            rule.pattern = const_cast<char *>(r.pattern);
            rule.replacement = const_cast<char *>(r.replacement);
            // The compiled form is stored without a check. The bad-pattern case expects a rule
            // whose pattern is "(" to leave the text unchanged.
            rule.compiled = RegexCompile(r.pattern);
            rule.appliedUpTo = r.appliedUpTo;
            rules.push_back(rule);
        }
        int64_t length = static_cast<int64_t>(c.text.size());
        // The text is copied into a block with 257 bytes of extra room. The buffer and length go
        // in by address, so ApplyScriptReplace can leave a different block and size there; the
        // block left behind is the one freed.
        char *buffer =
            static_cast<char *>(ZR_MemAllocCopy(c.text.data(), c.text.size(), c.text.size() + 257));
        ASSERT_NE(buffer, nullptr);
        ApplyScriptReplace(rules.data(), static_cast<int32_t>(rules.size()), &buffer, &length);
        EXPECT_EQ(std::string(buffer, static_cast<size_t>(length)), c.expected) << c.name;
        // The result must stay zero-terminated at its new length, not only be correct up to it.
        EXPECT_EQ(buffer[length], '\0') << c.name;
        for (size_t i = 0; i < rules.size(); i++) {
            EXPECT_EQ(rules[i].appliedUpTo, c.appliedAfter[i]) << c.name << " rule " << i;
        }
        ZR_MemFree(buffer);
    }
}

// Writes each byte as two lowercase hex digits, high nibble first; for example "\r" becomes "0d".
// This lets CR, LF and bytes above 0x7f cross the python3 command line unchanged.
static std::string Hex(const std::string &bytes) {
    static const char digits[] = "0123456789abcdef";
    std::string out;
    for (unsigned char c : bytes) {
        out.push_back(digits[c >> 4]);
        out.push_back(digits[c & 15]);
    }
    return out;
}

// Runs re.sub over bytes with flags=re.I; false when python3 is not there.
static bool PythonSub(const std::string &pattern, const std::string &replacement,
                      const std::string &text, std::string *result) {
    ProgramOptions quiet;
    // The error stream is discarded, so a missing python3 gives only a non-zero exit code.
    quiet.errors = ErrorStream::Discarded;
    // Pattern, replacement and text go as hex arguments. The script decodes them to bytes, runs
    // re.sub with re.I, and prints the result as hex.
    ProgramRun run = RunProgram({"python3", "-c",
                                 "import re,sys; a=[bytes.fromhex(x) for x in sys.argv[1:]]; "
                                 "sys.stdout.write(re.sub(a[0], a[1], a[2], flags=re.I).hex())",
                                 Hex(pattern), Hex(replacement), Hex(text)},
                                quiet);
    // Any failure to run, not only a missing interpreter, is reported as "not available".
    if (run.exitCode != 0) {
        return false;
    }
    const std::string &hex = run.out;
    result->clear();
    // Reads two hex digits at a time. An odd trailing digit would be ignored.
    for (size_t i = 0; i + 1 < hex.size(); i += 2) {
        result->push_back(static_cast<char>(std::stoi(hex.substr(i, 2), nullptr, 16)));
    }
    return true;
}

TEST(ApplyScriptReplace, AgreesWithPythonOnSimplePatterns) {
    struct Case {
        const char *pattern;
        const char *replacement;   // our form
        const char *pyReplacement; // the same in Python's form
    };
    const Case cases[] = {
        {"a+", "<$0>", "<\\g<0>>"},  {"(b)(c)", "$2$1", "\\2\\1"},   {"[a-c]x", "#", "#"},
        {"o{2,}", "0", "0"},         {"[0-9]+", "[$0]", "[\\g<0>]"}, {"(ab|a)c", "($1)", "(\\1)"},
        {"\\bfoo\\b", "bar", "bar"}, {"x\\r\\n", "$$", "$"},
    };
    // The text mixes upper and lower case, CRLF and bare words for \b. It also includes two bytes
    // above 0x7f, so both sides compare on raw bytes.
    const std::string text =
        "aaa bc CB Foo foo food OOo 123 abc ac AC\r\nfoo.x\r\nAx bx cx dx x\r\ny BC bC \xc9\xe9 aA";
    for (const Case &c : cases) {
        std::string expected;
        // The first case without python3 skips the whole test. GTEST_SKIP returns from the test
        // body.
        if (!PythonSub(c.pattern, c.pyReplacement, text, &expected)) {
            GTEST_SKIP() << "python3 not available";
        }
        zrreplacerule rule;
        rule.pattern = const_cast<char *>(c.pattern);
        rule.replacement = const_cast<char *>(c.replacement);
        rule.compiled = RegexCompile(c.pattern);
        rule.appliedUpTo = 0;
        int64_t length = static_cast<int64_t>(text.size());
        char *buffer =
            static_cast<char *>(ZR_MemAllocCopy(text.data(), text.size(), text.size() + 257));
        ASSERT_NE(buffer, nullptr);
        ApplyScriptReplace(&rule, 1, &buffer, &length);
        EXPECT_EQ(std::string(buffer, static_cast<size_t>(length)), expected) << c.pattern;
        ZR_MemFree(buffer);
    }
}

// The rule as one search of all the rest of the text per match would apply
// it: what the rules' search in windows must give.
static std::string OneSearchEach(zrregex *re, const char *replacement, const std::string &text) {
    // Reference loop: each search runs from `from` to the end of the whole text. For an empty
    // match the byte after it is copied and the search moves one byte on, and no search starts at
    // the end itself. So x* on "ab" gives "-a-b", and "$" on "ab" finds the end from offset 0 and
    // gives "ab!".
    DynamicArray<char> out;
    int64_t length = static_cast<int64_t>(text.size());
    int64_t from = 0;
    int64_t ov[20];
    while (from < length) {
        int rc = RegexMatch(re, text.data(), length, from, ov, 10);
        if (rc < 0) {
            // Only kRegexNoMatch may end the loop. Any other negative code fails the test, since a
            // reference that stopped early would prove nothing.
            EXPECT_EQ(rc, kRegexNoMatch);
            out.AppendRange(text.data(), from, length - from);
            break;
        }
        out.AppendRange(text.data(), from, ov[0] - from);
        ExpandReplacement(&out, replacement, text.data(), ov, rc);
        // Without this step an empty match would be found again at the same offset forever.
        if (ov[1] == ov[0]) {
            if (ov[0] < length) {
                out.AppendRange(text.data(), ov[0], 1);
            }
            from = ov[0] + 1;
        } else {
            from = ov[1];
        }
    }
    return std::string(out.Data() == nullptr ? "" : out.Data(), static_cast<size_t>(out.Size()));
}

// Matches that reach far past a window (long strings, long lines, a
// lookahead over a long run), empty matches and anchors give what one search
// over all the text gives.
TEST(ApplyScriptReplace, WindowsGiveTheMatchesOfOneSearch) {
    // Builds about 40000 bytes out of short pieces and long runs. The long runs are 3000 to 7999
    // x's inside quotes, 600 to 1499 Y's, and 300 c's after "; ". The rules must follow these runs
    // over far more text than one search window.
    std::string text;
    const char *pieces[] = {"a = \"short\"\n",
                            "x",
                            "bbbbbbbb",
                            "foo food\r\n",
                            " \"esc\\\"aped\" ",
                            "q",
                            "w",
                            "Yk",
                            "\n"};
    // A fixed seed and linear congruential step make the text the same on every run. Bits 16 and
    // up choose one of 12 pieces: 0 to 8 are fixed strings, and 9 to 11 are the long runs.
    unsigned seed = 7;
    while (text.size() < 40000) {
        seed = seed * 1103515245 + 12345;
        unsigned pick = (seed >> 16) % 12;
        if (pick < 9) {
            text += pieces[pick];
        } else if (pick == 9) {
            text += "b = \"" + std::string(3000 + (seed % 5000), 'x') + "\"\n";
        } else if (pick == 10) {
            text += std::string(600 + (seed % 900), 'Y');
        } else {
            text += "; " + std::string(300, 'c') + "\n";
        }
    }
    const struct {
        const char *pattern;
        const char *replacement;
    } rules[] = {
        {"\"([^\"\\\\]|\\\\.)*\"", "\"S\""},
        {"(?s)q.*w", "<$0>"},
        {"q.*?w", "[$0]"},
        {"(?=Y*k)", "z"},
        {"x*", "-"},
        {"(?=b)", "^"},
        {"(?m)^", "|"},
        {"(?m)^.*$", "($0)"},
        {"$", "!"},
        {"\\bfoo\\b", "bar"},
        {"(?<=o)d", "D"},
        {"c{100,}", "C"},
        {"(?s).{5000}", "."},
        {"\\Gb", "B"},
        {"(b)(*SKIP)(*FAIL)|x", "y"},
    };
    // The patterns cover long quoted strings, greedy and lazy spans across lines, and a lookahead
    // over a Y run up to 'k'. They also cover empty matches, line and text anchors, lookbehind,
    // \G, counted repeats, and a (*SKIP)(*FAIL) alternation.
    for (const auto &r : rules) {
        zrregex *re = RegexCompile(r.pattern);
        ASSERT_NE(re, nullptr) << r.pattern;
        // The reference uses the same compiled regex as the rule, so any difference comes from how
        // ApplyScriptReplace searches, not from compiling.
        std::string expected = OneSearchEach(re, r.replacement, text);
        zrreplacerule rule;
        rule.pattern = const_cast<char *>(r.pattern);
        rule.replacement = const_cast<char *>(r.replacement);
        rule.compiled = re;
        rule.appliedUpTo = 0;
        int64_t length = static_cast<int64_t>(text.size());
        char *buffer =
            static_cast<char *>(ZR_MemAllocCopy(text.data(), text.size(), text.size() + 257));
        ASSERT_NE(buffer, nullptr);
        ApplyScriptReplace(&rule, 1, &buffer, &length);
        std::string got(buffer, static_cast<size_t>(length));
        // Sizes are compared on their own, and the texts with EXPECT_TRUE, so a failure does not
        // print two 40000-byte strings.
        EXPECT_EQ(got.size(), expected.size()) << r.pattern;
        EXPECT_TRUE(got == expected) << r.pattern;
        ZR_MemFree(buffer);
        // The compiled regex belongs to this loop and is freed only after both the reference and
        // the rule have used it.
        RegexFree(re);
    }
}

// A search that cannot be finished is never taken for "no match": the
// compile stops, naming the rule's pattern and the line its search stood at.
TEST(ApplyScriptReplace, SearchPastItsLimitsIsRefused) {
    // Clears compiler state. loadingPath supplies the file name that the fatal detail starts with.
    ResetCompilerRun();
    g_State.loadingPath = "demo.zrs";
    // The first case backtracks heavily over 30 x's that lack a following y or z. The second has
    // to scan a quoted string of 2,000,000 x's. Both must be refused rather than skipped.
    const struct {
        const char *pattern;
        std::string text;
        std::string detail;
    } cases[] = {
        {"(x+x+)+[yz]", "rule\r\n" + std::string(30, 'x') + "\r\n", "demo.zrs line 2: (x+x+)+[yz]"},
        {"\"([^\"\\\\]|\\\\.)*\"", "rule\na\nb = \"" + std::string(2000000, 'x') + "\"\n",
         "demo.zrs line 3: \"([^\"\\\\]|\\\\.)*\""},
    };
    // With capture on, a fatal report throws zrfatalerror instead of ending the process. It is
    // turned off again after the loop.
    SetFatalCapture(true);
    for (const auto &c : cases) {
        zrreplacerule rule;
        rule.pattern = const_cast<char *>(c.pattern);
        rule.replacement = const_cast<char *>("S");
        rule.compiled = RegexCompile(c.pattern);
        rule.appliedUpTo = 4;
        int64_t length = static_cast<int64_t>(c.text.size());
        char *buffer =
            static_cast<char *>(ZR_MemAllocCopy(c.text.data(), c.text.size(), c.text.size() + 257));
        ASSERT_NE(buffer, nullptr);
        try {
            ApplyScriptReplace(&rule, 1, &buffer, &length);
            // Reaching this line means the call returned normally, which this test counts as a
            // failure.
            ADD_FAILURE() << c.pattern << " was applied";
        } catch (const zrfatalerror &error) {
            EXPECT_EQ(error.message, "Replace Pattern Too Complex");
            EXPECT_EQ(error.detail, c.detail);
        }
        ZR_MemFree(buffer);
        RegexFree(rule.compiled);
    }
    SetFatalCapture(false);
    ResetCompilerRun();
}

// ---------------------------------------------------------------------------
// Source loading
// ---------------------------------------------------------------------------

class SourceLoad : public ::testing::Test {
  protected:
    void SetUp() override {
        const ::testing::TestInfo *info = ::testing::UnitTest::GetInstance()->current_test_info();
        // Each test gets its own folder, named after the test under the scratch root. It has a
        // "sub" folder inside and is made the working directory, so relative names in the tests
        // resolve there.
        folder_ = fs::path(ZR_TEST_SCRATCH) / "source" / info->name();
        // A death test's child on Windows runs SetUp again while its parent
        // works in the folder, which Windows cannot remove then: what is left
        // is written again below.
        std::error_code inUse;
        // The error_code form keeps a failed removal from throwing. create_directories then makes
        // whatever is missing.
        fs::remove_all(folder_, inUse);
        fs::create_directories(folder_ / "sub");
        saved_ = fs::current_path();
        fs::current_path(folder_);
    }
    void TearDown() override { fs::current_path(saved_); }

    // Binary mode keeps CRLF and zero bytes exactly as given.
    static void Write(const std::string &name, const std::string &bytes) {
        std::ofstream out(name, std::ios::binary);
        out << bytes;
    }

    // Loads a source named with a relative Windows-form path.
    static std::string Load(const std::string &name, const std::string &directory = "") {
        // Failing to open is recorded as a test failure, and "" is returned so the caller's
        // comparison also fails.
        FILE *file = PlatformFopen(name.c_str(), "rb");
        EXPECT_NE(file, nullptr) << name;
        if (file == nullptr) {
            return "";
        }
        char *buffer = nullptr;
        int64_t length = -1;
        // LoadSource fills the buffer and its length. The caller owns the buffer and frees it with
        // ZR_MemFree after checking the zero byte at the end.
        LoadSource(file, name.c_str(), directory.c_str(), &buffer, &length);
        std::string text(buffer, static_cast<size_t>(length));
        EXPECT_EQ(buffer[length], '\0');
        ZR_MemFree(buffer);
        return text;
    }

    // For death tests: the fatal report's console text goes to stderr too.
    static void LoadToDeath(const std::string &name) {
        // Death-test patterns are matched against stderr, so the console text is redirected there
        // before loading.
        StdoutToStderr();
        Load(name);
    }

    fs::path folder_;
    fs::path saved_;
};

TEST_F(SourceLoad, DirectivesAndMerges) {
    struct Case {
        const char *name;
        std::vector<std::pair<std::string, std::string>> files; // host names and bytes
        std::string directory;
        std::string expected;
    };
    // Each merged file is added as CRLF, this marker, the path the file was opened by, CRLF, then
    // its bytes. The splitter later reads the marker to switch the source name.
    const std::string marker = "\r\n; MERGE SCRIPT";
    // Cases include a rule changing only lines below its directive, and "//" before a directive
    // being blanked. A merge name's ".ZRC" becomes ".zrs" while the stem keeps its case, and
    // ".qms" is tried when ".zrs" is missing. A name without a backslash is looked up in the
    // source's directory. Zero bytes become blanks except for those at the very end of a file,
    // which are dropped.
    const Case cases[] = {
        {"plain", {{"m.zrs", "(1)\r\n(2)"}}, "", "(1)\r\n(2)"},
        {"rule on line 5 changes only later lines",
         {{"m.zrs", "x1\r\nx2\r\nx3\r\nx4\r\nscriptreplace x y\r\nx6\r\nx7"}},
         "",
         "x1\r\nx2\r\nx3\r\nx4\r\nscriptreplace x y\r\ny6\r\ny7"},
        {"quoted fields",
         {{"m.zrs", "scriptreplace 'a b' 'c d'\r\na b a b"}},
         "",
         "scriptreplace 'a b' 'c d'\r\nc d c d"},
        {"comment ends the replacement",
         {{"m.zrs", "scriptreplace abc x;y\r\nabc"}},
         "",
         "scriptreplace abc x;y\r\nx"},
        // The fields follow the 13 letters: here "MENT" and "q".
        {"prefix word and case",
         {{"m.zrs", "  SCRIPTREPLACEMENT q r\r\nment r"}},
         "",
         "  SCRIPTREPLACEMENT q r\r\nq r"},
        {"slashes blanked before a directive",
         {{"m.zrs", "\t// scriptreplace q r\r\n// q\r\nq"}},
         "",
         "\t   scriptreplace q r\r\n// r\r\nr"},
        {"';' disables a directive",
         {{"m.zrs", ";scriptreplace q r\r\nq"}},
         "",
         ";scriptreplace q r\r\nq"},
        {"a rule creates the next directive",
         {{"m.zrs", "scriptreplace zz scriptreplace\r\nzz q r\r\nq"}},
         "",
         "scriptreplace zz scriptreplace\r\nscriptreplace q r\r\nr"},
        {"merge appends behind a marker",
         {{"m.zrs", "scriptmerge part\r\n(1)\r\n"}, {"part.zrs", "(2)\r\n"}},
         "",
         "scriptmerge part\r\n(1)\r\n" + marker + "part.zrs\r\n(2)\r\n"},
        {"merge of .zrc name",
         {{"m.zrs", "scriptmerge \"PART.ZRC\""}, {"part.zrs", "(2)"}},
         "",
         "scriptmerge \"PART.ZRC\"" + marker + "PART.zrs\r\n(2)"},
        {"merge falls back to .qms",
         {{"m.zrs", "scriptmerge part"}, {"part.qms", "(q)"}},
         "",
         "scriptmerge part" + marker + "part.qms\r\n(q)"},
        {"merge in the source directory",
         {{"sub/m.zrs", "scriptmerge part"}, {"sub/part.zrs", "(s)"}},
         "sub\\",
         "scriptmerge part" + marker + "sub\\part.zrs\r\n(s)"},
        {"backslash name used as it is",
         {{"m.zrs", "scriptmerge sub\\p"}, {"sub/p.zrs", "(p)"}},
         "nowhere\\",
         "scriptmerge sub\\p" + marker + "sub\\p.zrs\r\n(p)"},
        {"directives inside merged files",
         {{"m.zrs", "scriptmerge a\r\n(m)"}, {"a.zrs", "scriptmerge b\r\n(a)"}, {"b.zrs", "(b)"}},
         "",
         "scriptmerge a\r\n(m)" + marker + "a.zrs\r\nscriptmerge b\r\n(a)" + marker +
             "b.zrs\r\n(b)"},
        {"rule reaches merged text",
         {{"m.zrs", "scriptreplace x y\r\nscriptmerge part\r\nx"}, {"part.zrs", "x\r\n"}},
         "",
         "scriptreplace x y\r\nscriptmerge part\r\ny" + marker + "part.zrs\r\ny\r\n"},
        {"zero bytes become blanks", {{"m.zrs", std::string("(1)\0(2)\0\0", 9)}}, "", "(1) (2)"},
        {"merge after zero bytes",
         {{"m.zrs", std::string("scriptmerge part\0\0", 18)},
          {"part.zrs", std::string("(2)\0", 4)}},
         "",
         "scriptmerge part" + marker + "part.zrs\r\n(2)"},
        {"zero bytes first and in a row",
         {{"m.zrs", std::string("\0(1)\0\0\0(2)\r\n", 12)}},
         "",
         " (1)   (2)\r\n"},
        {"directive lines ended by LF, CR or the end",
         {{"m.zrs", "scriptreplace x y\nscriptreplace z w\rx z\r\nscriptreplace q u"}},
         "",
         "scriptreplace x y\nscriptreplace z w\ry w\r\nscriptreplace q u"},
        {"empty source", {{"m.zrs", ""}}, "", ""},
    };
    int index = 0;
    for (const Case &c : cases) {
        // A fresh folder per case stops files written for earlier cases from satisfying a later
        // merge.
        fs::path caseFolder = folder_ / ("case" + std::to_string(index++));
        fs::create_directories(caseFolder / "sub");
        fs::current_path(caseFolder);
        for (const auto &file : c.files) {
            Write(file.first, file.second);
        }
        std::string name = c.files[0].first;
        // Files are written with host '/' paths, but LoadSource is given the Windows form, so the
        // name is converted.
        for (char &ch : name) {
            if (ch == '/') {
                ch = '\\';
            }
        }
        EXPECT_EQ(Load(name, c.directory), c.expected) << c.name;
    }
}

// Three folder names of 120 letters each give a directory of 363 bytes. The marker must still
// carry the whole path of the merged file.
TEST_F(SourceLoad, LongMergePathFitsTheMarker) {
    std::string directory;
    std::string host;
    // The same folders are written twice: with backslashes for the compiler's names and with
    // slashes for the host file system.
    for (int i = 0; i < 3; i++) {
        std::string part(120, static_cast<char>('a' + i));
        directory += part + "\\";
        host += part + "/";
    }
    fs::create_directories(host);
    Write(host + "m.zrs", "scriptmerge part");
    Write(host + "part.zrs", "(2)");
    std::string path = directory + "part.zrs";
    EXPECT_EQ(Load(directory + "m.zrs", directory),
              "scriptmerge part\r\n; MERGE SCRIPT" + path + "\r\n(2)");
}

// About 40000 lines must all be read and all reached by the rule from the first line.
TEST_F(SourceLoad, LargeSourceReadWhole) {
    std::string text;
    for (int i = 0; i < 40000; i++) {
        text += "line " + std::to_string(i) + " x\r\n";
    }
    Write("big.zrs", "scriptreplace x y\r\n" + text);
    std::string expected = text;
    for (char &c : expected) {
        if (c == 'x') {
            c = 'y';
        }
    }
    EXPECT_EQ(Load("big.zrs"), "scriptreplace x y\r\n" + expected);
}

// Sixteen merges of one file within one source are allowed, while FatalCases shows seventeen fail.
// The second Load must give the same text, so the count does not carry over from one load to the
// next.
TEST_F(SourceLoad, MergeCountsStartAgainPerSource) {
    std::string sixteen;
    for (int i = 0; i < 16; i++) {
        sixteen += "scriptmerge b\r\n";
    }
    Write("b.zrs", "(b)");
    Write("m.zrs", sixteen);
    std::string loaded = Load("m.zrs");
    size_t markers = 0;
    for (size_t at = loaded.find("MERGE SCRIPTb.zrs"); at != std::string::npos;
         at = loaded.find("MERGE SCRIPTb.zrs", at + 1)) {
        markers++;
    }
    EXPECT_EQ(markers, 16u);
    EXPECT_EQ(Load("m.zrs"), loaded); // a second source may merge as often again
}

TEST_F(SourceLoad, ThousandMergesAllowed) {
    std::string lines;
    for (int i = 0; i < 1000; i++) {
        // 1000 = 15 × 63 + 55, so f0 to f54 are merged 16 times each and f55 to f62 15 times. No
        // name goes past the 16 allowed per file.
        std::string name = "f" + std::to_string(i % 63);
        lines += "scriptmerge " + name + "\r\n";
        if (i < 63) {
            Write(name + ".zrs", "");
        }
    }
    Write("m.zrs", lines);
    std::string loaded = Load("m.zrs");
    // f36 is one sample name showing that the merges near the end of the list were made.
    EXPECT_NE(loaded.find("; MERGE SCRIPTf36.zrs"), std::string::npos);
    // f55 has been merged 15 times: only the total stops this one.
    Write("m.zrs", lines + "scriptmerge f55\r\n");
    EXPECT_EXIT(LoadToDeath("m.zrs"), ::testing::ExitedWithCode(1), "Too Many Merges: f55.zrs");
}

TEST_F(SourceLoad, FatalCases) {
    Write("self.zrs", "scriptmerge self\r\n");
    // A file merging itself stops at the merge limit and names itself. The patterns are regular
    // expressions, so dots are escaped.
    EXPECT_EXIT(LoadToDeath("self.zrs"), ::testing::ExitedWithCode(1), "Too Many Merges: self.zrs");
    std::string seventeen;
    for (int i = 0; i < 17; i++) {
        seventeen += "scriptmerge B\r\n";
    }
    Write("b.zrs", "(b)");
    Write("m.zrs", seventeen);
    // The name in the report keeps the case the directive wrote, "B".
    EXPECT_EXIT(LoadToDeath("m.zrs"), ::testing::ExitedWithCode(1), "Too Many Merges: B\\.zrs");
    Write("missing.zrs", "scriptmerge nothere\r\n");
    // When neither form opens, the report names the ".qms" try.
    EXPECT_EXIT(LoadToDeath("missing.zrs"), ::testing::ExitedWithCode(1),
                "Failure Opening: nothere\\.qms");
    // With an extension given there is no ".qms" try.
    Write("other.qms", "(q)");
    // other.qms exists but must not be used, because the name already has an extension.
    Write("ext.zrs", "scriptmerge other.txt\r\n");
    EXPECT_EXIT(LoadToDeath("ext.zrs"), ::testing::ExitedWithCode(1),
                "Failure Opening: other\\.txt");
}

// A fatal report unwinds through the load: a caller that goes on after it
// (a run of several sources, the fuzz target) gets back the text, the
// compiled rules and any file still open, however far the load had come.
TEST_F(SourceLoad, FatalReportLeavesNothingHeld) {
    // Forty rules with groups mean each case has compiled rules to release when the fatal report
    // unwinds.
    std::string rules;
    for (int i = 0; i < 40; i++) {
        rules += "scriptreplace \"r" + std::to_string(i) + "(x+)\" 'R'\r\n";
    }
    std::string manyRules;
    // 1001 rules are enough to reach "Too Many Replace Rules".
    for (int i = 0; i < 1001; i++) {
        manyRules += "scriptreplace \"q" + std::to_string(i) + "\" 'Q'\r\n";
    }
    std::string seventeen;
    for (int i = 0; i < 17; i++) {
        seventeen += "scriptmerge b\r\n";
    }
    Write("b.zrs", rules + "(b)");
    Write("self.zrs", rules + "scriptmerge self\r\n");
    const struct {
        const char *name;
        std::string text;
        const char *message;
    } cases[] = {
        {"merges.zrs", rules + seventeen, "Too Many Merges"},
        {"missing.zrs", rules + "scriptmerge b\r\nscriptmerge nothere\r\n", "Failure Opening"},
        {"rules.zrs", manyRules, "Too Many Replace Rules"},
        {"self.zrs", "", "Too Many Merges"},
    };
    // A load that succeeds first: what the rule search keeps for the whole
    // run (its match block) is made before anything is counted.
    EXPECT_EQ(Load("b.zrs"), rules + "(b)");
    ResetCompilerRun();
    SetFatalCapture(true);
    for (const auto &c : cases) {
        // self.zrs is written once above with rules in front, so its case leaves the file as it
        // is.
        if (!c.text.empty()) {
            Write(c.name, c.text);
        }
        // Live blocks are counted before three failing rounds. Anything a fatal load kept would
        // make the count differ afterwards.
        const uint64_t blocks = ZR_MemLiveCount();
#if defined(__linux__)
        auto openFiles = [] {
            // On Linux each entry in /proc/self/fd is one open descriptor, so a file left open by
            // the load shows up as an extra entry.
            return std::distance(fs::directory_iterator("/proc/self/fd"), fs::directory_iterator());
        };
        const auto files = openFiles();
#endif
        for (int round = 0; round < 3; round++) {
            FILE *file = PlatformFopen(c.name, "rb");
            ASSERT_NE(file, nullptr) << c.name;
            char *buffer = nullptr;
            int64_t length = -1;
            try {
                LoadSource(file, c.name, "", &buffer, &length);
                ADD_FAILURE() << c.name << " loaded";
            } catch (const zrfatalerror &error) {
                EXPECT_EQ(error.message, c.message) << c.name;
            }
            // After the throw the output buffer must still be null, so nothing is handed to the
            // caller.
            EXPECT_EQ(buffer, nullptr) << c.name;
        }
        EXPECT_EQ(ZR_MemLiveCount(), blocks) << c.name;
#if defined(__linux__)
        EXPECT_EQ(openFiles(), files) << c.name;
#endif
    }
    SetFatalCapture(false);
    ResetCompilerRun();
    // And one after them.
    EXPECT_EQ(Load("b.zrs"), rules + "(b)");
}

// ---------------------------------------------------------------------------
// The statement splitter
// ---------------------------------------------------------------------------

namespace {

// text is a statement; firstLine is the line it started on; counterAfter is the line counter after
// the call returned it.
struct Statement {
    std::string text;
    int32_t firstLine;
    int32_t counterAfter;
    bool operator==(const Statement &o) const {
        return text == o.text && firstLine == o.firstLine && counterAfter == o.counterAfter;
    }
};

std::ostream &operator<<(std::ostream &os, const Statement &s) {
    return os << "{\"" << s.text << "\", " << s.firstLine << ", " << s.counterAfter << "}";
}

std::vector<Statement> Split(const std::string &source, const char *sourceName,
                             std::string *bufferAfter = nullptr, bool shared = false) {
    // The name's extension chooses the rules: in ".zrs" a ';' starts a comment, while in ".js" ';'
    // stays in the text and "//" starts a comment.
    SetCurrentSourceName(sourceName);
    std::vector<char> buffer(source.begin(), source.end());
    buffer.push_back('\0');
    char *position = buffer.data();
    int32_t counter = 1;
    int32_t first = -1;
    std::vector<Statement> result;
    for (;;) {
        char *statement = shared ? GetNextStatementShared(&position, &first, &counter)
                                 : GetNextStatement(&position, &first, &counter);
        if (statement == nullptr) {
            break;
        }
        size_t length = strlen(statement);
        // Each statement must be followed by at least 16 zero bytes, not just one.
        for (size_t i = length; i < length + 16; i++) {
            EXPECT_EQ(statement[i], '\0');
        }
        result.push_back({statement, first, counter});
        // Statements from GetNextStatement are owned by the caller and freed. Shared ones live in
        // the splitter's own text and are reused on the next call.
        if (!shared) {
            ZR_MemFree(statement);
        }
    }
    // At the end the position must sit on the zero byte appended after the source.
    EXPECT_EQ(*position, '\0');
    if (bufferAfter != nullptr) {
        // The source bytes after splitting show what the splitter wrote into the buffer in place.
        bufferAfter->assign(buffer.data(), source.size());
    }
    return result;
}

} // namespace

TEST(Splitter, Table) {
    struct Case {
        std::string source;
        const char *sourceName;
        std::vector<Statement> expected;
    };
    const Case cases[] = {
        {"(1)\r\n\r\n(2)\r\n", "m.zrs", {{"(1)", 1, 3}, {"(2)", 3, 4}}},
        {"a = [] ;c\r\n", "m.zrs", {{"a = array() ", 1, 2}}},
        {"b = {} + [ ] + []\n", "m.zrs", {{"b = array() + [ ] + array()", 1, 2}}},
        {"f(1,\r\n  2)\r\nx", "m.zrs", {{"f(1,\r\n  2)", 1, 3}, {"x", 3, 3}}},
        {"s = \"x\\ty\"", "m.zrs", {{"s = \"x\\\\ty\"", 1, 1}}},
        {"s = \"a\\\\b\" + \"c\\\"d\"", "m.zrs", {{"s = \"a\\\\b\" + \"c\\\"d\"", 1, 1}}},
        {"s = 'a\\'b' + 'c\\\"d'", "m.zrs", {{"s = 'a\\'b' + 'c\\\\\"d'", 1, 1}}},
        {"s = \"a\\\nb\"\n(2)", "m.zrs", {{"s = \"a\\\\\nb\"", 1, 3}, {"(2)", 3, 3}}},
        {"x = a\\nb", "m.zrs", {{"x = a\\nb", 1, 1}}},
        {"; c\r\n   \r\n\t\r\n// x\r\n(1)", "m.zrs", {{"(1)", 5, 5}}},
        {"", "m.zrs", {}},
        {" \r\n ;only\r\n", "m.zrs", {}},
        {"(1)\r\n; MERGE SCRIPTother.zrc\r\n(2)\r\n(3)",
         "m.zrs",
         {{"(1)", 1, 2}, {"(2)", 1, 2}, {"(3)", 2, 2}}},
        {"\"a\r\nb\" c\r\n(2)", "m.zrs", {{"\"a\r\nb\" c", 1, 3}, {"(2)", 3, 3}}},
        {"x = \"[]{}\" + '{}' {}", "m.zrs", {{"x = \"[]{}\" + '{}' array()", 1, 1}}},
        {"f(a;b)\r\ng", "m.zrs", {{"f(a   \r\ng", 1, 2}}},
        {"f(a;b)\r\ng", "m.js", {{"f(a;b)", 1, 2}, {"g", 2, 2}}},
        {"f(a // c\r\n b)", "m.js", {{"f(a     \r\n b)", 1, 2}}},
        {"a // c\r\nb", "m.js", {{"a ", 1, 2}, {"b", 2, 2}}},
        {")\r\n(1)", "m.zrs", {{")", 1, 2}, {"(1)", 2, 2}}},
        {"a;b\r\n", "m.zrs", {{"a", 1, 2}}},
        {"a\rb", "m.zrs", {{"a", 1, 1}, {"b", 1, 1}}},
        {"long_statement_name_to_leave_bytes 'quoted text run'\r\nb",
         "m.zrs",
         {{"long_statement_name_to_leave_bytes 'quoted text run'", 1, 2}, {"b", 2, 2}}},
        {"t = \"ab\\cd\\\"ef\" + x[1]/2 + {} ; c\r\nu",
         "m.zrs",
         {{"t = \"ab\\\\cd\\\"ef\" + x[1]/2 + array() ", 1, 2}, {"u", 2, 2}}},
    };
    for (const Case &c : cases) {
        // The same table is run through both splitters, so the owned and shared paths must agree.
        EXPECT_EQ(Split(c.source, c.sourceName), c.expected) << c.source;
        // The splitter's own text, used again for each statement: the same
        // statements, each with its zero bytes behind it.
        EXPECT_EQ(Split(c.source, c.sourceName, nullptr, true), c.expected) << c.source;
    }
}

// A quote still open where its file ends (the end of the text, or a merged
// file's marker line) stops the compile at the line it opened on, naming
// its file; the statements before it come out as usual.
TEST(Splitter, QuoteOpenAtTheEndOfItsFile) {
    struct Case {
        std::string source;
        size_t statementsBefore;
        int32_t line;
        const char *file;
    };
    // The marker carries a Windows path, and the report must name it as it stands.
    const std::string merge = "\r\n; MERGE SCRIPTC:\\w\\part.zrs\r\n";
    const Case cases[] = {
        {"\"abc\r\n(2)\r\n", 0, 1, "m.zrs"},
        {"text \"abc\r\ntext 2", 0, 1, "m.zrs"},
        {"(1)\r\n\r\nx = 'a\\'", 1, 3, "m.zrs"},
        {"f(1,\r\n  \"a)\r\n", 0, 2, "m.zrs"},
        {"x = \"a\\", 0, 1, "m.zrs"},
        {"x = \"a\\\r\nb", 0, 1, "m.zrs"},
        {"x = \"a\" 'b\"", 0, 1, "m.zrs"},
        {"x = \"a\r\nb\" 'c", 0, 2, "m.zrs"},
        {"(1)\r\nx = \"a" + merge + "y = \"b\"\r\n", 1, 2, "m.zrs"},
        {"x = 'a\\" + merge + "y = 'b'", 0, 1, "m.zrs"},
        {"(1)" + merge + "(2)\r\ntext \"x", 2, 2, "C:\\w\\part.zrs"},
        {"(1)" + merge + "text 'x\r\n" + "\r\n; MERGE SCRIPTq.zrs\r\ny = 'b'", 1, 1,
         "C:\\w\\part.zrs"},
    };
    SetFatalCapture(true);
    for (const Case &c : cases) {
        SetCurrentSourceName("m.zrs");
        // Zeroed so the value checked after the catch is the one the fatal report set.
        g_State.statementLine = 0;
        std::vector<char> buffer(c.source.begin(), c.source.end());
        buffer.push_back('\0');
        char *position = buffer.data();
        int32_t counter = 1;
        int32_t first = 0;
        size_t statements = 0;
        try {
            // Statements that come out before the report are counted and freed, and must match
            // statementsBefore.
            while (char *statement = GetNextStatement(&position, &first, &counter)) {
                statements++;
                ZR_MemFree(statement);
            }
            ADD_FAILURE() << "no fatal report: " << c.source;
        } catch (const zrfatalerror &error) {
            EXPECT_EQ(error.message, "Unclosed Quote") << c.source;
            EXPECT_EQ(error.detail, c.file) << c.source;
            EXPECT_EQ(g_State.statementLine, c.line) << c.source;
            // The console text carries the line the quote opened on, then the message and the
            // file.
            EXPECT_EQ(error.console, "\n\nERROR at Line " + std::to_string(c.line) +
                                         "\nUnclosed Quote: " + c.file + "\n")
                << c.source;
        }
        EXPECT_EQ(statements, c.statementsBefore) << c.source;
    }
    SetFatalCapture(false);
    g_State.statementLine = 0;
}

// Quotes that close in their own file, however far they run, and the marker
// words inside a string anywhere but at a line's start, are no file end.
TEST(Splitter, QuotesClosedInTheirFile) {
    const std::string merge = "\r\n; MERGE SCRIPTpart.zrs\r\n";
    EXPECT_EQ(Split("x = \"a\r\n\r\nb\"" + merge + "y = 'c'", "m.zrs"),
              (std::vector<Statement>{{"x = \"a\r\n\r\nb\"", 1, 4}, {"y = 'c'", 1, 1}}));
    EXPECT_STREQ(CurrentSourceName(), "part.zrs");
    // Marker words inside quotes are text, so the source name must stay m.zrs.
    EXPECT_EQ(Split("text \"; MERGE SCRIPTx\" ';  MERGE SCRIPT'\r\n(2)", "m.zrs"),
              (std::vector<Statement>{{"text \"; MERGE SCRIPTx\" ';  MERGE SCRIPT'", 1, 2},
                                      {"(2)", 2, 2}}));
    EXPECT_STREQ(CurrentSourceName(), "m.zrs");
}

TEST(Splitter, MarkerSwitchesTheSourceName) {
    Split("(1)\r\n; MERGE SCRIPTC:\\w\\part.zrs\r\n(2)", "C:\\w\\demo.zrs");
    EXPECT_STREQ(CurrentSourceName(), "C:\\w\\part.zrs");
    // A blank after the marker words belongs to the name; other comments leave it.
    Split("; MERGE SCRIPT x\r\n; MERGE SCRIPS y\r\n(1)", "m.zrs");
    EXPECT_STREQ(CurrentSourceName(), " x");
    std::string longName(3000, 'n');
    // A 3000-byte name must be kept whole, not cut short.
    Split("; MERGE SCRIPT" + longName + "\r\n(1)", "m.zrs");
    EXPECT_EQ(std::string(CurrentSourceName()), longName);
}

TEST(Splitter, WritesIntoTheBuffer) {
    std::string after;
    Split("a ;c\r\nb // d\r\n", "m.zrs", &after);
    // The first comment byte becomes the statement's zero terminator and the rest of the comment
    // becomes blanks. So "a ;c" reads "a \0 " and "b // d" reads "b \0   ".
    EXPECT_EQ(after, std::string("a \0 \r\nb \0   \r\n", 14));
}

TEST(Splitter, LongStatement) {
    // Each of the 1000 "[]" pairs grows from 2 to 7 bytes, so the statement ends 5000 bytes longer
    // than its 102000 bytes of source.
    std::string body(100000, 'x');
    std::string brackets;
    for (int i = 0; i < 1000; i++) {
        brackets += "[]";
    }
    std::string expected = body;
    for (int i = 0; i < 1000; i++) {
        expected += "array()";
    }
    EXPECT_EQ(Split(body + brackets + "\r\ny", "m.zrs"),
              (std::vector<Statement>{{expected, 1, 2}, {"y", 2, 2}}));
}
