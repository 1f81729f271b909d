// Expressions the compiler refuses, through the real program: the report on
// standard output and exit code 1.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/e2e/harness.h"

namespace {

struct ExpressionFatalCase {
    const char *name;
    std::string statement; // line 1 of demo.zrs
    std::string text;      // message[: detail]
};

void PrintTo(const ExpressionFatalCase &c, std::ostream *os) {
    *os << c.name;
}

std::string Repeat(const std::string &piece, int n) {
    std::string text;
    for (int i = 0; i < n; i++)
        text += piece;
    return text;
}

std::vector<ExpressionFatalCase> ExpressionFatalCases() {
    return {
        {"PrefixWithoutOperand", "text a != 1", "Unexpected Text: != 1"},
        {"PrefixWithoutOperandInCall", "text f(!)", "Underflow of items: lognot"},
        {"AssignmentWithoutValue", "x =", "Underflow of items: set"},
        {"OperatorOverflow", "text " + Repeat("!", 2048) + "x", "Operator Overflow"},
        {"ArgumentOverflow", "text f(" + Repeat("1,", 2047) + "1)",
         "Item Overflow possible missing closing parentheses"},
        {"NameOverflow", "text f(" + Repeat("1,", 2046) + "1)", "Item Overflow"},
        {"IndexUnclosed", "x = a[1", "Missing close brace on array"},
        {"IndexTwoValues", "x = a[1 2]", "Missing close brace on array"},
        {"AttributeUnclosed", "x = a{1", "Missing close curly brace on array"},
        {"NoSuchMember", "x = p->nosuch", "invalid -> operator"},
        {"LoopOutsideLoop", "x = @loop", "Use of @LOOP with no loop"},
        {"NestedTooDeep", "text " + Repeat("(", 256) + "x", "Expression nested too deep"},
    };
}

class ExpressionFatal : public ::testing::TestWithParam<ExpressionFatalCase> {};

TEST_P(ExpressionFatal, Run) {
    const ExpressionFatalCase &c = GetParam();
    ResetWorkFolder();
    WriteFile("demo.zrs", c.statement + "\r\n");
    RunResult r = RunCompiler({"demo"});
    EXPECT_EQ(r.exitCode, 1);
    std::string end = "\n\nERROR at Line 1\n" + c.text + "\n";
    ASSERT_GE(r.out.size(), end.size()) << Visible(r.out);
    EXPECT_EQ(Visible(r.out.substr(r.out.size() - end.size())), Visible(end));
}

INSTANTIATE_TEST_SUITE_P(Table, ExpressionFatal, ::testing::ValuesIn(ExpressionFatalCases()),
                         [](const ::testing::TestParamInfo<ExpressionFatalCase> &info) {
                             return std::string(info.param.name);
                         });

// Postfix operators, member reads and units take the whole call, index or
// attribute before them; bare-variable statements read values as values and
// write names as names. Through the program: the exact listing and the
// compiled script that encodes it.
TEST(ExpressionRun, PostfixBasesAndBareStatements) {
    const std::vector<ScriptLine> lines = {
        {"{((i count arrayref) postincrement)}", "count[i]++"},
        {"((2 (i postincrement) multiply) y set)", "y = i++*2"},
        {"((y (x f) arrayref) v set)", "v = f(x).y"},
        {"(((1 a arrayref) tocentimeters) drawbox)", "drawbox a[1]cm"},
        {"((1 (k a arrayaref) arrayref) v set)", "v = a{k}[1]"},
        {"((c colorbrightness) n set)", "n = colourbrightness(c)"},
        {"", "scriptoptions noatvar"},
        {"((y atref) var_textwrap)", "textwrap = y"},
        {"((y atref) q ele_x1)", "q->x1 = y"},
        {"(var_textwrap hover withpush) (0 var_textwrap) (1 hover set)",
         "with textwrap 0 hover 1 {"},
        {"(withpop)", "}"},
        {"(((top atref) arraylabel) goto pgup (w atref) whennew)", "when w pgup goto top"},
        {"(((foo (\",\" s strsplitarray) arrayref) atref) v set)", "v = s.split(\",\").foo"},
    };
    ExpectScriptCompiles(lines);
}

// "->" and ".length" bind before the value prefixes "-", "+", "$", "*", "#"
// and "%", in either mode, along chains and inside brackets; "@" and "&"
// still apply to the name before "->". Through the program: the exact
// listing and the compiled script that encodes it.
TEST(ExpressionRun, MemberCommandBindsBeforePrefix) {
    const std::vector<ScriptLine> lines = {
        {"(((p ele_sizex) negate) v set)", "v = -p->sizex"},
        {"(((p ele_sizex) positive) v set)", "v = +p->sizex"},
        {"(((p ele_sizex) str) v set)", "v = $p->sizex"},
        {"(((p ele_sizex) memgetbyte) v set)", "v = *p->sizex"},
        {"(((p ele_sizex) memgetlong) v set)", "v = #p->sizex"},
        {"(((p ele_sizex) memgetword) v set)", "v = %p->sizex"},
        {"((((p ele_x1) ele_sizex) negate) v set)", "v = -p->x1->sizex"},
        {"((2 ((p ele_sizex) negate) multiply) v set)", "v = (-p->sizex * 2)"},
        {"((((p ele_sizex) negate) f) v set)", "v = f(-p->sizex)"},
        {"(((p at) ele_sizex) v set)", "v = @p->sizex"},
        {"(((p varreference) ele_sizex) v set)", "v = &p->sizex"},
        {"((((p at) ele_sizex) negate) v set)", "v = -@p->sizex"},
        {"", "scriptoptions noatvar"},
        {"(((s ele_size) negate) v set)", "v = -s.length"},
        {"(((s ele_size) memgetlong) v set)", "v = #s.length"},
        {"(((p ele_sizex) str) v set)", "v = $p->sizex"},
        {"((((b a arrayref) ele_size) negate) v set)", "v = -a.b.length"},
        {"(((((s atref) at) ele_size) negate) v set)", "v = -@s.length"},
        {"(((s varreference) ele_size) v set)", "v = &s.length"},
    };
    ExpectScriptCompiles(lines);
}

// A number whose digits would all go in the trimming keeps one zero: each
// spelling compiles to exactly what today's spelling of that zero does,
// listing and compiled script alike. Numbers that had no digit to lose, or
// keep one, are as they were.
TEST(ExpressionRun, NumbersWhoseDigitsAllTrim) {
    struct Row {
        std::string code;
        std::string spelling;
        std::string reference; // the same value as written before
    };
    const std::string wait = "(_ftimer1 timerinit) (0 var_mousekey) _wait1 _label (var_mousekey) "
                             "_waitquit1 _if -0.000000 _ftimer1 _wait1 _idleifless _waitquit1 "
                             "_label (_ftimer1 free)";
    const std::vector<Row> rows = {
        {"(0. x set)", "x = .0", "x = 0.0"},
        {"(-0. x set)", "x = -.0", "x = -0.0"},
        {"(0. x set)", "x = .000", "x = 0.0"},
        {"(0. x set)", "x = 000.00", "x = 0.0"},
        {"(0. x set)", "x = 0.", "x = 0.0"},
        {"(-0. x set)", "x = -0.", "x = -0.0"},
        {"((0. y add) x set)", "x = y+.0", "x = y+0.0"},
        {"((0. tocentimeters) text)", "text .0cm", "text 0.0cm"},
        {wait, "wait -.0", "wait -0.0"},
        {"(0. i local) _beginloop1 _label ((i atref) 2 lessthan) _endloop1 _if", "beginloop i .0 2",
         "beginloop i 0.0 2"},
        {"(1 i inc) _beginloop1 _goto _endloop1 _label", "next", "next"},
        {"(.5 x set)", "x = .50", "x = .50"},
        {"(2. x set)", "x = 2.0", "x = 2.0"},
        {"(. x set)", "x = .", "x = ."},
        {"(-. x set)", "x = -.", "x = -."},
    };
    std::vector<ScriptLine> spelled, referenced;
    for (const Row &row : rows) {
        spelled.push_back({row.code, row.spelling});
        referenced.push_back({row.code, row.reference});
    }
    ExpectScriptCompiles(referenced);
    ProgramRun before = RunProgram({ZR_ZRCDUMP, WorkFolder() + "/demo.zrc"});
    ASSERT_EQ(before.exitCode, 0) << before.out;
    ExpectScriptCompiles(spelled);
    ProgramRun after = RunProgram({ZR_ZRCDUMP, WorkFolder() + "/demo.zrc"});
    ASSERT_EQ(after.exitCode, 0) << after.out;
    EXPECT_EQ(after.out, before.out);
    // The zeros are number words, the point alone stays text.
    EXPECT_NE(after.out.find("line+tail 1\nnum 0\nset #"), std::string::npos) << after.out;
    EXPECT_NE(after.out.find(" \".\"\n"), std::string::npos) << after.out;
}

// Zeros with an exponent or after "0x" keep their last digit too: "0e5" is
// no longer the word "e5", nor "0x0.0" the text "0x.".
TEST(ExpressionRun, ZeroDigitKeptBeforeExponentAndAfterHexPrefix) {
    const std::vector<ScriptLine> lines = {
        {"(0e5 x set)", "x = 0e5"},    {"(0E-5 x set)", "x = 00E-5"}, {"(e5 x set)", "x = e5"},
        {"(0x0. x set)", "x = 0x0.0"}, {"(0x0. x set)", "x = 0x.0"},
    };
    ExpectScriptCompiles(lines);
    ProgramRun dump = RunProgram({ZR_ZRCDUMP, WorkFolder() + "/demo.zrc"});
    ASSERT_EQ(dump.exitCode, 0) << dump.out;
    for (const char *item : {"\"0e5\"", "\"0E-5\"", "\"e5\"", "\"0x0.\""})
        EXPECT_NE(dump.out.find(std::string(" ") + item + "\n"), std::string::npos) << item << "\n"
                                                                                    << dump.out;
    EXPECT_EQ(dump.out.find("\"0x.\""), std::string::npos) << dump.out;
}

// The limits one step below: the compile succeeds.
TEST(ExpressionLimits, OneBelowEachBoundCompiles) {
    const std::string statements[] = {
        "text " + Repeat("!", 2047) + "x",
        "text f(" + Repeat("1,", 2045) + "1)",
        "text " + Repeat("(", 255) + "x" + Repeat(")", 255),
    };
    for (const std::string &statement : statements) {
        ResetWorkFolder();
        WriteFile("demo.zrs", statement + "\r\n");
        RunResult r = RunCompiler({"demo"});
        EXPECT_EQ(r.exitCode, 0) << statement.substr(0, 40) << "\n" << Visible(r.out);
        std::string log;
        ASSERT_TRUE(ReadFile("demo.log", &log));
        EXPECT_EQ(CheckCompiledScript("demo.zrc", log), "");
    }
}

} // namespace
