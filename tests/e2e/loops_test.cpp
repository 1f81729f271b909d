// End-to-end: loop statements through the real program, with the exact
// .log, the compiled script decoded against it, and the fatal cases with
// their console text and exit code.
#include <gtest/gtest.h>

#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "harness.h"

namespace {

// One line of a test script paired with the code its listing line must show; an empty code stands
// for a line that compiles to nothing, such as "scriptoptions noatvar" or a lone "{".
struct ScriptLine {
    std::string source;
    std::string code;
};

// Compiles NAME.zrs made of the lines in a fresh C:\w: exit code 0, the
// exact .log, the compiled script, and every jump reaching its label.
void ExpectLoopScript(const std::string &name, const std::vector<ScriptLine> &lines) {
    // Every line is ended with "\r\n", the last one included, so the script is written with CRLF
    // line ends.
    std::string source;
    for (const ScriptLine &line : lines)
        source += line.source + "\r\n";
    ResetWorkFolder();
    WriteFile(name + ".zrs", source);
    RunResult r = RunCompiler({name});
    ASSERT_EQ(r.exitCode, 0) << r.out;
    // The expected .log is a "; NAME.zrc" line followed by one listing line per source line. The
    // i-th entry is listed as line i + 1, so entries with empty code still take their line number.
    std::string expected = "; " + name + ".zrc\r\n";
    for (size_t i = 0; i < lines.size(); i++)
        expected += ListingLine(Quoted(name + ".zrs"), (int)i + 1, lines[i].code, lines[i].source);
    std::string log;
    ASSERT_TRUE(ReadFile(name + ".log", &log));
    EXPECT_EQ(Visible(log), Visible(expected));
    // Both checks report a problem as text, so each must come back empty for the test to pass.
    EXPECT_EQ(CheckCompiledScript(name + ".zrc", log), "");
    EXPECT_EQ(CheckJumps(name + ".zrc", log), "");
}

// Every loop form in one script, nested and in blocks.
TEST(LoopRun, EveryForm) {
    // Loops are numbered in the order they open, across nesting: the outer "beginloop i" is 1 and
    // the inner for-in is 2, up to 9 for the last. "@loop" inside the for-in reads that loop's
    // hidden counter _li2. "beginloop 3" with no variable counts in _li3 and _lci3. "for i 10 1"
    // counts down with greaterthan and a step of -1. "beginloop i 1 n" finds its step at run time
    // through subtractsgnnozero. "continue" jumps to _continueloop9, which "}" places just before
    // the next part.
    const std::vector<ScriptLine> lines = {
        {"beginloop i 1 10",
         "(1 i local) _beginloop1 _label ((i atref) 10 lessthan) _endloop1 _if"},
        {"for (x in arr) {",
         "(1 _li2 local) ((arr atref) _loopin2 local) ((_loopin2 ele_dim1) _loopto2 local) "
         "_beginloop2 _label ((_li2 atref) (_loopto2 atref) lessthan) _endloop2 _if (((_li2 atref) "
         "_loopin2 arraysingleindex) x local)"},
        {"text x @loop", "((_li2 at) x text)"},
        {"}", "(1 _li2 inc) _beginloop2 _goto _endloop2 _label (_loopin2 _li2 _loopto2 free)"},
        {"next", "(1 i inc) _beginloop1 _goto _endloop1 _label"},
        {"beginloop 3", "(1 _li3 local) (1 _lci3 local) _beginloop3 _label ((_lci3 atref) 3 "
                        "lessthan) _endloop3 _if"},
        {"endloop",
         "(1 _li3 inc) (_lci3 inc) _beginloop3 _goto _endloop3 _label (_lci3 _li3 free)"},
        {"beginloop line in list step s",
         "(1 _li4 local) (list _loopin4 local) (((_loopin4 atref) strlinecount) _loopto4 local) "
         "(s _loopstep4 local) (((_loopstep4 atref) sgnnozero) _loopsign4 local) _beginloop4 "
         "_label (((_li4 atref) (_loopto4 atref) subtractsgn) (_loopsign4 atref) equal) _endloop4 "
         "_if (((_li4 atref) (_loopin4 atref) strline) line local)"},
        {"next", "((_loopstep4 atref) _li4 inc) _beginloop4 _goto _endloop4 _label (_loopin4 _li4 "
                 "_loopstep4 _loopsign4 _loopto4 free)"},
        {"for i 10 1", "(10 i local) _beginloop5 _label ((i atref) 1 greaterthan) _endloop5 _if"},
        {"next", "(-1 i inc) _beginloop5 _goto _endloop5 _label"},
        {"beginloop i 1 n",
         "(1 i local) (n _loopto6 local) (((_loopto6 atref) (i atref) "
         "subtractsgnnozero) _loopstep6 local) _beginloop6 _label (((i atref) "
         "(_loopto6 atref) subtractsgn) (_loopstep6 atref) equal) _endloop6 _if"},
        {"next", "((_loopstep6 atref) i inc) _beginloop6 _goto _endloop6 _label (_loopstep6 "
                 "_loopto6 free)"},
        {"scriptoptions noatvar", ""},
        {"for (i = 0; i < 3; i++) {",
         "{(0 i set)} _beginloop7 _label (3 (i atref) lessthan) _endloop7 _ifnot"},
        {"}", "{(i postincrement)} _beginloop7 _goto _endloop7 _label"},
        {"for (;true;) {", "{} _beginloop8 _label 1 _endloop8 _ifnot"},
        {"}", "{} _beginloop8 _goto _endloop8 _label"},
        {"for (;;) {", "{} _beginloop9 _label"},
        {"if x break", "(x atref) _endloop9 _if"},
        {"continue", "_continueloop9 _goto"},
        {"}", "_continueloop9 _label {} _beginloop9 _goto _endloop9 _label"},
    };
    // All of these lines form one script, so the loop ids and the noatvar switch carry from each
    // line to the next.
    ExpectLoopScript("loops", lines);
}

// The code of a three-part loop: its opening line and its closing line,
// with <L> standing for the loop id.
struct PartsCase {
    std::string header;
    std::string open;
    std::string close;
};

// Replaces each "<L>" with the decimal id. For example, "_endloop<L> _if" with id 3 becomes
// "_endloop3 _if". The search resumes at the replacement, and digits never form "<L>" again.
std::string WithId(std::string code, uint32_t id) {
    for (size_t at = code.find("<L>"); at != std::string::npos; at = code.find("<L>", at))
        code.replace(at, 3, std::to_string(id));
    return code;
}

// Each case twice in one script, with its "{" on the header line and on the
// next line: both give the case's code.
void ExpectPartsCases(const std::vector<PartsCase> &cases) {
    // The script opens in bare mode, which is why the expected codes read variables through atref.
    std::vector<ScriptLine> lines = {{"scriptoptions noatvar", ""}};
    // Each case takes two ids in a row: the odd one for the form with "{" on the header line and
    // the even one for the form with "{" on its own line. This matches the compiler numbering
    // loops in the order they open.
    uint32_t id = 0;
    for (const PartsCase &c : cases) {
        id++;
        lines.push_back({c.header + " {", WithId(c.open, id)});
        lines.push_back({"}", WithId(c.close, id)});
        id++;
        lines.push_back({c.header, WithId(c.open, id)});
        // A "{" on its own line compiles to nothing but still gets its listing line.
        lines.push_back({"{", ""});
        lines.push_back({"}", WithId(c.close, id)});
    }
    // All cases go into one script, "parts", so a case's ids depend on its place in the list.
    ExpectLoopScript("parts", lines);
}

// A three-part header runs to the ")" that closes its "(": brackets and
// quoted ")" or ";" inside a part stay in that part.
TEST(LoopRun, ThreePartHeaderEndsAtItsBracket) {
    // The listing puts operands before their operator, last operand first, and bare mode turns "+"
    // into addcat. For example, "(i + 1) * 2" becomes "(2 (1 (i atref) addcat) multiply)". The
    // condition jumps out with _ifnot. "for (;;)" has no condition, so its closing line places no
    // _endloop label.
    const std::vector<PartsCase> cases = {
        {"for (i = 0; i < n; i = (i + 1) * 2)",
         "{(0 i set)} _beginloop<L> _label ((n atref) (i atref) lessthan) _endloop<L> _ifnot",
         "{((2 (1 (i atref) addcat) multiply) i set)} _beginloop<L> _goto _endloop<L> _label"},
        {"for (a[f(1)] = g(h(2)); a[f(1)] < (n + 1); a[f(1)] = a[g(1)] * (2 - b{1}))",
         "{(((2 h) g) ((1 f) a arrayref) set)} _beginloop<L> _label ((1 (n atref) addcat) (((1 "
         "f) a arrayref) atref) lessthan) _endloop<L> _ifnot",
         "{((((1 (b atref) arrayaref) 2 subtract) (((1 g) a arrayref) atref) multiply) ((1 f) a "
         "arrayref) set)} _beginloop<L> _goto _endloop<L> _label"},
        {"for (s = \")\"; s <> \")(\"; s = s + \")\")",
         "{(\")\" s set)} _beginloop<L> _label (\")(\" (s atref) notequal) _endloop<L> _ifnot",
         "{((\")\" (s atref) addcat) s set)} _beginloop<L> _goto _endloop<L> _label"},
        {"for (s = 'a;b'; s <> \";\"; s = s + \";)\")",
         "{('a;b' s set)} _beginloop<L> _label (\";\" (s atref) notequal) _endloop<L> _ifnot",
         "{((\";)\" (s atref) addcat) s set)} _beginloop<L> _goto _endloop<L> _label"},
        {"for (;;)", "{} _beginloop<L> _label", "{} _beginloop<L> _goto"},
    };
    ExpectPartsCases(cases);
}

// The start and the next part run their comma-separated expressions in
// order, each in a block of its own; a comma inside a call, a bracket or a
// quoted text separates nothing.
TEST(LoopRun, ThreePartCommaListsRunInOrder) {
    // For example, "i = 0, n = 5" gives the two blocks {(0 i set)} {(5 n set)}. The "," inside
    // f(a, b) or "(,)" adds no block.
    ExpectPartsCases({
        {"for (i = 0, n = 5; i < n; i++, j--)",
         "{(0 i set)} {(5 n set)} _beginloop<L> _label ((n atref) (i atref) lessthan) "
         "_endloop<L> _ifnot",
         "{(i postincrement)} {(j postdecrement)} _beginloop<L> _goto _endloop<L> _label"},
        {"for (i = f(a, b), s = \",\", t = \"(,)\"; i < g(n, \",\"); i = h(i, 2), a[h(1, 2)] = 3)",
         "{(((b atref) (a atref) f) i set)} {(\",\" s set)} {(\"(,)\" t set)} _beginloop<L> _label "
         "((\",\" (n atref) g) (i atref) lessthan) _endloop<L> _ifnot",
         "{((2 (i atref) h) i set)} {(3 ((2 1 h) a arrayref) set)} _beginloop<L> _goto "
         "_endloop<L> _label"},
        {"for (s = 'a,b'; s <> \",\"; s = s + \",\")",
         "{('a,b' s set)} _beginloop<L> _label (\",\" (s atref) notequal) _endloop<L> _ifnot",
         "{((\",\" (s atref) addcat) s set)} _beginloop<L> _goto _endloop<L> _label"},
    });
}

// Loop ids start again in the second file.
TEST(LoopRun, TwoFiles) {
    // a.zrs uses loop id 1. b.zrs must number its loop 1 again. A "beginloop" with no count
    // compiles to a bare label, and its "next" to a jump back, with no end label.
    ResetWorkFolder();
    WriteFile("a.zrs", "beginloop 2\r\nnext\r\n");
    WriteFile("b.zrs", "beginloop\r\nnext\r\n");
    // Both names compile in one run; only b's output is checked here.
    RunResult r = RunCompiler({"a", "b"});
    ASSERT_EQ(r.exitCode, 0) << r.out;
    std::string log;
    ASSERT_TRUE(ReadFile("b.log", &log));
    EXPECT_EQ(Visible(log),
              Visible("; b.zrc\r\n" +
                      ListingLine(Quoted("b.zrs"), 1, "_beginloop1 _label", "beginloop") +
                      ListingLine(Quoted("b.zrs"), 2, "_beginloop1 _goto", "next")));
    EXPECT_EQ(CheckCompiledScript("b.zrc", log), "");
    EXPECT_EQ(CheckJumps("b.zrc", log), "");
}

// Each entry names the case, gives the script, the line the error is reported at, and the message.
std::vector<SourceFatalCase> LoopFatalCases() {
    std::string nested;
    for (int i = 0; i < 999; i++)
        nested += "beginloop\r\n";
    // Cases that start with this line are compiled in bare mode and report their errors one line
    // later.
    const std::string bare = "scriptoptions noatvar\r\n";
    return {
        {"FourthValue", "beginloop i 1 10 2 5\r\n", 1, "too many parameters for beginloop"},
        {"TwoCounts", "beginloop count 3 5\r\n", 1, "two counts on beginloop"},
        {"TwoFromsAfterTo", "beginloop i to 10 from 1 5\r\n", 1, "two froms on beginloop"},
        {"TwoFroms", "beginloop i from 1 2 3\r\n", 1, "two froms on beginloop"},
        {"TwoTos", "beginloop i to 5 1 8\r\n", 1, "two tos on beginloop"},
        {"TwoSteps", "beginloop i step 2 1 10 3\r\n", 1, "two steps on beginloop"},
        {"NestedTooDeep", nested, 999, "beginloops nested too deep"},
        {"AtLoopNoLoop", "x = @loop\r\n", 1, "Use of @LOOP with no loop"},
        {"AtLoopOwnVariable", "beginloop i 1 10\r\nx = @loop\r\n", 2, "Use of @LOOP with no loop"},
        {"NextNoLoop", "next\r\n", 1, "endloop without beginloop"},
        {"BlockAfterNext", "beginloop {\r\nnext\r\n}\r\n", 3, "endloop without beginloop"},
        {"LoopBlockOverWhile", "beginloop {\r\nwhile x\r\n}\r\n", 3, "endloop without beginloop"},
        {"AtLoopWhile", "beginloop i 1 10\r\nwhile y\r\nx = @loop\r\n", 3,
         "Use of @LOOP with no loop"},
        {"OpenAtFileEnd", "for (x in arr)\r\n", 1, "beginloop without endloop"},
        {"OpenBlockAtFileEnd", "text a\r\nbeginloop 3 {\r\ntext b\r\n", 3,
         "beginloop without endloop"},
        {"CutCollection", bare + "for (x in f(a)+1)\r\nnext\r\n", 2, "invalid for header: f(a"},
        {"ToWithoutValue", "beginloop i to\r\nnext\r\n", 1, "beginloop to without value"},
        {"DeclarationInHeader", bare + "for (var x in obj) {\r\n}\r\n", 2,
         "invalid for header: var x"},
        {"CommentInHeader", bare + "for (x in a;b)\r\nnext\r\n", 2, "invalid for header: a;b"},
        // A three-part header is its bracket and at most a "{": nothing of
        // it is dropped unseen.
        {"PartsTextAfterHeader", bare + "for (i = 0; i < 3; i++) x = 1\r\nnext\r\n", 2,
         "invalid for header: (i = 0; i < 3; i++) x = 1"},
        {"PartsTextAfterBrace", bare + "for (i = 0; i < 3; i++) { x = 1 }\r\n", 2,
         "invalid for header: (i = 0; i < 3; i++) { x = 1 }"},
        {"PartsNotClosed", bare + "for (i = 0; i < n; i = (i + 1)\r\n", 2,
         "invalid for header: (i = 0; i < n; i = (i + 1)"},
        {"PartsFour", bare + "for (a; b; c; d) {\r\n}\r\n", 2,
         "invalid for header: (a; b; c; d) {"},
        {"PartsSemicolonInCall", bare + "for (i = f(a; b); c) {\r\n}\r\n", 2,
         "invalid for header: (i = f(a; b); c) {"},
        // The condition is one test; an empty expression in a list is a
        // slip.
        {"PartsCommaInCondition", bare + "for (i = 0; i < n, j > 0; i++) {\r\n}\r\n", 2,
         "comma in for condition: i < n, j > 0"},
        {"PartsEmptyInStart", bare + "for (i = 0, ; i < n; i++) {\r\n}\r\n", 2,
         "invalid for header: i = 0,"},
        {"PartsEmptyInNext", bare + "for (i = 0; i < n; , i++) {\r\n}\r\n", 2,
         "invalid for header: , i++"},
        // A header is the whole text after FOR: a word before its "(" or a
        // statement after the ")" of a name-in-collection header is not
        // dropped unseen.
        {"InTextAfterHeader", "for (x in a) text b\r\nnext\r\n", 1,
         "invalid for header: (x in a) text b"},
        {"InTextBeforeHeader", "for x (y in z)\r\nnext\r\n", 1, "invalid for header: x (y in z)"},
        {"InWordLikeEachBeforeHeader", "for eachx (y in z)\r\nnext\r\n", 1,
         "invalid for header: eachx (y in z)"},
        {"PartsTextBeforeHeader", bare + "for x (i = 0; i < 3; i++) {\r\n}\r\n", 2,
         "invalid for header: x (i = 0; i < 3; i++) {"},
        {"PartsLeftOverInCondition", bare + "for (i = 0; i < n ~; i++) {\r\n}\r\n", 2,
         "Unexpected Text: ~"},
        // The next part is compiled where the loop closes.
        {"PartsLeftOverInNext", bare + "for (i = 0; i < n; i++, j ~) {\r\n}\r\n", 3,
         "Unexpected Text: ~"},
        {"PartsQuotedSemicolon", bare + "for (s = \";\"; s) {\r\n}\r\n", 2,
         "invalid for header: (s = \";\"; s) {"},
    };
}

// Runs every entry of LoopFatalCases as its own test.
class LoopFatal : public ::testing::TestWithParam<SourceFatalCase> {};

TEST_P(LoopFatal, Run) {
    ExpectSourceFatal(GetParam());
}

// Test names come from the case names, so those names must stay unique and made of letters and
// digits for gtest.
INSTANTIATE_TEST_SUITE_P(Table, LoopFatal, ::testing::ValuesIn(LoopFatalCases()),
                         [](const ::testing::TestParamInfo<SourceFatalCase> &info) {
                             return std::string(info.param.name);
                         });

// 998 open loops are accepted (and closed again).
TEST(LoopRun, NestingAtTheBound) {
    // 998 open loops, one fewer than the 999 that LoopFatalCases refuses, closed again in reverse
    // order.
    std::string source;
    for (int i = 0; i < 998; i++)
        source += "beginloop\r\n";
    for (int i = 0; i < 998; i++)
        source += "next\r\n";
    ResetWorkFolder();
    WriteFile("deep.zrs", source);
    RunResult r = RunCompiler({"deep"});
    // Only the first 300 bytes of stdout are shown on failure, because the progress output of this
    // run is long.
    EXPECT_EQ(r.exitCode, 0) << r.out.substr(0, 300);
    std::string log;
    ASSERT_TRUE(ReadFile("deep.log", &log));
    // Only the jumps are checked here, not the listing text.
    EXPECT_EQ(CheckJumps("deep.zrc", log), "");
}

} // namespace
