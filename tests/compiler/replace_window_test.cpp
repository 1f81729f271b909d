// The replace rules search the text in windows: whatever the windows, a rule
// gives the text that one search over all the rest gives. The reference is
// the regular-expression library itself, called plainly over the whole text.
#define PCRE2_CODE_UNIT_WIDTH 8
#include <pcre2.h>

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "compiler/regex.h"
#include "compiler/source.h"
#include "compiler/testing.h"
#include "runtime/zrruntime.h"

namespace {

// A small generator with a fixed seed, the same on every machine.
struct Draw {
    uint64_t state;
    unsigned Below(unsigned n) {
        state = state * 6364136223846793005ull + 1442695040888963407ull;
        return static_cast<unsigned>((state >> 33) % n);
    }
    template <size_t N> const char *Pick(const char *const (&items)[N]) { return items[Below(N)]; }
};

// Pieces of patterns, weighted towards what looks at the end of a cut text:
// anchors, word boundaries, lookarounds and line ends. The first ones take
// a quantifier.
const char *const kAtoms[] = {"a", "b", "x", "\\n", "\\r", " ", ".", "\\w", "\\W", "\\s", "[ab]",
                              "[^\\n]", "\"", "(?:a|b\\n)", "(?:\\n|$)", "\\R",
                              // no quantifier from here on
                              "^", "$", "\\b", "\\B", "\\z", "\\Z", "\\A", "\\G", "(?=a)", "(?=b)",
                              "(?=\\n)", "(?!b)", "(?!a)", "(?!^)", "(?=^)", "(?=$)", "(?!$)",
                              "(?=\\b)", "(?!\\b)", "(?<=a)", "(?<=\\n)", "(?<!\\n)", "(?<!a)",
                              "(?=.*y)", "(?!.*a)", "(?=\\s*$)", "(?=\\w+\\b)"};
const unsigned kRepeatedAtoms = 16;
const char *const kRepeats[] = {"", "", "", "*", "+", "?", "{2}", "*?", "+?", "{1,3}"};
const char *const kModes[] = {"", "", "(?m)", "(?m)", "(?s)", "(?ms)", "(?-m)"};
// Texts are made of these: line ends of both kinds, words, quotes.
const char *const kPieces[] = {"a",  "b",    "x",  "y",  " ",    "\n",
                               "\n", "\r\n", "ab", "\"", "\n\n", "ba"};

std::string DrawPattern(Draw *draw) {
    std::string pattern = draw->Pick(kModes);
    unsigned count = 1 + draw->Below(4);
    bool grouped = draw->Below(3) == 0;
    if (grouped) {
        pattern += "(";
    }
    for (unsigned i = 0; i < count; i++) {
        unsigned atom = draw->Below(sizeof(kAtoms) / sizeof(kAtoms[0]));
        pattern += kAtoms[atom];
        if (atom < kRepeatedAtoms) {
            pattern += draw->Pick(kRepeats);
        }
        if (grouped && i == 0) {
            pattern += ")";
        }
    }
    return pattern;
}

std::string DrawText(Draw *draw) {
    std::string text;
    unsigned pieces = draw->Below(60);
    for (unsigned i = 0; i < pieces; i++) {
        text += draw->Pick(kPieces);
    }
    return text;
}

// "<$0|$1>" for one match, as the replacement text reads.
void AppendReplacement(std::string *out, const std::string &text, const PCRE2_SIZE *pairs, int rc) {
    *out += '<';
    if (pairs[0] != PCRE2_UNSET && pairs[1] >= pairs[0]) {
        out->append(text, pairs[0], pairs[1] - pairs[0]);
    }
    *out += '|';
    if (rc > 1 && pairs[2] != PCRE2_UNSET && pairs[3] >= pairs[2]) {
        out->append(text, pairs[2], pairs[3] - pairs[2]);
    }
    *out += '>';
}

// One plain search over the whole text from each place on: the rule's
// result. False when the library gave up (a limit), which skips the case.
bool OneSearch(const std::string &pattern, const std::string &text, std::string *result) {
    pcre2_compile_context *context = pcre2_compile_context_create(nullptr);
    pcre2_set_newline(context, PCRE2_NEWLINE_LF);
    int error = 0;
    PCRE2_SIZE offset = 0;
    pcre2_code *code =
        pcre2_compile(reinterpret_cast<PCRE2_SPTR>(pattern.c_str()), PCRE2_ZERO_TERMINATED,
                      PCRE2_CASELESS, &error, &offset, context);
    pcre2_compile_context_free(context);
    if (code == nullptr) {
        *result = text; // a pattern that does not compile never matches
        return true;
    }
    pcre2_match_data *data = pcre2_match_data_create(10, nullptr);
    PCRE2_SPTR subject = reinterpret_cast<PCRE2_SPTR>(text.data());
    const PCRE2_SIZE length = text.size();
    PCRE2_SIZE from = 0;
    bool searched = true;
    result->clear();
    while (from < length) {
        int rc = pcre2_match(code, subject, length, from, 0, data, nullptr);
        if (rc == PCRE2_ERROR_NOMATCH) {
            result->append(text, from, std::string::npos);
            break;
        }
        if (rc < 0) {
            searched = false;
            break;
        }
        const PCRE2_SIZE *pairs = pcre2_get_ovector_pointer(data);
        PCRE2_SIZE start = pairs[0] < from ? from : pairs[0];
        PCRE2_SIZE end = pairs[1] < start ? start : pairs[1];
        result->append(text, from, start - from);
        AppendReplacement(result, text, pairs, rc);
        if (end == start) {
            if (start < length) {
                *result += text[start];
            }
            from = start + 1;
        } else {
            from = end;
        }
    }
    pcre2_match_data_free(data);
    pcre2_code_free(code);
    return searched;
}

// The rule through the program's own replace, in windows of the sizes given.
bool Windowed(const std::string &pattern, const std::string &text, std::string *result) {
    zrreplacerule rule;
    rule.pattern = const_cast<char *>(pattern.c_str());
    rule.replacement = const_cast<char *>("<$0|$1>");
    rule.compiled = RegexCompile(pattern.c_str());
    rule.appliedUpTo = 0;
    int64_t length = static_cast<int64_t>(text.size());
    char *buffer = static_cast<char *>(ZR_MemAlloc(static_cast<uint64_t>(length) + 257));
    memcpy(buffer, text.data(), text.size());
    buffer[length] = '\0';
    bool searched = true;
    try {
        ApplyScriptReplace(&rule, 1, &buffer, &length);
        result->assign(buffer, static_cast<size_t>(length));
    } catch (const zrfatalerror &) {
        searched = false;
    }
    ZR_MemFree(buffer);
    RegexFree(rule.compiled);
    return searched;
}

std::string Visible(const std::string &text) {
    std::string out;
    for (char c : text) {
        out += c == '\n' ? std::string("\\n") : c == '\r' ? std::string("\\r") : std::string(1, c);
    }
    return out;
}

} // namespace

