/*
 * Checks the command-line helpers from compiler/args.h in three groups. WildcardMatch is run
 * against a table of cases and against a reference greedy matcher over random input.
 * TokenizeResponseText is read back through a helper that splits its in-place output at NUL bytes.
 * ExpandArguments runs inside a per-test scratch folder of small files, covering wildcards, '!'
 * exclusions, '@' response files and their nesting limit, very long arguments, and the exit-code-1
 * endings for a missing or too deeply nested response file.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "compiler/args.h"
#include "tests/support/run_program.h"

namespace fs = std::filesystem;

using Strings = std::vector<std::string>;

// ---------------------------------------------------------------------------
// WildcardMatch
// ---------------------------------------------------------------------------

TEST(WildcardMatch, Table) {
    struct Case {
        const char *pattern;
        const char *text;
        bool match;
    };
    // Matching ignores ASCII case ("a?c" against "ABC"), a star runs across a backslash ("*.ZRS"
    // against "sub\\a.zrs"), and the whole text must be used up, so "*.zrs" fails on "x.zrs.bak".
    const Case cases[] = {
        {"a*", "a", true},
        {"a*", "abc", true},
        {"?", "", false},
        {"*b*", "ab", true},
        {"a?c", "ABC", true},
        {"*", "", true},
        {"a*b", "ab", true},
        {"*.zrs", "x.zrs.bak", false},
        {"*.ZRS", "sub\\a.zrs", true},
        {"", "", true},
        {"", "a", false},
        {"a", "", false},
        {"??", "a", false},
        {"a**", "a", true},
        {"*a", "bba", true},
        {"*a", "ab", false},
        {"a*c*e", "abcde", true},
        {"a*c*e", "abcdf", false},
        {"\xc9*", "\xc9.zrs", true}, // bytes compare as they are
    };
    for (const Case &c : cases) {
        EXPECT_EQ(WildcardMatch(c.pattern, c.text), c.match) << c.pattern << " vs " << c.text;
    }
    // A null pattern or text gets the answers an empty string gets in the table: null against null
    // and "*" against null match, while null against "a" does not.
    EXPECT_TRUE(WildcardMatch(nullptr, nullptr));
    EXPECT_TRUE(WildcardMatch("*", nullptr));
    EXPECT_FALSE(WildcardMatch(nullptr, "a"));
}

// The greedy matcher the command line used before: the oracle for the
// pass over the text that took its place.
bool GreedyMatch(const char *pattern, const char *text) {
    // The byte goes through unsigned char so that bytes above 127, such as 0xC9, never reach
    // tolower as negative values.
    auto lower = [](char c) { return tolower(static_cast<unsigned char>(c)); };
    // star is the pattern position just after the last '*' seen, and resume is the text position
    // that star's current attempt began at; only this one star is ever retried.
    const char *star = nullptr;
    const char *resume = nullptr;
    while (*text != '\0') {
        if (*pattern == '*') {
            star = ++pattern;
            resume = text;
        } else if (*pattern != '\0' && (*pattern == '?' || lower(*pattern) == lower(*text))) {
            pattern++;
            text++;
        } else if (star != nullptr) {
            pattern = star;
            text = ++resume;
        } else {
            return false;
        }
    }
    // Stars left at the end match the empty rest, so "a**" matches "a".
    while (*pattern == '*') {
        pattern++;
    }
    return *pattern == '\0';
}

// Random patterns and names, short ones over a few bytes (so that both
// answers come often) and long ones whose '?' pieces span several words.
TEST(WildcardMatch, AgreesWithTheGreedyMatcher) {
    // The fixed seed makes any failing pattern and name come back on every run.
    std::mt19937 random(3006);
    const std::string patternBytes = "aAb?*\xc9.";
    // Names may hold '?' and '*' as plain bytes, 0xC9 as a byte above 127, and both cases of a
    // letter to exercise case folding.
    const std::string nameBytes = "aAbB\xc9.?*";
    int matched = 0, matchedLong = 0;
    const int rounds = 200000;
    for (int i = 0; i < rounds; i++) {
        bool longOne = i % 10 == 0;
        std::string pattern, name;
        // Every tenth round is long: up to 399 pattern bytes and 599 name bytes, against 9 and 13
        // in the short rounds.
        size_t patternLength = random() % (longOne ? 400 : 10);
        size_t nameLength = random() % (longOne ? 600 : 14);
        for (size_t j = 0; j < patternLength; j++) {
            char c = patternBytes[random() % patternBytes.size()];
            // Long patterns: stars rarer, so that pieces run long.
            if (longOne && c == '*' && random() % 16 != 0)
                c = 'a';
            pattern += c;
        }
        // Half the names are spelled from the pattern so that matches come often; the other half
        // are random bytes.
        if (random() % 2 == 0) {
            // A name the pattern spells, with a byte changed now and then.
            for (char c : pattern) {
                if (c == '*') {
                    // Each star in the pattern becomes 0 to 3 random bytes in short rounds and 0
                    // to 39 in long ones.
                    for (size_t k = random() % (longOne ? 40 : 4); k > 0; k--)
                        name += nameBytes[random() % nameBytes.size()];
                } else {
                    name += c == '?' ? nameBytes[random() % nameBytes.size()] : c;
                }
            }
            // One spelled name in three gets a single byte replaced, which may or may not break
            // the match.
            if (!name.empty() && random() % 3 == 0)
                name[random() % name.size()] = nameBytes[random() % nameBytes.size()];
        } else {
            // Random long names are about three quarters 'a', the byte long patterns use most, so
            // long matches still happen.
            for (size_t j = 0; j < nameLength; j++)
                name += longOne && random() % 4 != 0 ? 'a' : nameBytes[random() % nameBytes.size()];
        }
        bool expected = GreedyMatch(pattern.c_str(), name.c_str());
        ASSERT_EQ(WildcardMatch(pattern.c_str(), name.c_str()), expected)
            << pattern << " vs " << name;
        matched += expected;
        matchedLong += expected && longOne;
    }
    // Both answers must be common: more than a fifth of the 200000 rounds match and more than a
    // fifth fail. Long rounds must match more than 2000 times, one in ten of the 20000 long
    // rounds.
    EXPECT_GT(matched, rounds / 5);
    EXPECT_LT(matched, rounds - rounds / 5);
    EXPECT_GT(matchedLong, rounds / 100);
}

// ---------------------------------------------------------------------------
// Response-file tokens
// ---------------------------------------------------------------------------

static Strings Tokens(const std::string &bytes) {
    // A copy, because TokenizeResponseText rewrites the bytes in place.
    std::string text = bytes;
    TokenizeResponseText(&text[0], text.size());
    Strings tokens;
    std::string current;
    // Tokens are read back as runs of non-NUL bytes, so every separator and comment byte must have
    // been overwritten with NUL. Empty runs between NULs are dropped.
    for (char c : text) {
        if (c == '\0') {
            if (!current.empty()) {
                tokens.push_back(current);
            }
            current.clear();
        } else {
            current.push_back(c);
        }
    }
    // The last token may run to the end of the text without a NUL after it.
    if (!current.empty()) {
        tokens.push_back(current);
    }
    return tokens;
}

TEST(ResponseTokens, Table) {
    struct Case {
        std::string bytes;
        Strings tokens;
    };
    // Unquoted tokens come back lower-cased while quoted ones keep their case. A line break ends a
    // comment, bytes above 127 split tokens even inside quotes, and 0x7F stays part of a token.
    const Case cases[] = {
        {"first.zrs \"My File\" ;comment\r\nSECOND.ZRS\r\n",
         {"first.zrs", "My File", "second.zrs"}},
        {"ABC \"DEF\" gHi", {"abc", "DEF", "ghi"}},
        // ';' starts a comment inside quotes too, and the quote stays open.
        {"\"a;b c\r\nB C\" D", {"a", "B C", "d"}},
        {"a\tb\r\nc\nd", {"a", "b", "c", "d"}},
        {"ab\xc9"
         "cd \"x\xe9y\"",
         {"ab", "cd", "x", "y"}}, // bytes above 127 split, quotes too
        {std::string("a\0b", 3), {"a", "b"}},
        {"a\x7f b", {"a\x7f", "b"}},
        {"x\"y z\"w", {"x", "y z", "w"}},
        {"; only a comment", {}},
        {"a;b", {"a"}},
        {"", {}},
        {"sub/File.ZRS @Other.TXT !X*", {"sub/file.zrs", "@other.txt", "!x*"}},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(Tokens(c.bytes), c.tokens) << c.bytes;
    }
}

// ---------------------------------------------------------------------------
// Expansion over a fixture folder
// ---------------------------------------------------------------------------

class Expansion : public ::testing::Test {
  protected:
    // Each test gets its own folder under ZR_TEST_SCRATCH, named after the test, so no two tests
    // see each other's files.
    void SetUp() override {
        const ::testing::TestInfo *info = ::testing::UnitTest::GetInstance()->current_test_info();
        folder_ = fs::path(ZR_TEST_SCRATCH) / "args" / info->name();
        // A death test's child on Windows runs SetUp again while its parent
        // works in the folder, which Windows cannot remove then: what is left
        // is written again below.
        std::error_code inUse;
        // The error_code overload keeps a failed removal from throwing.
        fs::remove_all(folder_, inUse);
        fs::create_directories(folder_ / "sub");
        // A folder named to fit "*.zrs"; the Table expectations leave it out, so expansion lists
        // files only.
        fs::create_directories(folder_ / "dir.zrs");
        // ExpandArguments resolves names against the current directory; TearDown restores the
        // saved one so later tests are unaffected.
        saved_ = fs::current_path();
        fs::current_path(folder_);
        Write("A.ZRS", "");
        Write("b.Zrs", "");
        Write("\xc9.zrs", "");
        Write("sub/A.ZRS", "");
    }
    void TearDown() override { fs::current_path(saved_); }

    static void Write(const std::string &name, const std::string &bytes) {
        std::ofstream out(name, std::ios::binary);
        out << bytes;
    }

    // The arguments are copied into strings that outlive the call, and argv is null-terminated as
    // a real argv would be, with argc not counting the terminator.
    static Strings Expand(const Strings &args) {
        std::vector<std::string> copies = args;
        std::vector<char *> argv;
        for (std::string &s : copies) {
            argv.push_back(&s[0]);
        }
        argv.push_back(nullptr);
        int argc = static_cast<int>(args.size());
        char **vector = argv.data();
        // ExpandArguments replaces both the count and the vector pointer, so the result is read
        // from the new vector.
        ExpandArguments(&argc, &vector);
        Strings result;
        for (int i = 0; i < argc; i++) {
            result.push_back(vector[i]);
        }
        return result;
    }

    fs::path folder_;
    fs::path saved_;
};

TEST_F(Expansion, Table) {
    Write("resp.txt", "first.zrs \"My File\" ;comment\r\nSECOND.ZRS\r\n");
    Write("nested.txt", "@resp.txt !first.zrs *.ZRS");
    // A file literally named "@list" must not be read for "@l*": the pattern after '@' matches
    // "list" only.
    Write("@list", "not read");
    Write("list", "x.zrs y.zrs");
    struct Case {
        Strings args;
        Strings expected;
    };
    // A pattern with no match vanishes, but a plain missing name stays. '!' removes earlier
    // arguments it matches, ignoring case, but not later ones and never argv[0]. In nested.txt,
    // "!first.zrs" removes the name that the inner @resp.txt supplied.
    const Case cases[] = {
        {{"prog", "*.zrs"}, {"prog", "a.zrs", "b.Zrs", "\xc9.zrs"}},
        {{"prog", "sub\\*.zrs"}, {"prog", "sub\\a.zrs"}},
        {{"prog", "sub/*.ZRS"}, {"prog", "sub/a.zrs"}},
        {{"prog", "nothing*.zrs", "c?zrs"}, {"prog"}},
        {{"prog", "missing.zrs"}, {"prog", "missing.zrs"}},
        {{"prog", "a.zrs", "b.zrs", "!B.ZRS"}, {"prog", "a.zrs"}},
        {{"prog", "!b.zrs", "a.zrs", "b.zrs"}, {"prog", "a.zrs", "b.zrs"}},
        {{"prog", "a.zrs", "!*", "b.zrs", "c.zrs"}, {"prog", "b.zrs", "c.zrs"}},
        {{"prog", "!prog"}, {"prog"}},
        {{"prog", "sub\\x.zrs", "y.zrs", "!sub\\*"}, {"prog", "y.zrs"}},
        {{"prog", "@resp.txt"}, {"prog", "first.zrs", "My File", "second.zrs"}},
        {{"prog", "@nested.txt"}, {"prog", "My File", "second.zrs", "a.zrs", "b.Zrs", "\xc9.zrs"}},
        {{"prog", "@l*"}, {"prog", "x.zrs", "y.zrs"}},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(Expand(c.args), c.expected) << c.args[1];
    }
}

// Arguments and response-file tokens thousands of bytes long, and 3000 arguments, all come back
// unchanged.
TEST_F(Expansion, LongArgumentsFit) {
    std::string longName(20000, 'n');
    std::string other(8191, 'o');
    Strings args = {"prog", other, longName, "x"};
    EXPECT_EQ(Expand(args), args);

    Strings many = {"prog"};
    for (int i = 0; i < 3000; i++) {
        many.push_back("file" + std::to_string(i) + ".zrs");
    }
    EXPECT_EQ(Expand(many), many);

    std::string longToken(12000, 't');
    Write("long.txt", "a " + longToken + " b");
    EXPECT_EQ(Expand({"prog", "@long.txt"}), (Strings{"prog", "a", longToken, "b"}));
}

TEST_F(Expansion, ResponseFilesNestUpTo32) {
    // r1 names r2 ... r32 names the script: 32 files open at once.
    for (int i = 1; i <= 33; i++) {
        Write("r" + std::to_string(i), "@r" + std::to_string(i + 1));
    }
    // r32 is overwritten to hold the script, so the chain r1 to r32 is 32 files deep and r33 is
    // never opened.
    Write("r32", "deep.zrs");
    EXPECT_EQ(Expand({"prog", "@r1"}), (Strings{"prog", "deep.zrs"}));
}

TEST_F(Expansion, MissingResponseFileEnds) {
    // EXPECT_EXIT runs the block in a child process and matches the regex against its stderr,
    // which is why stdout is sent there before the message is printed.
    EXPECT_EXIT(
        {
            StdoutToStderr();
            Expand({"prog", "@nothere.txt"});
        },
        ::testing::ExitedWithCode(1), "^\nCANNOT FIND '@' FILE!\n$");
}

TEST_F(Expansion, SelfNamingResponseFileEnds) {
    // A file naming itself recurses until the nesting limit and ends with the same message as a
    // chain that is too deep.
    Write("self.txt", "a.zrs @self.txt");
    EXPECT_EXIT(
        {
            StdoutToStderr();
            Expand({"prog", "@self.txt"});
        },
        ::testing::ExitedWithCode(1), "^\nTOO MANY NESTED '@' FILES!\n$");
    // One level more than the limit.
    for (int i = 1; i <= 33; i++) {
        Write("q" + std::to_string(i), "@q" + std::to_string(i + 1));
    }
    // Here q33 holds the script, so the chain is 33 files deep, one past the limit.
    Write("q33", "deep.zrs");
    EXPECT_EXIT(
        {
            StdoutToStderr();
            Expand({"prog", "@q1"});
        },
        ::testing::ExitedWithCode(1), "TOO MANY NESTED '@' FILES!");
}
