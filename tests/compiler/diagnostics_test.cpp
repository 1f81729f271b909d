// The fatal report's pure pieces (detail copy, console text, error box) and
// the report itself, captured and real.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "compiler/diagnostics.h"
#include "compiler/testing.h"
#include "tests/support/run_program.h"

namespace {

// The rows pin the detail copy's rules: no detail or an empty one gives "", only the first two
// lines are kept, each ending in CRLF, empty lines and leading blanks and TABs are dropped, and a
// lone CR counts as a line break.
TEST(FatalDetail, CopyTable) {
    struct Row {
        const char *detail;
        std::string copy;
    } rows[] = {
        {nullptr, ""},
        {"", ""},
        {"foo", "foo"},
        {"a\nb\nc\nd\ne", "a\r\nb\r\n"},
        {"x\r\n\r\n  y", "x\r\ny"},
        {"x\r\n\t y\r\n z", "x\r\ny\r\n"},
        {"one\rtwo", "one\r\ntwo"},
    };
    for (const Row &row : rows)
        EXPECT_EQ(FatalDetailCopy(row.detail), row.copy) << (row.detail ? row.detail : "(null)");
}

// A detail of any length gives at most kFatalDetailChars bytes; a line
// break that does not fit whole is left out.
TEST(FatalDetail, LongDetailCut) {
    // Worked cuts with k = kFatalDetailChars: k-1 q's leave one byte, too few for the two-byte
    // CRLF, so neither the break nor "r" appears; k-2 q's leave exactly room for the CRLF; "a"
    // plus CRLF takes 3 bytes, so k-3 q's follow.
    struct Row {
        std::string detail;
        std::string copy;
    } rows[] = {
        {std::string(20000, 'q'), std::string(kFatalDetailChars, 'q')},
        {std::string(kFatalDetailChars, 'q'), std::string(kFatalDetailChars, 'q')},
        {std::string(kFatalDetailChars - 1, 'q') + "\n  r",
         std::string(kFatalDetailChars - 1, 'q')},
        {std::string(kFatalDetailChars - 2, 'q') + "\n  r\ns",
         std::string(kFatalDetailChars - 2, 'q') + "\r\n"},
        {"a\n" + std::string(20000, 'q') + "\nb",
         "a\r\n" + std::string(kFatalDetailChars - 3, 'q')},
    };
    for (const Row &row : rows)
        EXPECT_EQ(FatalDetailCopy(row.detail.c_str()), row.copy) << row.detail.size();
}

// The texts are static so the char pointers in the records outlive this call; each call rebuilds
// them, so only the records of the latest call point at live text.
std::vector<zrstmtrecord> Records(int n) {
    static std::vector<std::string> texts;
    texts.clear();
    for (int i = 1; i <= n; i++)
        texts.push_back("s" + std::to_string(i));
    std::vector<zrstmtrecord> records((size_t)n);
    for (int i = 0; i < n; i++)
        records[(size_t)i].text = &texts[(size_t)i][0];
    return records;
}

TEST(FatalConsole, Forms) {
    struct Row {
        const char *message;
        const char *copy;
        int32_t line;
        const char *text;
    } rows[] = {
        {"Statement not supported yet", "if", 3,
         "\n\nERROR at Line 3\nStatement not supported yet: if\n"},
        {"Tail without command", "", 12, "\n\nERROR at Line 12\nTail without command\n"},
        {"Failure Opening", "C:\\a.zrs", 0, "\n\nERROR Failure Opening: C:\\a.zrs\n"},
        {"Output Overflow", "", -1, "\n\nERROR Output Overflow\n"},
        {"50%", "%s %d", 1, "\n\nERROR at Line 1\n50%: %s %d\n"},
    };
    for (const Row &row : rows)
        EXPECT_EQ(FatalConsoleText(row.message, row.copy, row.line), row.text) << row.message;
}

// A pattern that matches the text literally.
std::string LiteralPattern(const std::string &text) {
    // Each regex metacharacter gets a backslash so EXPECT_EXIT matches the captured console text
    // verbatim, e.g. "(" becomes "\(".
    std::string pattern;
    for (char c : text) {
        if (strchr("\\^$.|?*+()[]{}", c))
            pattern += '\\';
        pattern += c;
    }
    return pattern;
}

// Captured or real, the report shows the same console text.
// The state the report reads is a new run's, here as in a death test's
// child that starts afresh (Windows).
TEST(FatalConsole, CaptureMatchesTheRealReport) {
    // The reset gives the captured report the same fresh state the death test's child reads.
    ResetCompilerRun();
    std::string captured;
    SetFatalCapture(true);
    // With capture on, ReportFatal throws the report instead of ending the process.
    try {
        ReportFatal("Misplaced brace", "}\nsecond\nthird");
    } catch (const zrfatalerror &error) {
        captured = error.console;
        EXPECT_EQ(error.message, "Misplaced brace");
        EXPECT_EQ(error.detail, "}\nsecond\nthird");
        EXPECT_TRUE(error.hasDetail);
    }
    // Capture is turned off first so ReportFatal in the death test exits with code 1; EXPECT_EXIT
    // matches against stderr, which is why the child sends stdout there.
    SetFatalCapture(false);
    ASSERT_FALSE(captured.empty());
    EXPECT_EXIT(
        {
            StdoutToStderr();
            ReportFatal("Misplaced brace", "}\nsecond\nthird");
        },
        ::testing::ExitedWithCode(1), LiteralPattern(captured));
}

// The head names the line only when it is positive; records follow after a blank line, each
// indented 17 spaces, with CRLF between them and none after the last.
TEST(FatalBox, HeadAndRecords) {
    const std::string pad(17, ' ');
    struct Row {
        const char *message;
        int line;
        int records;
        std::string box;
    } rows[] = {
        {"Failure Opening", 0, 0, "ZRCOMP Error Failure Opening\r\n"},
        {"Unsupported Statement", 2, 2,
         "ZRCOMP Error at Line 2 Unsupported Statement\r\n\r\n" + pad + "s1\r\n" + pad + "s2"},
        {"M", -1, 5,
         "ZRCOMP Error M\r\n\r\n" + pad + "s1\r\n" + pad + "s2\r\n" + pad + "s3\r\n" + pad +
             "s4\r\n" + pad + "s5"},
    };
    for (const Row &row : rows) {
        std::vector<zrstmtrecord> records = Records(row.records);
        EXPECT_EQ(FatalBoxText(row.message, row.line, records.data(), row.records), row.box);
    }
}

// Of 40 records only the last 32 are shown, s9 to s40, so s8 is absent; the blank line starts
// where the head's own CRLF does, two bytes before its end.
TEST(FatalBox, ShowsLast32OldestFirst) {
    std::vector<zrstmtrecord> records = Records(40);
    std::string box = FatalBoxText("M", 40, records.data(), 40);
    EXPECT_EQ(box.find("s8\r\n"), std::string::npos);
    EXPECT_EQ(box.find("\r\n\r\n" + std::string(17, ' ') + "s9\r\n"),
              std::string("ZRCOMP Error at Line 40 M\r\n").size() - 2);
    EXPECT_EQ(box.substr(box.size() - 3), "s40");
}

// A mark replaces the 17-space indent and shows the depth plus one: openDepth 0 prints 1,
// closeDepth 11 prints 12; a TAB becomes eight spaces.
TEST(FatalBox, MarkersAndTabs) {
    std::vector<zrstmtrecord> records = Records(3);
    char tabbed[] = "a\tb";
    records[0].text = tabbed;
    records[1].opened = 1;
    records[1].openDepth = 0;
    records[2].opened = 1; // a closing mark wins over an opening one
    records[2].openDepth = 4;
    records[2].closed = 1;
    records[2].closeDepth = 11;
    std::string box = FatalBoxText("M", 0, records.data(), 3);
    EXPECT_EQ(box, "ZRCOMP Error M\r\n\r\n" + std::string(17, ' ') + "a        b\r\nOPEN  1  s2" +
                       "\r\nCLOSE12  s3");
}

// Each statement is shown up to its bound, the cut marked; what fits is
// shown whole, TABs expanded.
TEST(FatalBox, LongStatementsCut) {
    // The bound counts characters after TAB expansion: k/8+1 TABs expand to more than k spaces, so
    // they are cut to k and marked " ..." like the one-too-long row.
    std::vector<zrstmtrecord> records = Records(3);
    std::string exact(kBoxStatementChars, 'x');
    std::string longer(kBoxStatementChars + 1, 'y');
    std::string tabs(kBoxStatementChars / 8 + 1, '\t');
    records[0].text = &exact[0];
    records[1].text = &longer[0];
    records[2].text = &tabs[0];
    std::string box = FatalBoxText("M", 0, records.data(), 3);
    std::string blank(17, ' ');
    EXPECT_EQ(box, "ZRCOMP Error M\r\n\r\n" + blank + exact + "\r\n" + blank +
                       std::string(kBoxStatementChars, 'y') + " ...\r\n" + blank +
                       std::string(kBoxStatementChars, ' ') + " ...");
    EXPECT_EQ(FatalBoxCaption(exact), exact);
    EXPECT_EQ(FatalBoxCaption(longer), std::string(kBoxStatementChars, 'y') + " ...");
}

// 32 statements of a megabyte each make a box of bounded size.
TEST(FatalBox, WholeBoxBounded) {
    // A 200000-char message drives the whole box to its kBoxChars bound plus the 4-byte " ..."
    // mark; with a short message, 32 cut statements with their indents stay under 33 times a
    // statement's bound plus 32.
    std::vector<zrstmtrecord> records = Records(40);
    std::string huge(1 << 20, 'z');
    for (zrstmtrecord &record : records)
        record.text = &huge[0];
    std::string message(200000, 'm');
    std::string box = FatalBoxText(message.c_str(), 1, records.data(), 40);
    EXPECT_EQ(box.size(), kBoxChars + 4);
    EXPECT_EQ(box.substr(box.size() - 4), " ...");
    box = FatalBoxText("M", 1, records.data(), 40);
    EXPECT_LT(box.size(), 33 * (kBoxStatementChars + 32));
}

// Each TAB becomes exactly eight spaces whatever its column, appended after what the string
// already holds.
TEST(ExpandTabsTest, FixedEight) {
    std::string out = "<";
    ExpandTabs(out, "\ta\t\tb");
    EXPECT_EQ(out, "<        a                b");
}

} // namespace
