// End-to-end: the real program in C:\w, checking stdout, the exit code, the
// message box on stderr and the exact .log bytes.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "harness.h"
#include "tests/support/scratch.h"

namespace {

// Builds the tab run that pads a listing line between its code and the "; " echo of the source;
// the one-statement cases expect seven, and a bare directive line is indented by eleven.
std::string Tabs(int n) {
    return std::string((size_t)n, '\t');
}
// Builds the blank indent that the expected box text puts before each earlier statement it quotes;
// every case here uses seventeen.
std::string Blanks(int n) {
    return std::string((size_t)n, ' ');
}

// These are the quoted source paths as a listing line prints them. The raw string keeps two
// backslash characters at each folder break, so the expected text matches the listing byte for
// byte.
const std::string DEMO = R"("C:\\w\\demo.zrs")";
const std::string PART = R"("C:\\w\\part.zrs")";

// One table row describes one run: the files written into the work folder, the arguments given to
// the compiler, and the exact console text, exit code, error text and file bytes expected back.
struct Case {
    // This becomes the gtest parameter name, so it must be an identifier and unique within its
    // table.
    const char *name;
    // Each pair is a path relative to the work folder and the exact bytes to write there, with no
    // line-end conversion.
    std::vector<std::pair<std::string, std::string>> files;
    std::vector<std::string> args;
    std::string out;
    // Besides being compared, a zero here together with a .log name makes RunCase also check the
    // compiled script against that .log.
    int exitCode;
    const char *logName; // the .log to check, or null
    std::string log;     // expected bytes; "<absent>" when no file may exist
    std::string err;     // expected standard error (the box frame), or "<any>"
};

// gtest calls this to print a failing parameter; printing only the name keeps multi-kilobyte
// expected strings out of the report.
void PrintTo(const Case &c, std::ostream *os) {
    *os << c.name;
}

std::vector<Case> Cases() {
    std::string lines120;
    for (int i = 0; i < 120; i++)
        lines120 += "(1)\r\n";
    std::string nineThenFoo;
    for (int i = 0; i < 9; i++)
        nineThenFoo += "(1)\r\n";
    nineThenFoo += "scriptoptions foo\r\n\r\n\r\n";

    return {
        {"Spine",
         {{"demo.zrs", "(1 2 add)\r\n"}},
         {"demo"},
         "\nReading \"demo.zrs\"\nLine 1\r\nWriting \"demo.log\"\nWriting "
         "\"demo.zrc\"\nCompressing \"demo.zrc\"\nDone\n",
         0,
         "demo.log",
         "; demo.zrc\r\n" + DEMO + "     1 _line (1 2 add)" + Tabs(7) + "; (1 2 add)\r\n",
         ""},
        {"EmptySource",
         {{"demo.zrs", ""}},
         {"demo"},
         "\nReading \"demo.zrs\"\n\nWriting \"demo.log\"\nWriting \"demo.zrc\"\nCompressing "
         "\"demo.zrc\"\nDone\n",
         0,
         "demo.log",
         "; demo.zrc\r\n",
         ""},
        {"QmsWhenNoZrs",
         {{"demo.qms", "(1)\r\n"}},
         {"demo"},
         "\nReading \"demo.qms\"\nLine 1\r\nWriting \"demo.log\"\nWriting "
         "\"demo.zrc\"\nCompressing \"demo.zrc\"\nDone\n",
         0,
         "demo.log",
         "; demo.zrc\r\n" + ListingLine(R"("C:\\w\\demo.qms")", 1, "(1)", "(1)"),
         ""},
        {"ExtensionKept",
         {{"demo.txt", "(1)\r\n"}},
         {"demo.txt"},
         "\nReading \"demo.txt\"\nLine 1\r\nWriting \"demo.log\"\nWriting "
         "\"demo.zrc\"\nCompressing \"demo.zrc\"\nDone\n",
         0,
         "demo.log",
         "; demo.zrc\r\n" + ListingLine(R"("C:\\w\\demo.txt")", 1, "(1)", "(1)"),
         ""},
        {"SubFolderNotMadeAbsolute",
         {{"sub/demo.zrs", "(1)\r\n"}},
         {"sub/demo"},
         "\nReading \"sub\\demo.zrs\"\nLine 1\r\nWriting \"sub\\demo.log\"\nWriting "
         "\"sub\\demo.zrc\"\nCompressing \"sub\\demo.zrc\"\nDone\n",
         0,
         "sub/demo.log",
         "; sub\\demo.zrc\r\n" + ListingLine(R"("sub\\demo.zrs")", 1, "(1)", "(1)"),
         ""},
        // A "/" on the command line separates folders on every build: the
        // merged file is found beside the source.
        {"SubFolderMergeBesideTheSource",
         {{"sub/demo.zrs", "scriptmerge 'parts'\r\n(2)\r\n"}, {"sub/parts.zrs", "(1)\r\n"}},
         {"sub/demo"},
         "\nReading \"sub\\demo.zrs\"\nLine 1\rLine 1\r\nWriting \"sub\\demo.log\"\nWriting "
         "\"sub\\demo.zrc\"\nCompressing \"sub\\demo.zrc\"\nDone\n",
         0,
         "sub/demo.log",
         "; sub\\demo.zrc\r\n" + std::string(11, '\t') + "; scriptmerge 'parts'\r\n" +
             ListingLine(R"("sub\\demo.zrs")", 2, "(2)", "(2)") +
             ListingLine(R"("sub\\parts.zrs")", 1, "(1)", "(1)"),
         ""},
        {"NeitherSource",
         {},
         {"demo"},
         "\nReading \"demo.qms\"\n\n\nERROR Failure Opening: demo.qms\n",
         1,
         "demo.log",
         "<absent>",
         BoxFrame("demo.qms", "ZRCOMP Error Failure Opening\r\n")},
        {"WordStatement",
         {{"demo.zrs", "(1)\r\nfoo\r\n"}},
         {"demo"},
         "\nReading \"demo.zrs\"\nLine 1\r\nWriting \"demo.log\"\nWriting "
         "\"demo.zrc\"\nCompressing \"demo.zrc\"\nDone\n",
         0,
         "demo.log",
         "; demo.zrc\r\n" + ListingLine(DEMO, 1, "(1)", "(1)") +
             ListingLine(DEMO, 2, "{(foo)}", "foo"),
         ""},
        {"ErrorLineIsFirstLineOfStatement",
         {{"demo.zrs", nineThenFoo}},
         {"demo"},
         "\nReading \"demo.zrs\"\nLine 1\r\n\nERROR at Line 10\nUnknown SCRIPTOPTION: foo\n",
         1,
         nullptr,
         "",
         "<any>"},
        {"Progress",
         {{"demo.zrs", lines120}},
         {"demo"},
         "\nReading \"demo.zrs\"\nLine 1\rLine 51\rLine 101\r\nWriting \"demo.log\"\nWriting "
         "\"demo.zrc\"\nCompressing \"demo.zrc\"\nDone\n",
         0,
         nullptr,
         "",
         ""},
        {"CrOnlyLineEnds",
         {{"demo.zrs", "(1)\r(2)\r"}},
         {"demo"},
         "\nReading \"demo.zrs\"\nLine 1\rLine 1\r\nWriting \"demo.log\"\nWriting "
         "\"demo.zrc\"\nCompressing \"demo.zrc\"\nDone\n",
         0,
         "demo.log",
         "; demo.zrc\r\n" + ListingLine(DEMO, 1, "(1)", "(1)") + ListingLine(DEMO, 1, "(2)", "(2)"),
         ""},
        {"ZeroBytesBecomeBlanks",
         {{"demo.zrs", std::string("(1)\0(2)\r\n", 9)}},
         {"demo"},
         "\nReading \"demo.zrs\"\nLine 1\r\nWriting \"demo.log\"\nWriting "
         "\"demo.zrc\"\nCompressing \"demo.zrc\"\nDone\n",
         0,
         "demo.log",
         "; demo.zrc\r\n" + DEMO + "     1 _line (1) (2)" + Tabs(7) + "; (1) (2)\r\n",
         ""},
        {"Merge",
         {{"demo.zrs", "scriptmerge part\r\n(1)\r\n"}, {"part.zrs", "(2)\r\n"}},
         {"demo"},
         "\nReading \"demo.zrs\"\nLine 1\rLine 1\r\nWriting \"demo.log\"\nWriting "
         "\"demo.zrc\"\nCompressing \"demo.zrc\"\nDone\n",
         0,
         "demo.log",
         "; demo.zrc\r\n" + Tabs(11) + "; scriptmerge part\r\n" + DEMO + "     2 _line (1)" +
             Tabs(7) + "; (1)\r\n" + PART + "     1 _line (2)" + Tabs(7) + "; (2)\r\n",
         ""},
        // A UTF-8 byte-order mark before a file's first line is dropped as
        // the file is read: the directive behind it is read as one and the
        // statement behind it compiles, its line still numbered 1.
        {"ByteOrderMarks",
         {{"demo.zrs", "\xEF\xBB\xBFscriptreplace foo bar\r\ntext foo\r\nscriptmerge part\r\n"},
          {"part.zrs", "\xEF\xBB\xBFx = foo\r\n"}},
         {"demo"},
         "\nReading \"demo.zrs\"\nLine 1\rLine 1\r\nWriting \"demo.log\"\nWriting "
         "\"demo.zrc\"\nCompressing \"demo.zrc\"\nDone\n",
         0,
         "demo.log",
         "; demo.zrc\r\n" + Tabs(11) + "; scriptreplace foo bar\r\n" +
             ListingLine(DEMO, 2, "(bar text)", "text bar") + Tabs(11) + "; scriptmerge part\r\n" +
             ListingLine(PART, 1, "(bar x set)", "x = bar"),
         ""},
        {"ByteOrderMarkBeforeStatement",
         {{"demo.zrs", "\xEF\xBB\xBFx = 1\r\n"}},
         {"demo"},
         "\nReading \"demo.zrs\"\nLine 1\r\nWriting \"demo.log\"\nWriting "
         "\"demo.zrc\"\nCompressing \"demo.zrc\"\nDone\n",
         0,
         "demo.log",
         "; demo.zrc\r\n" + ListingLine(DEMO, 1, "(1 x set)", "x = 1"),
         ""},
        // Only at the very start: anywhere else the bytes stay text.
        {"ByteOrderMarkInside",
         {{"demo.zrs", "x = 1\r\n\xEF\xBB\xBFy = 2\r\n"}},
         {"demo"},
         "\nReading \"demo.zrs\"\nLine 1\r\n\nERROR at Line 2\nUnexpected Text: "
         "\xEF\xBB\xBFy = 2\n",
         1,
         nullptr,
         "",
         "<any>"},
        {"MergeFallsBackToQms",
         {{"demo.zrs", "scriptmerge 'part.zrc'\r\n"}, {"part.qms", "(2)\r\n"}},
         {"demo"},
         "\nReading \"demo.zrs\"\nLine 1\rLine 1\r\nWriting \"demo.log\"\nWriting "
         "\"demo.zrc\"\nCompressing \"demo.zrc\"\nDone\n",
         0,
         "demo.log",
         "; demo.zrc\r\n" + ListingLine("", 0, "", "scriptmerge 'part.zrc'") +
             ListingLine(R"("C:\\w\\part.qms")", 1, "(2)", "(2)"),
         ""},
        {"MissingMerge",
         {{"demo.zrs", "scriptmerge nope\r\n(1)\r\n"}},
         {"demo"},
         "\nReading \"demo.zrs\"\n\n\nERROR Failure Opening: nope.qms\n",
         1,
         "demo.log",
         "<absent>",
         BoxFrame("nope.qms", "ZRCOMP Error Failure Opening\r\n")},
        {"SelfMerge",
         {{"a.zrs", "scriptmerge a\r\n"}},
         {"a"},
         "\nReading \"a.zrs\"\n\n\nERROR Too Many Merges: a.zrs\n",
         1,
         "a.log",
         "<absent>",
         BoxFrame("a.zrs", "ZRCOMP Error Too Many Merges\r\n")},
        {"ReplaceAcrossMerge",
         {{"demo.zrs", "(foo)\r\nscriptreplace '(f)(o+)' '<$1>'\r\n(foo)\r\nscriptmerge part\r\n"},
          {"part.zrs", "(FOO boo)\r\n"}},
         {"demo"},
         "\nReading \"demo.zrs\"\nLine 1\rLine 1\r\nWriting \"demo.log\"\nWriting "
         "\"demo.zrc\"\nCompressing \"demo.zrc\"\nDone\n",
         0,
         "demo.log",
         "; demo.zrc\r\n" + ListingLine(DEMO, 1, "(foo)", "(foo)") +
             ListingLine("", 0, "", "scriptreplace '(f)(o+)' '<$1>'") +
             ListingLine(DEMO, 3, "(<f>)", "(<f>)") + ListingLine("", 0, "", "scriptmerge part") +
             ListingLine(PART, 1, "(<F> boo)", "(<F> boo)"),
         ""},
        {"SlashedDirective",
         {{"demo.zrs", "//scriptreplace 'b' 'c'\r\n// only a comment\r\n(ab)\r\n"}},
         {"demo"},
         "\nReading \"demo.zrs\"\nLine 1\r\nWriting \"demo.log\"\nWriting "
         "\"demo.zrc\"\nCompressing \"demo.zrc\"\nDone\n",
         0,
         "demo.log",
         "; demo.zrc\r\n" + ListingLine("", 0, "", "scriptreplace 'b' 'c'") +
             ListingLine(DEMO, 3, "(ac)", "(ac)"),
         ""},
        {"OutputWouldOverwriteZrc",
         {{"x.zrc", "(1)\r\n"}},
         {"x.zrc"},
         "\nReading \"x.zrc\"\n\n\nERROR Output Overwrites Source: x.zrc\n",
         1,
         "x.zrc",
         "(1)\r\n",
         BoxFrame("x.zrc", "ZRCOMP Error Output Overwrites Source\r\n")},
        {"OutputWouldOverwriteLog",
         {{"x.LOG", "(1)\r\n"}},
         {"x.LOG"},
         "\nReading \"x.LOG\"\n\n\nERROR Output Overwrites Source: x.LOG\n",
         1,
         "x.LOG",
         "(1)\r\n",
         BoxFrame("x.LOG", "ZRCOMP Error Output Overwrites Source\r\n")},
        {"MissingResponseFile", {}, {"@nope.rsp"}, "\nCANNOT FIND '@' FILE!\n", 1, nullptr, "", ""},
        {"SelfNamingResponseFile",
         {{"self.rsp", "@self.rsp\r\n"}},
         {"@self.rsp"},
         "\nTOO MANY NESTED '@' FILES!\n",
         1,
         nullptr,
         "",
         ""},
        {"ResponseFileNamesTwoScripts",
         {{"list.rsp", "a.zrs ; the first\r\nB.ZRS\r\n"},
          {"a.zrs", "(1)\r\n"},
          {"b.zrs", "(2)\r\n"}},
         {"@list.rsp"},
         "\nReading \"a.zrs\"\nLine 1\r\nWriting \"a.log\"\nWriting \"a.zrc\"\nCompressing "
         "\"a.zrc\"\nDone\n"
         "\nReading \"b.zrs\"\nLine 1\r\nWriting \"b.log\"\nWriting \"b.zrc\"\nCompressing "
         "\"b.zrc\"\nDone\n",
         0,
         "b.log",
         "; b.zrc\r\n" + ListingLine(R"("C:\\w\\b.zrs")", 1, "(2)", "(2)"),
         ""},
        {"WildcardAndExclusion",
         {{"A.ZRS", "(1)\r\n"}, {"b.Zrs", "(2)\r\n"}, {"c.zrs", "(3)\r\n"}},
         {"*.zrs", "!C*"},
         "\nReading \"a.zrs\"\nLine 1\r\nWriting \"a.log\"\nWriting \"a.zrc\"\nCompressing "
         "\"a.zrc\"\nDone\n"
         "\nReading \"b.Zrs\"\nLine 1\r\nWriting \"b.log\"\nWriting \"b.zrc\"\nCompressing "
         "\"b.zrc\"\nDone\n",
         0,
         "c.log",
         "<absent>",
         ""},
        {"ExclusionNeverRemovesProgram",
         {{"a.zrs", "(1)\r\n"}, {"b.zrs", "(2)\r\n"}, {"c.zrs", "(3)\r\n"}},
         {"a.zrs", "!*", "b.zrs", "c.zrs"},
         "\nReading \"b.zrs\"\nLine 1\r\nWriting \"b.log\"\nWriting \"b.zrc\"\nCompressing "
         "\"b.zrc\"\nDone\n"
         "\nReading \"c.zrs\"\nLine 1\r\nWriting \"c.log\"\nWriting \"c.zrc\"\nCompressing "
         "\"c.zrc\"\nDone\n",
         0,
         "a.log",
         "<absent>",
         ""},
        {"SecondFileMissingLeavesFirstLog",
         {{"a.zrs", "(1)\r\n"}},
         {"a", "b"},
         "\nReading \"a.zrs\"\nLine 1\r\nWriting \"a.log\"\nWriting \"a.zrc\"\nCompressing "
         "\"a.zrc\"\nDone\n"
         "\nReading \"b.qms\"\n\n\nERROR Failure Opening: b.qms\n",
         1,
         "a.log",
         "; a.zrc\r\n" + ListingLine(R"("C:\\w\\a.zrs")", 1, "(1)", "(1)"),
         BoxFrame("b.qms", "ZRCOMP Error Failure Opening\r\n\r\n" + Blanks(17) + "(1)")},
    };
}

// A quote must close in the file it opened in: one still open at the end
// of the text, or where a merged file begins, stops the compile at the line
// of the opening quote and names its file.
std::vector<Case> QuoteCases() {
    // Common head of every report here; each case appends the line of the opening quote and the
    // file that holds it.
    const std::string refused = "\n\nERROR at Line ";
    // When a quote case fails, its expected log still holds the listing of the statements before
    // the quote. CompileQuotes also checks that no demo.zrc is left.
    return {
        {"QuoteOpenToTheEnd",
         {{"demo.zrs", "text \"abc\r\ntext 2\r\n"}},
         {"demo"},
         "\nReading \"demo.zrs\"\n" + refused + "1\nUnclosed Quote: demo.zrs\n",
         1,
         "demo.log",
         "; demo.zrc\r\n",
         BoxFrame("demo.zrs", "ZRCOMP Error at Line 1 Unclosed Quote\r\n")},
        // The statement begins on line 3, its quote on line 4.
        {"QuoteOpenOnALaterLine",
         {{"demo.zrs", "text a\r\n\r\nf(1,\r\n  'b)\r\ntext c\r\n"}},
         {"demo"},
         "\nReading \"demo.zrs\"\nLine 1\r" + refused + "4\nUnclosed Quote: demo.zrs\n",
         1,
         "demo.log",
         "; demo.zrc\r\n" + ListingLine(DEMO, 1, "(a text)", "text a"),
         BoxFrame("demo.zrs",
                  "ZRCOMP Error at Line 4 Unclosed Quote\r\n\r\n" + Blanks(17) + "text a")},
        {"BackslashAtTheEnd",
         {{"demo.zrs", "text \"abc\\"}},
         {"demo"},
         "\nReading \"demo.zrs\"\n" + refused + "1\nUnclosed Quote: demo.zrs\n",
         1,
         "demo.log",
         "; demo.zrc\r\n",
         BoxFrame("demo.zrs", "ZRCOMP Error at Line 1 Unclosed Quote\r\n")},
        // The merged file's own quote would close this one.
        {"QuoteOpenWhereAMergedFileBegins",
         {{"demo.zrs", "scriptmerge part\r\ntext \"abc\r\n"}, {"part.zrs", "text \"x\"\r\n"}},
         {"demo"},
         "\nReading \"demo.zrs\"\nLine 1\r" + refused + "2\nUnclosed Quote: demo.zrs\n",
         1,
         "demo.log",
         "; demo.zrc\r\n" + ListingLine("", 0, "", "scriptmerge part"),
         BoxFrame("demo.zrs", "ZRCOMP Error at Line 2 Unclosed Quote\r\n\r\n" + Blanks(17) +
                                  "scriptmerge part")},
        {"QuoteOpenAtTheEndOfAMergedFile",
         {{"demo.zrs", "scriptmerge part\r\n(1)\r\n"}, {"part.zrs", "(2)\r\ntext 'x"}},
         {"demo"},
         "\nReading \"demo.zrs\"\nLine 1\rLine 1\r" + refused + "2\nUnclosed Quote: part.zrs\n",
         1,
         "demo.log",
         "; demo.zrc\r\n" + ListingLine("", 0, "", "scriptmerge part") +
             ListingLine(DEMO, 2, "(1)", "(1)") + ListingLine(PART, 1, "(2)", "(2)"),
         BoxFrame("part.zrs", "ZRCOMP Error at Line 2 Unclosed Quote\r\n\r\n" + Blanks(17) +
                                  "scriptmerge part\r\n" + Blanks(17) + "(1)\r\n" + Blanks(17) +
                                  "(2)")},
        {"QuoteOpenInAMergedFileBeforeTheNext",
         {{"demo.zrs", "scriptmerge a\r\nscriptmerge b\r\n"},
          {"a.zrs", "text \"x\r\n"},
          {"b.zrs", "text \"y\"\r\n"}},
         {"demo"},
         "\nReading \"demo.zrs\"\nLine 1\r" + refused + "1\nUnclosed Quote: a.zrs\n",
         1,
         "demo.log",
         "; demo.zrc\r\n" + ListingLine("", 0, "", "scriptmerge a") +
             ListingLine("", 0, "", "scriptmerge b"),
         BoxFrame("a.zrs", "ZRCOMP Error at Line 1 Unclosed Quote\r\n\r\n" + Blanks(17) +
                               "scriptmerge a\r\n" + Blanks(17) + "scriptmerge b")},
        // A string may run over lines and hold the marker words: it closes in
        // its file, and the merged file is read as usual.
        {"QuotesClosedInTheirFile",
         {{"demo.zrs", "text \"a\r\nb\" '; MERGE SCRIPTx'\r\nscriptmerge part\r\n"},
          {"part.zrs", "text \"c\"\r\n"}},
         {"demo"},
         "\nReading \"demo.zrs\"\nLine 1\rLine 1\r\nWriting \"demo.log\"\nWriting "
         "\"demo.zrc\"\nCompressing \"demo.zrc\"\nDone\n",
         0,
         "demo.log",
         "; demo.zrc\r\n" +
             ListingLine(DEMO, 1, "('; MERGE SCRIPTx' \"a\r\nb\" text)",
                         "text \"a  b\" '; MERGE SCRIPTx'") +
             ListingLine("", 0, "", "scriptmerge part") +
             ListingLine(PART, 1, "(\"c\" text)", "text \"c\""),
         ""},
    };
}

// Runs one table row against a freshly emptied work folder.
void RunCase(const Case &c) {
    // The reset must come first. A file left from an earlier row, such as a demo.zrs, would change
    // which source the run finds; QmsWhenNoZrs, for one, depends on its absence.
    ResetWorkFolder();
    for (const auto &file : c.files)
        WriteFile(file.first, file.second);
    RunResult r = RunCompiler(c.args);
    // The whole of stdout is compared, counters and carriage returns included, with the same
    // conversion applied to both sides.
    EXPECT_EQ(Visible(r.out), Visible(c.out));
    EXPECT_EQ(r.exitCode, c.exitCode);
    // "<any>" skips the stderr check for rows that pin only the console report, not the box.
    if (c.err != "<any>") {
        EXPECT_EQ(Visible(r.err), Visible(c.err));
    }
    // A null name skips every file check for this row.
    if (c.logName) {
        std::string log;
        bool present = ReadFile(c.logName, &log);
        // "<absent>" is a sentinel meaning the file must not exist. Any other text, the empty
        // string included, is the exact expected content.
        if (c.log == "<absent>") {
            EXPECT_FALSE(present) << c.logName << " should not exist";
        } else {
            // ASSERT ends the row here, so a missing file is not also reported as a content
            // mismatch.
            ASSERT_TRUE(present) << c.logName;
            EXPECT_EQ(Visible(log), Visible(c.log));
            // Only successful runs whose checked file is a .log get this check. The .zrc name
            // comes from dropping the last four characters, so "sub/demo.log" gives
            // "sub/demo.zrc". The OutputWouldOverwrite rows fail and are never checked here.
            if (c.exitCode == 0 && EndsWith(c.logName, ".log")) {
                std::string zrc = std::string(c.logName, strlen(c.logName) - 4) + ".zrc";
                // The check is expected to return an empty string, meaning it found no
                // disagreement between the compiled script and its listing.
                EXPECT_EQ(CheckCompiledScript(zrc, log), "");
            }
        }
    }
}

// Fixture for the main table; its rows come from Cases().
class Compile : public ::testing::TestWithParam<Case> {};

TEST_P(Compile, Run) {
    RunCase(GetParam());
}

// Each instantiated test is named from Case::name, so the names show up in gtest's filter and
// output.
INSTANTIATE_TEST_SUITE_P(Table, Compile, ::testing::ValuesIn(Cases()),
                         [](const ::testing::TestParamInfo<Case> &info) {
                             return std::string(info.param.name);
                         });

// Runs the quote table; a failing row here must also leave no compiled script.
class CompileQuotes : public ::testing::TestWithParam<Case> {};

TEST_P(CompileQuotes, Run) {
    const Case &c = GetParam();
    RunCase(c);
    // Every quote failure fails in demo.zrs or a file it merges, so demo.zrc is the only output to
    // check. The .log listing of earlier statements may still exist; the .zrc may not.
    if (c.exitCode != 0) {
        EXPECT_FALSE(FileIsThere("demo.zrc"));
    }
}

INSTANTIATE_TEST_SUITE_P(Table, CompileQuotes, ::testing::ValuesIn(QuoteCases()),
                         [](const ::testing::TestParamInfo<Case> &info) {
                             return std::string(info.param.name);
                         });

// A listing that cannot be written is an error, never "success".
TEST(CompileErrors, ReadOnlyLogFails) {
    // A read-only .log must make the run fail; the compile must not report success.
    ResetWorkFolder();
    WriteFile("demo.zrs", "(1)\r\n");
    // Prior content that the failed run must leave untouched.
    WriteFile("demo.log", "old");
    ASSERT_TRUE(MakeHostReadOnly(WorkFolder() + "/demo.log"));
    RunResult r = RunCompiler({"demo"});
    EXPECT_EQ(Visible(r.out), Visible("\nReading \"demo.zrs\"\nLine 1\r\nWriting \"demo.log\"\n"
                                      "\n\nERROR at Line 1\nFailure Writing: demo.log\n"));
    EXPECT_EQ(r.exitCode, 1);
    std::string log;
    ASSERT_TRUE(ReadFile("demo.log", &log));
    // The old bytes survive, so the failed write did not truncate the file before failing.
    EXPECT_EQ(log, "old");
}

// The statement buffer holds 65,532 bytes of code; one more ends the compile
// instead of dropping the statement.
TEST(CompileErrors, StatementOutputLimit) {
    ResetWorkFolder();
    // "(" plus 65,530 bytes plus ")" makes 65,532 bytes, exactly the stated limit; the tooLong
    // statement below is one byte longer.
    std::string fits = "(" + std::string(65530, 'x') + ")";
    WriteFile("demo.zrs", "(1)\r\n" + fits + "\r\n");
    RunResult ok = RunCompiler({"demo"});
    EXPECT_EQ(ok.exitCode, 0) << ok.out;
    std::string log;
    ASSERT_TRUE(ReadFile("demo.log", &log));
    // Only one tab is searched for after the long code, not the seven a short statement gets, so
    // the padding shrinks as the code grows.
    EXPECT_NE(log.find("     2 _line " + fits + "\t; "), std::string::npos);
    EXPECT_EQ(CheckCompiledScript("demo.zrc", log), "");

    ResetWorkFolder();
    std::string tooLong = "(" + std::string(65531, 'x') + ")";
    WriteFile("demo.zrs", "(1)\r\n" + tooLong + "\r\n");
    RunResult r = RunCompiler({"demo"});
    EXPECT_EQ(Visible(r.out), Visible("\nReading \"demo.zrs\"\nLine 1\r"
                                      "\n\nERROR at Line 2\nOutput Overflow: statement\n"));
    EXPECT_EQ(r.exitCode, 1);
}

// The temporary files anywhere under C:\w.
int TemporaryFilesLeft() {
    int left = 0;
    std::error_code error;
    for (const auto &entry : std::filesystem::recursive_directory_iterator(WorkFolder(), error))
        left += entry.path().extension() == ".TMP";
    return left;
}

// A listing of many megabytes goes out to the .log in parts while it grows:
// the .log is still the whole listing, byte for byte; one that ends in a
// fatal error after parts went out holds all of the listing before it; a
// .log that may not be written is left as it was. No temporary file stays.
TEST(CompileListing, LongListingWrittenInParts) {
    // The source and its expected listing are built side by side, one "text" statement per line,
    // so line i of the listing belongs to line i of the source.
    std::string source, listing = "; demo.zrc" + CRLF;
    for (int i = 1; i <= 40000; i++) {
        std::string word = "\"s" + std::to_string(i) + "\"";
        source += "text " + word + "\r\n";
        listing += ListingLine(DEMO, i, "(" + word + " text)", "text " + word);
    }
    // 2u << 20 is 2,097,152 bytes. The listing must exceed that, or the run would not take the
    // path that writes the .log in parts.
    ASSERT_GT(listing.size(), 2u << 20);

    ResetWorkFolder();
    WriteFile("demo.zrs", source);
    RunResult r = RunCompiler({"demo"});
    // Only the last 300 characters of stdout are printed, since the progress text for 40,000 lines
    // is long.
    ASSERT_EQ(r.exitCode, 0) << r.out.substr(r.out.size() > 300 ? r.out.size() - 300 : 0);
    std::string log;
    ASSERT_TRUE(ReadFile("demo.log", &log));
    // EXPECT_TRUE instead of EXPECT_EQ keeps a mismatch from printing two multi-megabyte strings.
    EXPECT_TRUE(log == listing) << "the .log differs from the listing";
    EXPECT_EQ(CheckCompiledScript("demo.zrc", log), "");
    EXPECT_EQ(TemporaryFilesLeft(), 0);

    WriteFile("demo.zrs", source + "endif\r\n");
    RunResult fatal = RunCompiler({"demo"});
    EXPECT_EQ(fatal.exitCode, 1);
    EXPECT_NE(fatal.out.find("\n\nERROR at Line 40001\nendif without if\n"), std::string::npos);
    ASSERT_TRUE(ReadFile("demo.log", &log));
    EXPECT_TRUE(log == listing) << "the .log differs from the listing before the error";
    EXPECT_EQ(TemporaryFilesLeft(), 0);

    WriteFile("demo.log", "old");
    ASSERT_TRUE(MakeHostReadOnly(WorkFolder() + "/demo.log"));
    WriteFile("demo.zrs", source);
    RunResult refused = RunCompiler({"demo"});
    EXPECT_EQ(refused.exitCode, 1);
    EXPECT_TRUE(EndsWith(refused.out, "Writing \"demo.log\"\n\n\nERROR at Line 40000\n"
                                      "Failure Writing: demo.log\n"))
        << refused.out.substr(refused.out.size() > 300 ? refused.out.size() - 300 : 0);
    ASSERT_TRUE(ReadFile("demo.log", &log));
    EXPECT_EQ(log, "old");
    EXPECT_EQ(TemporaryFilesLeft(), 0);
}

// At the drive root the current directory already ends in a backslash; the
// doubled one is kept, as the path text is built.
TEST(CompileLineRecord, DriveRootDirectory) {
    // The source goes one folder above the work folder, at the drive root.
    ResetWorkFolder();
    WriteFile("../demo.zrs", "(1)\r\n");
    // Checked before the files are removed, because the check reads the .zrc.
    RunResult r = RunCompiler({"demo"}, ".");
    EXPECT_EQ(r.exitCode, 0) << r.out;
    std::string log;
    bool present = ReadFile("../demo.log", &log);
    std::string checked = present ? CheckCompiledScript("../demo.zrc", log) : "";
    // Cleanup runs before any ASSERT below, so a failing assertion cannot leave files outside the
    // work folder.
    std::remove((WorkFolder() + "/../demo.zrs").c_str());
    std::remove((WorkFolder() + "/../demo.log").c_str());
    std::remove((WorkFolder() + "/../demo.zrc").c_str());
    ASSERT_TRUE(present);
    EXPECT_EQ(checked, "");
    // The raw string holds four backslashes: the doubled form of the root's own backslash plus the
    // one added when the path is joined.
    EXPECT_EQ(Visible(log),
              Visible("; demo.zrc\r\n" + ListingLine(R"("C:\\\\demo.zrs")", 1, "(1)", "(1)")));
}

} // namespace
