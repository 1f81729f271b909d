// Hostile sources through the real program: each ends fast (the harness
// kills a run that hangs) with its message and exit code, and leaves the
// files it should.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "compiler/diagnostics.h"
#include "tests/e2e/harness.h"

namespace {

struct HostileCase {
    const char *name;
    std::vector<std::pair<std::string, std::string>> files; // name, bytes
    int exitCode;
    std::string reportEnd; // the end of standard output
};

void PrintTo(const HostileCase &c, std::ostream *os) {
    *os << c.name;
}

std::string Repeat(const std::string &piece, size_t n) {
    std::string text;
    text.reserve(piece.size() * n);
    for (size_t i = 0; i < n; i++)
        text += piece;
    return text;
}

// A source that merges itself, with rules that match on every line and
// before every "b": each merge adds its rules again.
std::string SelfMerging() {
    std::string text = "scriptreplace \"(?=b)\" 'b'\r\nscriptreplace \"\\r\\n\" '$0$1$2'\r\n"
                       "scriptmerge \"demo\"\r\n";
    while (text.size() < 131000)
        text += "text acd\r\n";
    return text;
}

// Ten rules of a pattern that backtracks over a run of x's, and sixty small
// files of such runs merged sixteen times each.
std::vector<std::pair<std::string, std::string>> BacktrackingOverMerges(size_t run) {
    std::string demo = Repeat("scriptreplace '(x+x+)+[yz]' 'q'\r\n", 10);
    for (int round = 0; round < 16; round++)
        for (int f = 0; f < 60; f++)
            demo += "scriptmerge \"f" + std::to_string(f) + "\"\r\n";
    std::vector<std::pair<std::string, std::string>> files = {{"demo.zrs", demo}};
    for (int f = 0; f < 60; f++)
        files.emplace_back("f" + std::to_string(f) + ".zrs", ";" + std::string(run, 'x') + "\r\n");
    return files;
}

// Sixty files that each add a rule matching the empty text everywhere and
// merge the next: the rules pile up over the chain.
std::vector<std::pair<std::string, std::string>> EmptyMatchesOverMergeChain() {
    std::vector<std::pair<std::string, std::string>> files = {
        {"demo.zrs", "scriptmerge \"f0\"\r\n"}};
    for (int f = 0; f < 20; f++) {
        std::string text = "scriptreplace \"x*\" '$0$1$2'\r\n";
        while (text.size() < 100)
            text += "text axc\r\n";
        text += "scriptmerge \"f" + std::to_string((f + 1) % 20) + "\"\r\n";
        files.emplace_back("f" + std::to_string(f) + ".zrs", text);
    }
    return files;
}

std::vector<HostileCase> HostileCases() {
    const std::string blanks(200000, ' ');
    const std::string rule = "scriptreplace \"\\x51\" '" + Repeat("$0", 1000) + "'\r\n";
    return {
        // Lazy groups between far-apart separators. The quote holds the
        // rest of the line, so the header's "(" never closes. The console
        // shows the detail's first kFatalDetailChars bytes.
        {"ForHeaderBlanks",
         {{"demo.zrs", "for (" + blanks + "\";;)x{\"\r\n"}},
         1,
         "\n\nERROR at Line 1\ninvalid for header: (" + blanks.substr(0, kFatalDetailChars - 1) +
             "\n"},
        // A header of 40 MB once "[]" became "array()": the header is found
        // and read in memory and time a small multiple of its size, and the
        // detail is cut on the console.
        {"ForHeaderOfEmptyArrays",
         {{"demo.zrs", "for (" + Repeat("[]", 6u << 20) + ";;)\r\n"}},
         1,
         "\n\nERROR at Line 1\nCommand Items Overflow: (" + Repeat("array()", 1170) + "a\n"},
        {"ForHeaderNoClose",
         {{"demo.zrs", "for (" + blanks + "x" + blanks + "in" + blanks + "\r\n"}},
         1,
         "\n\nERROR at Line 1\nbeginloop without endloop\n"},
        // Each rule multiplies the text by 1,000: the length limit stops
        // it as it grows.
        {"ReplaceGrowth",
         {{"demo.zrs", Repeat(rule, 3) + "Q\r\n"}},
         1,
         "\n\nERROR Source Too Large: demo.zrs\n"},
        {"ReplaceGrowthFourRules",
         {{"demo.zrs", Repeat(rule, 4) + "Q\r\n"}},
         1,
         "\n\nERROR Source Too Large: demo.zrs\n"},
        // Each rule runs over all the text after it: a thousand cheap rules
        // over the megabyte stay within their work, and the 1,001st is one
        // too many.
        {"ManyReplaceRules",
         {{"demo.zrs",
           Repeat("scriptreplace \"zz\" 'y'\r\n", 1001) + Repeat("text abc\r\n", 10000)}},
         1,
         "\n\nERROR Too Many Replace Rules: demo.zrs\n"},
        // The lookahead rule's patterns double their b's with every merge:
        // searching the runs of b's costs a bounded amount for each byte, and
        // the merges run out.
        {"ReplaceOverSelfMerges",
         {{"demo.zrs", SelfMerging()}},
         1,
         "\n\nERROR Too Many Merges: demo.zrs\n"},
        // Each position of a million Y's looks ahead to the end.
        {"ReplaceLookaheadOverLongRun",
         {{"demo.zrs", "scriptreplace 'Q' '" + std::string(1000, 'W') + "'\r\nscriptreplace 'W' '" +
                           std::string(1000, 'Y') + "'\r\nscriptreplace '(?=Y*k)' 'z'\r\n;Q\r\n"}},
         1,
         "\n\nERROR Replace Work Too Large: demo.zrs line 4: (?=Y*k)\n"},
        // Backtracking past the limit of one match ends the compile at once;
        // backtracking just below it spends the rule work.
        {"ReplaceBacktrackingOverMerges", BacktrackingOverMerges(20), 1,
         "\n\nERROR Replace Pattern Too Complex: f0.zrs line 1: (x+x+)+[yz]\n"},
        {"ReplaceNearLimitOverMerges", BacktrackingOverMerges(19), 1,
         "\n\nERROR Replace Work Too Large: f5.zrs line 1: (x+x+)+[yz]\n"},
        // Rules that match the empty text everywhere pile up over the chain:
        // each costs a bounded amount for every byte it runs over, and the
        // merges run out.
        {"ReplaceEmptyMatchesOverMergeChain", EmptyMatchesOverMergeChain(), 1,
         "\n\nERROR Too Many Merges: f0.zrs\n"},
    };
}

class Hostile : public ::testing::TestWithParam<HostileCase> {};

TEST_P(Hostile, EndsWithItsReport) {
    const HostileCase &c = GetParam();
    ResetWorkFolder();
    for (const auto &file : c.files)
        WriteFile(file.first, file.second);
    RunResult r = RunCompiler({"demo"});
    EXPECT_EQ(r.exitCode, c.exitCode) << Visible(r.out.substr(0, 400));
    ASSERT_GE(r.out.size(), c.reportEnd.size()) << Visible(r.out);
    EXPECT_EQ(Visible(r.out.substr(r.out.size() - c.reportEnd.size())), Visible(c.reportEnd));
    EXPECT_FALSE(FileIsThere("demo.zrc"));
}

INSTANTIATE_TEST_SUITE_P(Table, Hostile, ::testing::ValuesIn(HostileCases()),
                         [](const ::testing::TestParamInfo<HostileCase> &info) {
                             return std::string(info.param.name);
                         });

// A rule whose matches run past the library's default machine stack still
// replaces every one of them, before and after the long one.
TEST(HostileRun, RuleOverLongQuotedString) {
    ResetWorkFolder();
    const std::string rule = "scriptreplace '\"([^\"\\\\]|\\\\.)*\"' '\"S\"'";
    WriteFile("demo.zrs", rule + "\r\na = \"short\"\r\nb = \"" + std::string(2000, 'x') +
                              "\"\r\nc = \"short too\"\r\n");
    WriteFile("plain.zrs", rule + "\r\na = \"S\"\r\nb = \"S\"\r\nc = \"S\"\r\n");
    RunResult r = RunCompiler({"demo"});
    ASSERT_EQ(r.exitCode, 0) << Visible(r.out);
    EXPECT_TRUE(EndsWith(r.out, "Done\n")) << Visible(r.out);
    RunResult plain = RunCompiler({"plain"});
    ASSERT_EQ(plain.exitCode, 0) << Visible(plain.out);
    std::string log;
    std::string plainLog;
    ASSERT_TRUE(ReadFile("demo.log", &log));
    ASSERT_TRUE(ReadFile("plain.log", &plainLog));
    // The same listing but for the names of the two files.
    auto renamed = [](std::string text) {
        for (size_t at = text.find("plain."); at != std::string::npos; at = text.find("plain."))
            text.replace(at, 6, "demo.");
        return text;
    };
    EXPECT_EQ(Visible(log), Visible(renamed(plainLog)));
    EXPECT_NE(log.find("\t; b = \"S\"\r\n"), std::string::npos) << Visible(log);
}

// Rename rules of the ordinary kinds, five in turn: a word between
// boundaries, a sum (which keeps the text), a literal word, a line start and
// a quoted string.
std::string OrdinaryRules(int count) {
    std::string rules;
    for (int k = 0; k < count; k++) {
        std::string n = std::to_string(k);
        switch (k % 5) {
        case 0:
            rules += "scriptreplace '\\bname" + n + "\\b' 'ren" + n + "'\r\n";
            break;
        case 1:
            rules += "scriptreplace '\\b(\\w+)\\s*\\+\\s*(\\d+)' '$1 + $2'\r\n";
            break;
        case 2:
            rules += "scriptreplace 'OLD" + n + "X' 'NEW" + n + "X'\r\n";
            break;
        case 3:
            rules += "scriptreplace '(?m)^;\\s*todo" + n + "\\b' '; done" + n + "'\r\n";
            break;
        default:
            rules += "scriptreplace '\"greet" + n + "\"' '\"hello" + n + "\"'\r\n";
            break;
        }
    }
    return rules;
}

// Statements and comments that the rules above rename, written with the old
// names or, renamed, as the rules leave them: four lines of some 115 bytes in
// all, `rounds` times.
std::string OrdinaryText(int count, int rounds, bool renamed) {
    const std::string name = renamed ? "ren" : "name";
    const std::string old = renamed ? "NEW" : "OLD";
    const std::string todo = renamed ? "; done" : "; todo";
    const std::string greet = renamed ? "hello" : "greet";
    const int groups = count / 5;
    std::string text;
    for (int i = 0; i < rounds; i++) {
        int g = i % groups;
        std::string a = std::to_string(5 * g);
        std::string b = std::to_string(5 * ((g + 1) % groups));
        text += "; " + name + a + " + " + std::to_string(i % 100) + " and " + name + b + " " + old +
                std::to_string(5 * g + 2) + "X\r\n" + todo + std::to_string(5 * g + 3) +
                " look at counter" + std::to_string(i % 50) + " + 1\r\n" + name + a + " = (" +
                name + b + " + " + std::to_string(i % 10) + ")\r\ntext \"" + greet +
                std::to_string(5 * g + 4) + "\" " + name + a + "\r\n";
    }
    return text;
}

// Ordinary rules never reach the bound of the rule work, however large the
// text, and searches that cost more for each byte than a window allows, but
// not much more, end: each source compiles, giving the listing of the same
// source written with the names the rules give.
TEST(HostileRun, OrdinaryRulesWithinTheirWork) {
    const std::string line = "; " + Repeat("word ", 60).substr(0, 298);
    const struct {
        const char *name;
        std::string source;
        std::string renamed;
    } cases[] = {
        {"sixty rules over two megabytes", OrdinaryRules(60) + OrdinaryText(60, 17500, false),
         OrdinaryRules(60) + OrdinaryText(60, 17500, true)},
        {"a thousand rules over 345 KB", OrdinaryRules(1000) + OrdinaryText(1000, 2650, false),
         OrdinaryRules(1000) + OrdinaryText(1000, 2650, true)},
        // A word run that backtracks to its end from every start.
        {"backtracking over one line", "scriptreplace '(?:\\w| )+$' 'x'\r\n" + line + "\r\n",
         "scriptreplace '(?:\\w| )+$' 'x'\r\n" + line + "\r\n"},
        // A lookahead that looks to the end from every line end.
        {"lookahead over line ends", "scriptreplace '(?s)(?=.*y)' 'z'\r\n" + Repeat("\r\n", 300),
         "scriptreplace '(?s)(?=.*y)' 'z'\r\n" + Repeat("\r\n", 300)},
    };
    // A name as long as "demo", so that the listings' columns agree.
    auto renamed = [](std::string text) {
        for (size_t at = text.find("same."); at != std::string::npos; at = text.find("same."))
            text.replace(at, 5, "demo.");
        return text;
    };
    for (const auto &c : cases) {
        ResetWorkFolder();
        WriteFile("demo.zrs", c.source);
        WriteFile("same.zrs", c.renamed);
        RunResult r = RunCompiler({"demo"});
        ASSERT_EQ(r.exitCode, 0) << c.name << ": "
                                 << Visible(r.out.substr(r.out.size() -
                                                         std::min<size_t>(r.out.size(), 200)));
        EXPECT_TRUE(EndsWith(r.out, "Done\n")) << c.name;
        RunResult plain = RunCompiler({"same"});
        ASSERT_EQ(plain.exitCode, 0) << c.name;
        std::string log;
        std::string plainLog;
        ASSERT_TRUE(ReadFile("demo.log", &log));
        ASSERT_TRUE(ReadFile("same.log", &plainLog));
        EXPECT_TRUE(log == renamed(plainLog)) << c.name;
    }
}

// An exclusion with many stars against a long name that almost matches.
TEST(HostileRun, ExclusionWithManyStars) {
    ResetWorkFolder();
    const std::string name(40, 'a');
    WriteFile(name + ".zrs", "text a\r\n");
    RunResult r = RunCompiler({name, "!*a*a*a*a*a*a*a*a*a*a*b"});
    EXPECT_EQ(r.exitCode, 0) << Visible(r.out);
    EXPECT_TRUE(EndsWith(r.out, "Done\n")) << Visible(r.out);
    EXPECT_TRUE(FileIsThere(name + ".zrc"));
}

#if !defined(__SANITIZE_ADDRESS__)
// The FOR header of 42 MB (12 MB of "[]" in the source) is read within an
// address space of 192 MB, about four times the header. (The sanitizer's
// allocator reserves far more than that, so this runs in the plain build.)
TEST(HostileRun, ForHeaderMemoryBounded) {
    ResetWorkFolder();
    WriteFile("demo.zrs", "for (" + Repeat("[]", 6u << 20) + ";;)\r\n");
    RunResult r = RunCompiler({"demo"}, "w", 192ull << 20);
    EXPECT_EQ(r.exitCode, 1) << Visible(r.err);
    EXPECT_TRUE(EndsWith(r.out, "array()a\n")) << Visible(r.out.substr(0, 400));
}
#endif

// Exclusions by name take out their names through an index, not a walk of
// every name: 80,000 names, 80,000 exclusions that take out nothing, then
// one for each name.
TEST(HostileRun, ExclusionsOfManyNames) {
    ResetWorkFolder();
    WriteFile("demo.zrs", "text a\r\n");
    std::string names, exclusions;
    for (int i = 0; i < 80000; i++) {
        names += "n" + std::to_string(i) + "\r\n";
        exclusions += "!N" + std::to_string(i) + "\r\n";
    }
    WriteFile("r.txt", names + Repeat("!zz\r\n", 80000) + exclusions + "demo\r\n");
    RunResult r = RunCompiler({"@r.txt"});
    EXPECT_EQ(r.exitCode, 0) << Visible(r.out.substr(0, 400));
    EXPECT_EQ(Visible(r.out), Visible("\nReading \"demo.zrs\"\nLine 1\r\nWriting \"demo.log\"\n"
                                      "Writing \"demo.zrc\"\nCompressing \"demo.zrc\"\nDone\n"));
}

// One pattern against one long name costs about the name's length: a
// piece of 500,000 bytes between stars that first fits at the name's end
// (the greedy search tried it at each of 500,000 places).
TEST(HostileRun, ExclusionOfALongPattern) {
    ResetWorkFolder();
    WriteFile("demo.zrs", "text a\r\n");
    WriteFile("r.txt",
              std::string(1000000, 'a') + "b\r\n!*" + std::string(500000, 'A') + "B*\r\ndemo\r\n");
    RunResult r = RunCompiler({"@r.txt"});
    EXPECT_EQ(r.exitCode, 0) << Visible(r.out.substr(0, 400));
    EXPECT_EQ(Visible(r.out), Visible("\nReading \"demo.zrs\"\nLine 1\r\nWriting \"demo.log\"\n"
                                      "Writing \"demo.zrc\"\nCompressing \"demo.zrc\"\nDone\n"));
}

// Exclusions with wildcards each try every name: what they may try in all
// is bounded, and the run ends before it compiles anything.
TEST(HostileRun, WildcardExclusionsBounded) {
    ResetWorkFolder();
    WriteFile("demo.zrs", "text a\r\n");
    std::string names;
    for (int i = 0; i < 80000; i++)
        names += "n" + std::to_string(i) + "\r\n";
    WriteFile("r.txt", names + Repeat("!z*\r\n", 80000) + "demo\r\n");
    RunResult r = RunCompiler({"@r.txt"});
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_EQ(Visible(r.out), Visible("\n'!' EXCLUSIONS TOO LARGE!\n"));
    EXPECT_FALSE(FileIsThere("demo.log"));
}

// Each wildcard tries every name of its folder: what the wildcards of one
// command line may try is bounded, counted by the folder's entries even when
// no name matches.
TEST(HostileRun, RepeatedWildcardsBounded) {
    ResetWorkFolder();
    WriteFile("demo.zrs", "text a\r\n");
    for (int i = 0; i < 2000; i++)
        WriteFile("big/file" + std::to_string(i) + ".zrs", "");
    WriteFile("r.txt", Repeat("big\\q*\r\n", 20000) + "demo\r\n");
    RunResult r = RunCompiler({"@r.txt"});
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_EQ(Visible(r.out), Visible("\nTOO MANY FILES LISTED!\n"));
    EXPECT_FALSE(FileIsThere("demo.log"));
}

// A folder is read once a run, whatever the patterns that list it: 100
// patterns over a folder of 20,000 files are no hostile input. (The
// exclusion at the end leaves nothing to compile.)
TEST(HostileRun, ManyWildcardsOverOneLargeFolder) {
    ResetWorkFolder();
    for (int i = 0; i < 20000; i++) {
        char name[32];
        snprintf(name, sizeof name, "f%05d.zrs", i);
        WriteFile(name, "");
    }
    std::string patterns;
    for (int i = 0; i < 100; i++) {
        char pattern[32];
        snprintf(pattern, sizeof pattern, "f%03d*.zrs", i);
        patterns += std::string(pattern) + "\r\n";
    }
    WriteFile("r.txt", patterns + "!*\r\n");
    RunResult r = RunCompiler({"@r.txt"});
    EXPECT_EQ(r.exitCode, 0);
    EXPECT_EQ(Visible(r.out), "");
}

// Response files that each name the next ten times, eight deep: 10^8 reads
// if nothing bounds them.
TEST(HostileRun, ResponseFilesFanOut) {
    ResetWorkFolder();
    WriteFile("demo.zrs", "text a\r\n");
    for (int level = 0; level < 8; level++) {
        std::string names;
        for (int i = 0; i < 10; i++)
            names += "@r" + std::to_string(level + 1) + ".txt ";
        WriteFile("r" + std::to_string(level) + ".txt", names);
    }
    WriteFile("r8.txt", "demo");
    RunResult r = RunCompiler({"@r0.txt"});
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_EQ(Visible(r.out), Visible("\nTOO MANY '@' FILES!\n"));
    EXPECT_FALSE(FileIsThere("demo.log"));
}

// A response file without end (a FIFO would serve as well): bounded by the
// bytes read.
TEST(HostileRun, ResponseFileTooLarge) {
    ResetWorkFolder();
    WriteFile("big.txt", "demo ");
    std::filesystem::resize_file(std::filesystem::path(WorkFolder()) / "big.txt",
                                 65ull * 1024 * 1024);
    RunResult r = RunCompiler({"@big.txt"});
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_EQ(Visible(r.out), Visible("\n'@' FILES TOO LARGE!\n"));
    std::filesystem::remove(std::filesystem::path(WorkFolder()) / "big.txt");
}

// The box shows the last 32 statements cut to a bound: here 60 KB each
// would have made 2 MB on standard error.
TEST(HostileRun, ErrorBoxBounded) {
    ResetWorkFolder();
    std::string statement = "text a" + std::string(60000, ' ') + "b\r\n";
    WriteFile("demo.zrs", Repeat(statement, 40) + "endif\r\n");
    RunResult r = RunCompiler({"demo"});
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_TRUE(EndsWith(r.out, "\n\nERROR at Line 41\nendif without if\n")) << Visible(r.out);
    EXPECT_LT(r.err.size(), 40000u);
    EXPECT_NE(r.err.find("text a" + std::string(kBoxStatementChars - 6, ' ') + " ..."),
              std::string::npos);
}

// Symbolic and hard links made as ln -s and ln would (relative targets
// stay relative); the test stops when one cannot be made.
void Symlink(const std::string &target, const std::string &link) {
    std::error_code ec;
    std::filesystem::create_symlink(target, WorkFolder() + "/" + link, ec);
    ASSERT_FALSE(ec) << link << ": " << ec.message();
}

void HardLink(const std::string &target, const std::string &link) {
    std::error_code ec;
    std::filesystem::create_hard_link(WorkFolder() + "/" + target, WorkFolder() + "/" + link, ec);
    ASSERT_FALSE(ec) << link << ": " << ec.message();
}

// std::filesystem of mingw-w64 answers create_symlink with "function not
// implemented".
constexpr const char kNoSymlinks[] =
    "makes symbolic links, which std::filesystem of mingw-w64 does not make on Windows";

struct OutputRow {
    const char *name;
    std::function<void()> make;
    const char *message;
};

// Outputs that are, by name, link or merge, a file the run reads: refused
// before anything is written, every file as it was.
void ExpectOutputsRefused(const std::vector<OutputRow> &rows) {
    for (const OutputRow &row : rows) {
        SCOPED_TRACE(row.name);
        ResetWorkFolder();
        ASSERT_NO_FATAL_FAILURE(row.make());
        std::map<std::string, std::string> before;
        for (const char *name : {"demo.zrs", "demo.log", "demo.zrc", "part.zrs"})
            if (!ReadFile(name, &before[name]))
                before.erase(name);
        RunResult r = RunCompiler({"demo"});
        EXPECT_EQ(r.exitCode, 1);
        EXPECT_TRUE(EndsWith(r.out, std::string("\n\nERROR ") + row.message + "\n"))
            << Visible(r.out);
        for (const auto &file : before) {
            std::string after;
            ASSERT_TRUE(ReadFile(file.first, &after)) << file.first;
            EXPECT_EQ(after, file.second) << file.first;
        }
    }
}

const std::string kSource = "text a\r\n";

TEST(HostileRun, OutputThatIsASource) {
    ExpectOutputsRefused({
        {"MergedLog",
         [] {
             WriteFile("demo.zrs", "scriptmerge \"demo.log\"\r\n" + kSource);
             WriteFile("demo.log", kSource);
         },
         "Output Overwrites Source: demo.log"},
        {"LogHardLinkToSource",
         [] {
             WriteFile("demo.zrs", kSource);
             HardLink("demo.zrs", "demo.log");
         },
         "Output Overwrites Source: demo.zrs"},
    });
}

TEST(HostileRun, OutputThatIsASymbolicLinkToASource) {
    if (ZR_TEST_REAL_DRIVES)
        GTEST_SKIP() << kNoSymlinks;
    ExpectOutputsRefused({
        {"LogLinkToSource",
         [] {
             WriteFile("demo.zrs", kSource);
             Symlink("demo.zrs", "demo.log");
         },
         "Output Overwrites Source: demo.zrs"},
        {"ZrcLinkToSource",
         [] {
             WriteFile("demo.zrs", kSource);
             Symlink("demo.zrs", "demo.zrc");
         },
         "Output Overwrites Source: demo.zrs"},
        {"ZrcLinkToMergedFile",
         [] {
             WriteFile("demo.zrs", "scriptmerge \"part\"\r\n" + kSource);
             WriteFile("part.zrs", kSource);
             Symlink("part.zrs", "demo.zrc");
         },
         "Output Overwrites Source: part.zrs"},
    });
}

// The .zrc that is, through a link, the .log: refused before either is
// written, as the .zrc would replace the listing.
TEST(HostileRun, OutputThatIsTheOtherOutput) {
    ExpectOutputsRefused({
        {"ZrcHardLinkToLog",
         [] {
             WriteFile("demo.zrs", kSource);
             WriteFile("demo.log", "old");
             HardLink("demo.log", "demo.zrc");
         },
         "Output Overwrites Output: demo.log"},
    });
}

TEST(HostileRun, OutputThatIsASymbolicLinkToTheOtherOutput) {
    if (ZR_TEST_REAL_DRIVES)
        GTEST_SKIP() << kNoSymlinks;
    ExpectOutputsRefused({
        {"ZrcLinkToLog",
         [] {
             WriteFile("demo.zrs", kSource);
             WriteFile("demo.log", "old");
             Symlink("demo.log", "demo.zrc");
         },
         "Output Overwrites Output: demo.log"},
        {"LogLinkToZrc",
         [] {
             WriteFile("demo.zrs", kSource);
             WriteFile("demo.zrc", "old");
             Symlink("demo.zrc", "demo.log");
         },
         "Output Overwrites Output: demo.log"},
    });
    // A link to a .log not there yet names it once the .log is written: the
    // listing stays, the .zrc is refused.
    ResetWorkFolder();
    WriteFile("demo.zrs", kSource);
    ASSERT_NO_FATAL_FAILURE(Symlink("demo.log", "demo.zrc"));
    RunResult r = RunCompiler({"demo"});
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_TRUE(EndsWith(r.out, "\n\nERROR at Line 1\nOutput Overwrites Output: demo.log\n"))
        << Visible(r.out);
    std::string log;
    ASSERT_TRUE(ReadFile("demo.log", &log));
    EXPECT_EQ(Visible(log), Visible(ScriptListing("demo", {{"(a text)", "text a"}})));
}

// An output that is a link to a file the run does not read is written
// through: the link stays, the file it names gets the output.
TEST(HostileRun, OutputLinkWrittenThrough) {
    if (ZR_TEST_REAL_DRIVES)
        GTEST_SKIP() << kNoSymlinks;
    ResetWorkFolder();
    WriteFile("demo.zrs", "text a\r\n");
    WriteFile("kept/listing.txt", "old");
    ASSERT_NO_FATAL_FAILURE(Symlink("kept/listing.txt", "demo.log"));
    RunResult r = RunCompiler({"demo"});
    ASSERT_EQ(r.exitCode, 0) << Visible(r.out);
    EXPECT_TRUE(std::filesystem::is_symlink(std::filesystem::path(WorkFolder()) / "demo.log"));
    std::string log;
    ASSERT_TRUE(ReadFile("kept/listing.txt", &log));
    EXPECT_EQ(Visible(log), Visible(ScriptListing("demo", {{"(a text)", "text a"}})));
    // Nothing is left beside either.
    for (const auto &entry : std::filesystem::recursive_directory_iterator(WorkFolder()))
        EXPECT_NE(entry.path().extension(), ".TMP") << entry.path();
}

// A source past the length limit (a sparse file of 1.1 GB) is refused as
// too large while it is read, not with the heap exhausted.
TEST(HostileRun, SourcePastTheLimit) {
    ResetWorkFolder();
    WriteFile("demo.zrs", "text a\r\n");
    std::filesystem::resize_file(std::filesystem::path(WorkFolder()) / "demo.zrs",
                                 1100ull * 1024 * 1024);
    RunResult r = RunCompiler({"demo"});
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_TRUE(EndsWith(r.out, "\n\nERROR Source Too Large: demo.zrs\n")) << Visible(r.out);
    std::filesystem::remove(std::filesystem::path(WorkFolder()) / "demo.zrs");
}

// Names that only begin like a Windows device are files on every build
// (the device names themselves: tests/e2e/windows/device_names_test.cpp on
// Windows, HostileRun.DeviceNamesAreFiles elsewhere).
TEST(HostileRun, NamesBeginningLikeDevicesAreFiles) {
    ResetWorkFolder();
    WriteFile("nuls.zrs", "text a\r\n");
    WriteFile("com10.zrs", "text b\r\n");
    EXPECT_EQ(RunCompiler({"nuls"}).exitCode, 0);
    EXPECT_EQ(RunCompiler({"com10"}).exitCode, 0);
}

} // namespace