// 1,200 rules, each over three texts, all drawn from seed 40, in windows of
// 1 to 8 bytes (an edge after every byte, so after every kind of byte and
// inside every kind of attempt) and in the program's own.
TEST(ReplaceWindows, GiveWhatOneSearchGives) {
    const int64_t windows[][2] = {{1, 1}, {1, 8}, {2, 2}, {3, 5}, {0, 0}};
    Draw draw = {40};
    SetFatalCapture(true);
    int compared = 0;
    int differing = 0;
    for (int r = 0; r < 1200; r++) {
        std::string pattern = DrawPattern(&draw);
        for (int t = 0; t < 3; t++) {
            std::string text = DrawText(&draw);
            std::string expected;
            if (!OneSearch(pattern, text, &expected)) {
                continue;
            }
            for (const auto &window : windows) {
                SetReplaceWindowsForTesting(window[0], window[1]);
                std::string got;
                ASSERT_TRUE(Windowed(pattern, text, &got))
                    << "refused: " << Visible(pattern) << " over " << Visible(text);
                compared++;
                if (got != expected && ++differing <= 10) {
                    ADD_FAILURE() << Visible(pattern) << " over \"" << Visible(text)
                                  << "\" in windows of " << window[0] << "/" << window[1]
                                  << "\n  windowed:   " << Visible(got)
                                  << "\n  one search: " << Visible(expected);
                }
            }
        }
    }
    SetReplaceWindowsForTesting(0, 0);
    SetFatalCapture(false);
    ResetCompilerRun();
    EXPECT_EQ(differing, 0) << "of " << compared;
    EXPECT_GT(compared, 17000);
}

// The cases that showed the fault: a multiline "^" or "$" right behind a
// window that ends after a line end, with text taken before it.
TEST(ReplaceWindows, LineStartAfterAWindowEnd) {
    const std::string line(62, 'c');
    const struct {
        const char *pattern;
        std::string text;
    } cases[] = {
        {"(?m)\\n^(b)", line + "\nbob = 2\nx\nbill = 4\n"},
        {"(?m)\\n(?!^)", line + "\n; note\nkeep\n"},
        {"(?m)\\n(?=^)", line + "\nb\n"},
        {"(?m)(?<=c)\\n^", line + "\nb\n"},
        {"(?m)\\n^(?!b)", line + "\nb\nx\n"},
        {"c$", line + "\nb\n"},
        {"c\\Z", line + "\nb\n"},
        {"(?m)c$", line + "\nb\n"},
    };
    SetFatalCapture(true);
    for (const auto &c : cases) {
        std::string expected;
        ASSERT_TRUE(OneSearch(c.pattern, c.text, &expected));
        for (int64_t window = 1; window <= 70; window++) {
            SetReplaceWindowsForTesting(window, window);
            std::string got;
            ASSERT_TRUE(Windowed(c.pattern, c.text, &got));
            EXPECT_EQ(Visible(got), Visible(expected)) << c.pattern << " in windows of " << window;
        }
    }
    SetReplaceWindowsForTesting(0, 0);
    SetFatalCapture(false);
    ResetCompilerRun();
}
