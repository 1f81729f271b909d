// End-to-end: statements through the real program, with the exact .log,
// stdout, the box on stderr and the exit code.
#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include "harness.h"

namespace {

// Builds n blanks, used to pad the error box in CloseWithoutOpen.
std::string Blanks(int n) {
    return std::string((size_t)n, ' ');
}

// The mixed-statement script, byte for byte. The TABs before a comment
// count 8 bytes each from the line's start, so the 39 bytes of line 2 take
// seven.
TEST(StatementRun, DemoLog) {
    ResetWorkFolder();
    WriteFile("demo.zrs", "text a b\r\nx = 5\r\nSTART: text A\r\n");
    RunResult r = RunCompiler({"demo"});
    EXPECT_EQ(r.exitCode, 0) << r.out;
    EXPECT_EQ(Visible(r.out),
              Visible("\nReading \"demo.zrs\"\nLine 1\r\nWriting \"demo.log\"\nWriting "
                      "\"demo.zrc\"\nCompressing \"demo.zrc\"\nDone\n"));
    std::string log;
    ASSERT_TRUE(ReadFile("demo.log", &log));
    // In the listing the path is quoted and its backslashes are doubled, 17 bytes in all.
    const std::string path = R"("C:\\w\\demo.zrs")";
    EXPECT_EQ(Visible(log),
              Visible("; demo.zrc\r\n" + path + "     1 _line (b a text)" + std::string(6, '\t') +
                      "; text a b\r\n" + path + "     2 _line (5 x set)" + std::string(7, '\t') +
                      "; x = 5\r\n" + path + "     3 _line start _label (a text)" +
                      std::string(5, '\t') + "; start: text A\r\n"));
    // The compiled .zrc is decoded against the log that was just read.
    EXPECT_EQ(CheckCompiledScript("demo.zrc", log), "");
}

std::vector<SourceFatalCase> FatalCases() {
    // "text" plus 2047 arguments; the expected message repeats the arguments alone, since
    // substr(5) drops "text" and its blank.
    std::string items = "text";
    for (int i = 0; i < 2047; i++)
        items += " 1";
    std::string nested;
    for (int i = 0; i < 1001; i++)
        nested += "{\r\n";
    return {
        {"ItemsOverflow", items + "\r\n", 1, "Command Items Overflow: " + items.substr(5)},
        {"FunctionWithoutName", "function 1x\r\n", 1, "function without function name"},
        {"EndWhile", "end while\r\n", 1, "end only valid with end if"},
        {"EndAlone", "end\r\n", 1, "end only valid with end if"},
        {"EndifArgs", "endif x\r\n", 1, "endif supports no parameters"},
        {"EndwhileArgs", "endwhile x\r\n", 1, "endwhile supports no parameters"},
        {"EndwhenArgs", "endwhen x\r\n", 1, "No parameters valid for ENDWHEN"},
        {"EndwithArgs", "endwith x\r\n", 1, "No parameters valid for ENDWITH"},
        {"EndloopArgs", "endloop x\r\n", 1, "endloop without beginloop"},
        {"Next", "next\r\n", 1, "endloop without beginloop"},
        {"UnknownOption", "scriptoptions foo\r\n", 1, "Unknown SCRIPTOPTION: foo"},
        {"LoopAssigned", "loop = 5\r\n", 1, "Use of @LOOP with no loop"},
        {"LoopSet", "set loop 5\r\n", 1, "Use of @LOOP with no loop"},
        {"PseudoWord", "_goto lbl\r\n", 1, "Tail without command"},
        {"GosubAlone", "gosub\r\n", 1, "gosub without label"},
        {"BracesAsArguments", "{ text a }\r\n", 1, "Misplaced brace: }"},
        {"TrailingBraceOfCall", "x {\r\n", 1, "Misplaced brace: {"},
        {"InlineFunctionBody", "function f(x) { return x }\r\n", 1, "Misplaced brace: }"},
        {"InlineFunctionBodyEmptyList", "function f() { return x }\r\n", 1, "Misplaced brace: }"},
        {"EmptyListClosedTwice", "function f() {\r\n}\r\n}\r\n", 3,
         "Close brace without matching open brace: Brace Start Line:1"},
        {"CloseFirst", "}\r\n", 1, "Close brace without matching open brace: Brace Start Line:0"},
        {"BlocksTooDeep", nested, 1001, "blocks nested too deep"},
        {"ChainedAssignment", "x = y = 3\r\n", 1, "Chained assignment: x = y = 3"},
        {"ChainedLocal", "text a\r\nlocal a = b = 1\r\n", 2, "Chained assignment: local a = b = 1"},
        {"ChainedWithComment", "x = y = 3 ; twice\r\n", 1, "Chained assignment: x = y = 3"},
        {"ChainedSet", "set a = b = 1\r\n", 1, "Chained assignment: set a = b = 1"},
        {"ChainedCompound", "x += y = 2\r\n", 1, "Chained assignment: x += y = 2"},
        {"ChainedThroughSum", "x = y+z = 1\r\n", 1, "Chained assignment: x = y+z = 1"},
        {"ChainedInCall", "text f(a = b = 1)\r\n", 1, "Chained assignment: text f(a = b = 1)"},
        {"ChainedInBrackets", "if (x = y = 3)\r\n", 1, "Chained assignment: if (x = y = 3)"},
        {"SetChainLoopOutsideLoop", "set x 2 loop 5\r\n", 1, "Use of @LOOP with no loop"},
        // Text that no expression can start, left after the arguments.
        {"LeftOverComparison", "if x > 5\r\nendif\r\n", 1, "Unexpected Text: > 5"},
        {"LeftOverWhile", "while i < 10\r\nendwhile\r\n", 1, "Unexpected Text: < 10"},
        {"LeftOverUntil", "beginloop\r\nuntil c >= 3\r\n", 2, "Unexpected Text: >= 3"},
        {"LeftOverElseif", "if a\r\nelseif x <> 2\r\nendif\r\n", 2, "Unexpected Text: <> 2"},
        {"LeftOverAssignment", "x = a < b\r\n", 1, "Unexpected Text: < b"},
        {"LeftOverCompound", "x += 1 | 2\r\n", 1, "Unexpected Text: | 2"},
        {"LeftOverLocal", "local a = 1 < 2\r\n", 1, "Unexpected Text: < 2"},
        {"LeftOverGlobal", "global g = x > 1\r\n", 1, "Unexpected Text: > 1"},
        {"LeftOverVar", "var v = 3 ~\r\n", 1, "Unexpected Text: ~"},
        {"LeftOverSetChain", "set a 1 b 2 ]\r\n", 1, "Unexpected Text: ]"},
        {"LeftOverCommand", "text \"a\" ] \"b;c\" ; note\r\n", 1, "Unexpected Text: ] \"b;c\""},
        {"LeftOverReturn", "function f {\r\nreturn x ^ 2\r\n}\r\n", 2, "Unexpected Text: ^ 2"},
        {"LeftOverCall", "f(1) > 2\r\n", 1, "Unexpected Text: > 2"},
        {"LeftOverLetter", "caf\xc3\xa9 = 1\r\n", 1, "Unexpected Text: \xc3\xa9 = 1"},
        {"LeftOverQuestion", "x = a ? b : c\r\n", 1, "Unexpected Text: ? b : c"},
        {"LeftOverBraceText", "text a {b}\r\n", 1, "Unexpected Text: {b}"},
        {"LeftOverInBrackets", "text (a ~ b)\r\n", 1, "Unexpected Text: ~ b)"},
        {"LeftOverCallArgument", "f(a, ~)\r\n", 1, "Unexpected Text: ~)"},
        {"LeftOverOneLineIf", "if x text a > 5\r\n", 1, "Unexpected Text: > 5"},
        {"LeftOverAfterElse", "if x {\r\n} else text a ]\r\n", 2, "Unexpected Text: ]"},
        {"LeftOverWith", "with x = 1 >\r\nendwith\r\n", 1, "Unexpected Text: >"},
        {"LeftOverLoop", "beginloop i 1 10 >\r\nnext\r\n", 1, "Unexpected Text: >"},
        {"OneLineIfGotoBeforeBracket", "if c goto(l)\r\n", 1, "too many parameters for if"},
        {"LeftOverBareMode", "scriptoptions noatvar\r\nwhile i < 10\r\nendwhile\r\n", 2,
         "Unexpected Text: < 10"},
        {"LeftOverBareAssignment", "scriptoptions noatvar\r\nx = a < b\r\n", 2,
         "Unexpected Text: < b"},
    };
}

// One fixture serves three tables (Table, BlankCut, SmallFaults); each case is checked by
// ExpectSourceFatal.
class StatementFatal : public ::testing::TestWithParam<SourceFatalCase> {};

TEST_P(StatementFatal, Run) {
    ExpectSourceFatal(GetParam());
}

// Shared by the three instantiations. A case name must be unique within its table and made of
// letters and digits; the table prefix keeps equal names in different tables apart.
std::string CaseName(const ::testing::TestParamInfo<SourceFatalCase> &info) {
    return info.param.name;
}

// The second string of each entry is the source line and the first is its expected code, as Spaced
// and the listings read them.
INSTANTIATE_TEST_SUITE_P(Table, StatementFatal, ::testing::ValuesIn(FatalCases()), CaseName);

// A longer SET chain sets each system variable by its own call and keeps
// one SET call for each run of plain pairs, in source order; a chain
// without a system variable is one call as before.
TEST(StatementRun, SetChainsWithSystemVariables) {
    // For example, "set a 1 b 2 textwrap 0 c 3 d 4" gives three calls: (2 b 1 a set), (0
    // var_textwrap) and (4 d 3 c set). Within one SET call the pairs are listed last pair first.
    // "on" and "off" become 1 and 0, and a system variable with no value gets 1. windowupdate
    // becomes a call of its own rather than a var_ name. Inside "beginloop 2", "loop" names that
    // loop's counter _li1.
    const std::vector<ScriptLine> lines = {
        {"(1 var_textwrap) (2 x set)", "set textwrap 1 x 2"},
        {"(2 b 1 a set) (0 var_textwrap) (4 d 3 c set)", "set a 1 b 2 textwrap 0 c 3 d 4"},
        {"(1 var_textwrap) (0 var_debug)", "set textwrap on debug off"},
        {"(0 windowupdate) (1 x set)", "set windowupdate off x 1"},
        {"(1 x set) (1 var_textwrap)", "set x 1 textwrap"},
        {"(1 a set) (2 b set) (0 var_textwrap)", "set a=1 b=2 textwrap 0"},
        {"(6 y 5 x set)", "set x 5 y 6"},
        {"(1 a set) (2 b set)", "set a=1 b=2"},
        {"(1 _li1 local) (1 _lci1 local) _beginloop1 _label ((_lci1 atref) 2 lessthan) "
         "_endloop1 _if",
         "beginloop 2"},
        {"(2 x set) (5 _li1 set)", "set x 2 loop 5"},
        {"(1 _li1 inc) (_lci1 inc) _beginloop1 _goto _endloop1 _label (_lci1 _li1 free)",
         "endloop"},
        {"", "scriptoptions noatvar"},
        {"((y atref) var_textwrap) ((z atref) x set)", "set textwrap y x z"},
        {"((z atref) b (y atref) a set)", "set a y b z"},
    };
    // The list is one script, so the loop id and the noatvar switch carry across entries.
    ExpectScriptCompiles(lines);
}

// A chain of SET, LOCAL or GLOBAL calls, or of assignments standing alone,
// runs them in source order, so a later one reads what an earlier one set,
// in either mode; one call keeps its own order, and the one-call pair form
// reads all its values first.
TEST(StatementRun, ChainsInSourceOrder) {
    // "local a = 1, b = a" gives two calls, so b reads a after it is set. "set a 1 b a" stays one
    // call, (a b 1 a set), whose values are all read before any is set. In bare mode the read
    // becomes (a atref). "with x 1 ..." wraps its settings between withpush and withpop.
    const std::vector<ScriptLine> lines = {
        {"(1 a local) (a b local)", "local a = 1, b = a"},
        {"(1 a local) (a b local)", "var a = 1, b = a"},
        {"(1 a global) (a b global)", "global a = 1, b = a"},
        {"(1 a set) (a b set)", "set a=1 b=a"},
        {"(1 a local) (a b local) (b c local)", "local a=1 b=a c=b"},
        {"(1 a set) (a b set) (0 var_textwrap) (b c set) (c d set)",
         "set a=1 b=a textwrap 0 c=b d=c"},
        {"(x withpush) (1 x set) (1 a set) (a b set) (withpop)", "with x 1 set a=1 b=a"},
        {"(1 a set) (a b set)", "a = 1, b = a"},
        {"(1 var_debug) (1 x set)", "debug = on, x = 1"},
        {"(1 a local)", "local a = 1"},
        {"(5 x set)", "x = 5"},
        {"(a b 1 a set)", "set a 1 b a"},
        {"(a b 1 a local)", "local a 1 b a"},
        {"(5 x inc)", "inc x 5"},
        {"", "scriptoptions noatvar"},
        {"(1 a local) ((a atref) b local)", "local a = 1, b = a"},
        {"(1 a local) ((a atref) b local)", "var a = 1, b = a"},
        {"(1 a global) ((a atref) b global)", "global a = 1, b = a"},
        {"(1 a set) ((a atref) b set)", "set a=1 b=a"},
        {"(1 a set) ((a atref) b set) ((c atref) var_textwrap)", "set a=1 b=a textwrap c"},
        {"(1 a set) ((a atref) b set)", "a = 1, b = a"},
        {"((a atref) b 1 a set)", "set a 1 b a"},
    };
    ExpectScriptCompiles(lines);
}

// Every statement keyword written straight before "(" is that keyword with
// the bracketed argument: the script compiles to the listing it gives with a
// blank between them, in both variable modes. A command, a user function or
// a keyword inside an expression before "(" stays a call as before.
std::vector<ScriptLine> Spaced(const std::vector<ScriptLine> &lines) {
    // The leading word runs up to the first byte that is not a lower-case letter. Only when that
    // byte is "(" is a blank inserted, so "if(a)" becomes "if (a)" and "gosub(f) 1" becomes "gosub
    // (f) 1". Lines such as "function f(a) {" or "l:" stay as they are.
    std::vector<ScriptLine> spaced = lines;
    for (ScriptLine &line : spaced) {
        size_t at = line.source.find_first_not_of("abcdefghijklmnopqrstuvwxyz");
        if (at != std::string::npos && line.source[at] == '(')
            line.source.insert(at, " ");
    }
    return spaced;
}

// Compiled as written and again spaced; both must give the same listing with the same ids, so each
// call starts its numbering afresh. The idle waits share one counter: delay takes _forever1,
// forever _forever2, and wait to mouseflush take _wait3 to _wait6. "scriptoptions(atvar)",
// "option(explicit)" and "waitmessage()" give no code.
TEST(StatementRun, KeywordBeforeBracket) {
    const std::vector<ScriptLine> lines = {
        {"_endfunction1 _goto f _label (a 1 declare)", "function f(a) {"},
        {"(1 a add) _return", "return(a+1)"},
        {"_return _endfunction1 _label", "}"},
        {"a _else1 _ifnot", "if(a)"},
        {"_endif1 _goto _else1 _label b _else2 _ifnot", "elseif(b)"},
        {"_endif1 _goto _else2 _label", "else()"},
        {"_endif1 _label", "endif()"},
        {"c _else3 _ifnot", "if(c)"},
        {"_else3 _label _endif3 _label", "end(if)"},
        {"_while1 _label w _endwhile1 _ifnot", "while(w)"},
        {"_while1 _goto", "continue()"},
        {"_endwhile1 _goto", "break()"},
        {"_while1 _goto _endwhile1 _label", "endwhile()"},
        {"_until1 _label c _until1 _ifnot", "until(c)"},
        {"l _goto", "goto(l)"},
        {"{(1 f)}", "gosub(f) 1"},
        {"(1 x local)", "var(x) = 1"},
        {"(y local)", "local(y)"},
        {"(g global)", "global(g)"},
        {"(z set)", "set(z)"},
        {"(x inc)", "inc(x)"},
        {"(2 x dec)", "dec(x) 2"},
        {"(d 2 declare)", "declare(d)"},
        {"(x free)", "delete(x)"},
        {"(0 windowupdate)", "windowupdate(off)"},
        {"", "scriptoptions(atvar)"},
        {"", "option(explicit)"},
        {"(1 _li2 local) (1 _lci2 local) _beginloop2 _label ((_lci2 atref) 2 lessthan) _endloop2 "
         "_if",
         "beginloop(2)"},
        {"(1 _li2 inc) (_lci2 inc) _beginloop2 _goto _endloop2 _label (_lci2 _li2 free)", "next()"},
        {"(x withpush) (1 x set)", "with(x) 1"},
        {"(withpop)", "endwith()"},
        {"(_when1 gosub mousedown btn whennew) _endwhen1 _goto _when1 _label",
         "when(btn) mousedown"},
        {"(whenreturn) _endwhen1 _label", "endwhen()"},
        {"(pic bg layerimage) (bg layershow) (bg layershowchanges)", "layer(bg) pic show"},
        {"(s soundplay)", "sound(s) play"},
        {"(_ftimer1 timerinit) _forever1 _label 10 _ftimer1 _forever1 _idleifless (_ftimer1 free)",
         "delay(1)"},
        {"_forever2 _label _forever2 _idlegoto", "forever()"},
        {"(0 var_mousekey) _wait3 _label (var_mousekey) _wait3 _idleifnot", "wait()"},
        {"(0 var_keypressed) _wait4 _label (var_keypressed) _wait4 _idleifnot", "waitkey()"},
        {"(0 var_mousepressed) _wait5 _label (var_mousepressed) _wait5 _idleifnot", "waitmouse()"},
        {"(mouseflushclicks) _wait6 _label (var_mouseup) _wait6 _idleifnot", "mouseflush()"},
        {"", "waitmessage()"},
        {"(a _input1 inputbegin) _inputloop1 _label (_input1 inputcheck) _inputloop1 _idleif "
         "(_input1 inputend)",
         "input(a)"},
        {"(a _input2 inputlinebegin) _inputloop2 _label (_input2 inputcheck) _inputloop2 _idleif "
         "(_input2 inputend)",
         "inputline(a)"},
        {"(b a _imagefade1 imagefadebegin) _imagefadeloop1 _label (_imagefade1 imagefadecheck) "
         "_imagefadeloop1 _if (_imagefade1 imagefadefree)",
         "imagefade(a) b"},
        {"l _label", "l:"},
    };
    ExpectScriptCompiles(lines);
    ExpectScriptCompiles(Spaced(lines));
}

// In bare mode, "return(a, b)" lists b before a, each read through atref.
TEST(StatementRun, KeywordBeforeBracketBareMode) {
    const std::vector<ScriptLine> lines = {
        {"", "scriptoptions(noatvar)"},
        {"_endfunction1 _goto f _label (a 1 declare)", "function f(a) {"},
        {"(1 (a atref) addcat) _return", "return(a+1)"},
        {"_return _endfunction1 _label", "}"},
        {"(a atref) _else1 _ifnot", "if(a)"},
        {"_endif1 _goto _else1 _label (b atref) _else2 _ifnot", "elseif(b)"},
        {"_else2 _label _endif1 _label", "end(if)"},
        {"_until1 _label (c atref) _until1 _ifnot", "until(c)"},
        {"l _goto", "goto(l)"},
        {"((y atref) x local)", "local(x) y"},
        {"((y atref) x set)", "set(x) y"},
        {"(b atref) (a atref) _return", "return(a, b)"},
        {"l _label", "l:"},
    };
    ExpectScriptCompiles(lines);
    ExpectScriptCompiles(Spaced(lines));
}

// No spaced copy here, since a blank changes the meaning. "text(1)" is a call in a block, {(1
// text)}, while "text (1)" is the command (1 text). msgbox compiles to messagebox.
TEST(StatementRun, CallsBeforeBracketUnchanged) {
    const std::vector<ScriptLine> lines = {
        {"{(1 f)}", "f(1)"},
        {"{(1 text)}", "text(1)"},
        {"(1 text)", "text (1)"},
        {"{(bg layerwait)}", "layerwait(bg)"},
        {"{(\"hi\" messagebox)}", "msgbox(\"hi\")"},
        {"{(1 returns)}", "returns(1)"},
        {"{(1 iff)}", "iff(1)"},
        {"((1 return) x set)", "x = return(1)"},
    };
    ExpectScriptCompiles(lines);
}

// "new" is dropped only before a name, as a constructor's; before anything
// else it is a name of its own.
TEST(StatementRun, NewBeforeANameOnly) {
    // After "new", the name is lower-cased and compiled as a call, or as a plain name when no
    // bracket follows. In bare mode, "text new 5" reads new as a variable through atref.
    const std::vector<ScriptLine> lines = {
        {"(5 new set)", "new = 5"},
        {"(5 new text)", "text new 5"},
        {"(\"s\" new text)", "text new \"s\""},
        {"((2 new multiply) x set)", "x = (new * 2)"},
        {"((1 foo) x set)", "x = new Foo(1)"},
        {"(foo x set)", "x = new Foo"},
        {"", "scriptoptions noatvar"},
        {"(5 new set)", "new = 5"},
        {"(5 (new atref) text)", "text new 5"},
        {"((1 foo) x set)", "x = new Foo(1)"},
    };
    ExpectScriptCompiles(lines);
}

// Text after a blank that can start an expression is a further argument;
// an operator written without blanks joins its operands.
TEST(StatementRun, BlankRuleKept) {
    // "text a -b" takes -b as a negated argument, while "text a - b" takes "-" as a word argument
    // of its own. "f(1) g(2)" becomes one block listing g's call before f's.
    const std::vector<ScriptLine> lines = {
        {"((b negate) a text)", "text a -b"},
        {"(b - a text)", "text a - b"},
        {"(b * a text)", "text a * b"},
        {"((b at) a text)", "text a @b"},
        {"((b str) a text)", "text a $b"},
        {"x -1 _if", "if x -1"},
        {"((5 x greaterthan) text)", "text x>5"},
        {"((10 i lessthan) x set)", "x = (i < 10)"},
        {"_while1 _label (10 i lessthan) _endwhile1 _ifnot", "while i<10"},
        {"_while1 _goto _endwhile1 _label", "endwhile"},
        {"{(2 g) (1 f)}", "f(1) g(2)"},
    };
    ExpectScriptCompiles(lines);
}

// A blank ends an expression at the top level, so an operator between
// blanks cannot join it to what follows. Where that rest cannot be meant as
// further arguments it is refused from there on, never compiled into other
// code: after an assignment, alone in the statements that take values or
// names, and an operator left without its operand. Each operator and each
// statement kind, in both variable modes.
std::vector<SourceFatalCase> BlankCutCases() {
    const std::string bare = "scriptoptions noatvar\r\n";
    // The reported text runs from the first item that cannot go on to the end of the line or to
    // the start of a comment, as SumBeforeComment shows.
    return {
        // After an assignment: only assignments, "++"/"--" and calls go on.
        {"AddAfterAssignment", "x = a + b\r\n", 1, "Unexpected Text: + b"},
        {"SubtractInLoop", "while n\r\nn = n - 1\r\nendwhile\r\n", 2, "Unexpected Text: - 1"},
        {"MultiplyAfterAssignment", "x = a * b\r\n", 1, "Unexpected Text: * b"},
        {"DivideAfterAssignment", "x = a / b\r\n", 1, "Unexpected Text: / b"},
        {"CallThenAdd", "x = f(a) + 1\r\n", 1, "Unexpected Text: + 1"},
        {"StringsJoined", "x = \"a\" + \"b\"\r\n", 1, "Unexpected Text: + \"b\""},
        {"NegativeNumberAfterAssignment", "x = a -1\r\n", 1, "Unexpected Text: -1"},
        {"NegationAfterAssignment", "x = a -b\r\n", 1, "Unexpected Text: -b"},
        {"WordAfterAssignment", "a = 1 b\r\n", 1, "Unexpected Text: b"},
        {"NumberAfterComma", "a = 1, 2\r\n", 1, "Unexpected Text: 2"},
        {"StringAfterAssignment", "a = 1 \"s\"\r\n", 1, "Unexpected Text: \"s\""},
        {"IndexAfterAssignment", "x = 1 a[1]\r\n", 1, "Unexpected Text: a[1]"},
        {"BracketsAfterAssignment", "x = 1 (a + b)\r\n", 1, "Unexpected Text: (a + b)"},
        {"AfterCallArgument", "x = 1 f(x) + 2\r\n", 1, "Unexpected Text: + 2"},
        {"AfterSecondAssignment", "a = 1 b = 2 - 1\r\n", 1, "Unexpected Text: - 1"},
        {"AfterCompoundAssignment", "x += a - 1\r\n", 1, "Unexpected Text: - 1"},
        {"EmptyArgumentAfterAssignment", "a = 1, , b = 2\r\n", 1, "Unexpected Text: , b = 2"},
        {"SumBeforeComment", "x = a + b ; sum\r\n", 1, "Unexpected Text: + b"},
        {"BareAdd", bare + "score = score + bonus\r\n", 2, "Unexpected Text: + bonus"},
        {"BareSubtract", bare + "x = a - b\r\n", 2, "Unexpected Text: - b"},
        {"BareWord", bare + "x = 1 y\r\n", 2, "Unexpected Text: y"},
        {"BareMember", bare + "x = 1 y.z\r\n", 2, "Unexpected Text: y.z"},
        // An operator alone where values and names are taken.
        {"ReturnSum", "return a + b\r\n", 1, "Unexpected Text: + b"},
        {"ReturnInFunction", "function f {\r\nreturn a - b\r\n}\r\n", 2, "Unexpected Text: - b"},
        {"GosubArguments", "gosub h a + b\r\n", 1, "Unexpected Text: + b"},
        {"OneLineIfGosub", "if c gosub h a * b\r\n", 1, "Unexpected Text: * b"},
        {"SetValue", "set x - 1\r\n", 1, "Unexpected Text: - 1"},
        {"SetPairName", "set a 1 + 2\r\n", 1, "Unexpected Text: + 2"},
        {"SetAssignment", "set a = b - c\r\n", 1, "Unexpected Text: - c"},
        {"LocalSum", "local y = a + b\r\n", 1, "Unexpected Text: + b"},
        {"LocalName", "local -\r\n", 1, "Unexpected Text: -"},
        {"LocalPairName", "local a 1 / 2\r\n", 1, "Unexpected Text: / 2"},
        {"GlobalDifference", "global g = a - b\r\n", 1, "Unexpected Text: - b"},
        {"VarQuotient", "var v = a / b\r\n", 1, "Unexpected Text: / b"},
        {"IncDifference", "inc x - 1\r\n", 1, "Unexpected Text: - 1"},
        {"DecProduct", "dec x * 2\r\n", 1, "Unexpected Text: * 2"},
        {"DeclareOperator", "declare a / b\r\n", 1, "Unexpected Text: / b"},
        {"FunctionParameters", "function f a - b {\r\n}\r\n", 1, "Unexpected Text: - b {"},
        {"BareReturn", bare + "return a + b\r\n", 2, "Unexpected Text: + b"},
        {"BareLocal", bare + "local y = a + b\r\n", 2, "Unexpected Text: + b"},
        {"BareGosub", bare + "gosub h a - b\r\n", 2, "Unexpected Text: - b"},
        // An operator whose operand a blank cut off, in any statement.
        {"NotEqualCut", "x = a != b\r\n", 1, "Unexpected Text: != b"},
        {"LogicalAndCut", "x = a && b\r\n", 1, "Unexpected Text: && b"},
        {"ModulusCut", "x = a % b\r\n", 1, "Unexpected Text: % b"},
        {"NotCut", "text a ! b\r\n", 1, "Unexpected Text: ! b"},
        {"ReferenceCut", "text a & b\r\n", 1, "Unexpected Text: & b"},
        {"LongCut", "x = a # b\r\n", 1, "Unexpected Text: # b"},
        {"StrCut", "x = a $ b\r\n", 1, "Unexpected Text: $ b"},
        {"AtCut", "x = a @ b\r\n", 1, "Unexpected Text: @ b"},
        {"NotAtEnd", "text a !\r\n", 1, "Unexpected Text: !"},
        {"NotEqualInIf", "if a != b\r\nendif\r\n", 1, "Unexpected Text: != b"},
        {"BareNotEqualCut", bare + "x = a != b\r\n", 2, "Unexpected Text: != b"},
        {"BareModulusCut", bare + "text a % b\r\n", 2, "Unexpected Text: % b"},
    };
}

// Same fixture and naming as the Table cases, under its own prefix.
INSTANTIATE_TEST_SUITE_P(BlankCut, StatementFatal, ::testing::ValuesIn(BlankCutCases()), CaseName);

// What the blank rule compiles stays as it was: commands take an operator
// alone as a word, assignments go on with assignments, "++"/"--" and calls,
// and operators without blanks or in brackets join their operands.
TEST(StatementRun, BlankRuleAfterAssignmentKept) {
    // A call or "++"/"--" after an assignment is listed before it, last one first: "x = 1 f(x)
    // g(y)" gives (y g) (x f) (1 x set). "x += 1 f(x)" is wrapped in a block. In bare mode "text a
    // - b" reads "-" as a variable. "s.charAt(1)" becomes strcharat0.
    const std::vector<ScriptLine> lines = {
        {"((b a equal) x set)", "x = a == b"},
        {"(1 a set) (2 b set)", "a = 1 b = 2"},
        {"(b - a text)", "text a - b"},
        {"(((2 d multiply) c add) y set)", "y = c+d*2"},
        {"((b a add) x set)", "x = (a + b)"},
        {"((b a add) x set)", "x = a+b"},
        {"(1 a local) (a b local)", "local a = 1, b = a"},
        {"((2 b local) a local)", "local a, b = 2"},
        {"(a b 1 a set)", "set a 1 b a"},
        {"b a _return", "return a, b"},
        {"-1 _return", "return -1"},
        {"(x f) (1 x set)", "x = 1 f(x)"},
        {"(y g) (x f) (1 x set)", "x = 1 f(x) g(y)"},
        {"(x f) (1 x set)", "x = 1 (f(x))"},
        {"(y postincrement) (1 x set)", "x = 1 y++"},
        {"(y preincrement) (1 x set)", "x = 1 ++y"},
        {"(y predecrement) (1 x set)", "x = 1 --y"},
        {"(a b inc) (1 a set)", "a = 1, b += a"},
        {"{(x f) (1 x inc)}", "x += 1 f(x)"},
        {"(-1 x inc)", "inc x -1"},
        {"((h arraylabel) gosub key - w whennew)", "when w - key gosub h"},
        {"c _endif1 _ifnot {((b negate) a h)} _endif1 _label", "if c gosub h a -b"},
        {"", "scriptoptions noatvar"},
        {"(((b atref) (a atref) equal) x set)", "x = a == b"},
        {"(1 a set) (2 b set)", "a = 1 b = 2"},
        {"((b atref) (- atref) (a atref) text)", "text a - b"},
        {"(((2 (d atref) multiply) (c atref) addcat) y set)", "y = c+d*2"},
        {"(((b atref) (a atref) addcat) x set)", "x = (a + b)"},
        {"(((bonus atref) (score atref) addcat) score set)", "score = score+bonus"},
        {"(1 a local) ((a atref) b local)", "local a = 1, b = a"},
        {"((a atref) b 1 a set)", "set a 1 b a"},
        {"(b atref) (a atref) _return", "return a, b"},
        {"((x atref) f) (1 x set)", "x = 1 f(x)"},
        {"(1 s strcharat0) (1 x set)", "x = 1 s.charAt(1)"},
        {"(y postincrement) (1 x set)", "x = 1 y++"},
    };
    ExpectScriptCompiles(lines);
}

// Smaller faults of the same reading, each refused with what it is: an
// assignment of a compound assignment, a statement starting with a byte
// outside ASCII, an exponent written with "+", "{}" on the line of an IF or
// a function header, a colon alone and a brace in brackets at any depth.
std::vector<SourceFatalCase> SmallFaultCases() {
    // The literals are split where a letter that is a hex digit follows a "\x" escape. Otherwise
    // C++ would read "\xe9cran" as one longer escape. "\xc3\x84nderung" needs no split, since "n"
    // is no hex digit. The message starts at the first byte outside ASCII, so "caf\xc3\xa9"
    // earlier is cut after "caf" while a leading byte takes the whole line.
    const std::string bare = "scriptoptions noatvar\r\n";
    return {
        {"AssignedIncrement", "x = y += 3\r\n", 1, "Chained assignment: x = y += 3"},
        {"AssignedDecrement", "x = y -= 3\r\n", 1, "Chained assignment: x = y -= 3"},
        {"AssignedIncrementInLogic", "x = a&&y += 3\r\n", 1, "Chained assignment: x = a&&y += 3"},
        {"LocalOfIncrement", "local x = y += 1\r\n", 1, "Chained assignment: local x = y += 1"},
        {"BareAssignedIncrement", bare + "x = y += 3\r\n", 2, "Chained assignment: x = y += 3"},
        {"Latin1Letter",
         "\xe9"
         "cran = 1\r\n",
         1,
         "Unexpected Text: \xe9"
         "cran = 1"},
        {"Utf8Letter", "\xc3\x84nderung 5\r\n", 1, "Unexpected Text: \xc3\x84nderung 5"},
        {"Utf8LetterAfterLabel",
         "lbl: \xc3\xa9"
         "cran = 1\r\n",
         1,
         "Unexpected Text: \xc3\xa9"
         "cran = 1"},
        {"Utf8LetterAfterBrace", "if a {\r\n} \xc3\xa9 = 1\r\n", 2,
         "Unexpected Text: \xc3\xa9 = 1"},
        {"BareUtf8Letter",
         bare + "\xc3\xa9"
                "cran = 1\r\n",
         2,
         "Unexpected Text: \xc3\xa9"
         "cran = 1"},
        {"ExponentWithPlus", "x = 1e+5\r\n", 1, "Unexpected Text: 1e+5"},
        {"FractionExponentWithPlus", "x = 1.5E+3\r\n", 1, "Unexpected Text: 1.5E+3"},
        {"NegativeExponentWithPlus", "text -2e+1 a\r\n", 1, "Unexpected Text: -2e+1 a"},
        {"ExponentWithPlusInCall", "text f(1e+5)\r\n", 1, "Unexpected Text: 1e+5)"},
        {"BareExponentWithPlus", bare + "x = 1e+5\r\n", 2, "Unexpected Text: 1e+5"},
        {"EmptyIfBody", "if (a) {}\r\n", 1, "Misplaced brace: {}"},
        {"EmptyIfBodyLater", "text a\r\nif a {}\r\n", 2, "Misplaced brace: {}"},
        {"EmptyElseIfBody", "if a {\r\n} elseif b {}\r\n", 2, "Misplaced brace: {}"},
        {"EmptyFunctionBody", "function f() {}\r\ntext a\r\n", 1, "Misplaced brace: {}"},
        {"EmptyFunctionBodyWithParameter", "function f(a) {}\r\n", 1, "Misplaced brace: {}"},
        {"ColonAfterBlank", "lbl :\r\n", 1, "Unexpected Text: :"},
        {"ColonAfterAssignment", "x = a :\r\n", 1, "Unexpected Text: :"},
        {"ColonArgument", "text : a\r\n", 1, "Unexpected Text: : a"},
        {"ColonInCall", "text f(:)\r\n", 1, "Unexpected Text: :)"},
        {"BareColon", bare + "lbl :\r\n", 2, "Unexpected Text: :"},
        {"CloseBraceDeep", "x = ((a ((} ((b\r\n", 1, "Misplaced brace: }"},
        {"CloseBraceDeepCall", "w((sub ((} ((A\r\n", 1, "Misplaced brace: }"},
        {"OpenBraceDeep", "x = (({ (b\r\n", 1, "Misplaced brace: {"},
        {"CloseBraceShallow", "w(sub (}\r\n", 1, "Misplaced brace: }"},
        {"BareCloseBraceDeep", bare + "x = ((a ((} ((b\r\n", 2, "Misplaced brace: }"},
    };
}

// Same fixture and naming as the Table cases, under its own prefix.
INSTANTIATE_TEST_SUITE_P(SmallFaults, StatementFatal, ::testing::ValuesIn(SmallFaultCases()),
                         CaseName);

// Their neighbours compile as before: a hexadecimal number plus a number,
// exponents with "-" or none, "{}" as a value, a labelled array, a label, an
// IF block opened and closed, a compound assignment alone.
TEST(StatementRun, SmallFaultNeighboursKept) {
    // "0x1e+5" is the hexadecimal number 0x1e plus 5, an add, unlike "1e+5", which
    // ExponentWithPlus refuses. "x:(1,2)" is a labelled array, compiled as arraylabel with its
    // values listed last first.
    const std::vector<ScriptLine> lines = {
        {"((5 0x1e add) x set)", "x = 0x1e+5"},
        {"(1e-5 x set)", "x = 1e-5"},
        {"(1E5 x set)", "x = 1E5"},
        {"((array) x set)", "x = array()"},
        {"{((array) f)}", "f(array())"},
        {"{(2 1 x arraylabel)}", "x:(1,2)"},
        {"a _label", "a:"},
        {"a _else1 _ifnot", "if (a) {"},
        {"_else1 _label _endif1 _label", "}"},
        {"{(2 x inc)}", "x += 2"},
        {"", "scriptoptions noatvar"},
        {"((5 0x1e addcat) x set)", "x = 0x1e+5"},
        {"((array) x set)", "x = array()"},
    };
    ExpectScriptCompiles(lines);
}

// One assignment, of a comparison or of a bracketed assignment, is no chain.
TEST(StatementRun, SingleAssignments) {
    // The inner assignment in brackets or in a call's arguments is nested as a value, so no chain
    // is reported.
    const std::vector<ScriptLine> lines = {
        {"((b a equal) x set)", "x = a == b"},
        {"((1 b equal) a local)", "local a = b == 1"},
        {"((c b set) a set)", "a = (b = c)"},
        {"{((1 a set) f)}", "f(a = 1)"},
    };
    ExpectScriptCompiles(lines);
}

// A function block closed, then one "}" too many: the report names the
// start line of the last outermost block and the box marks both braces.
TEST(StatementBlocks, CloseWithoutOpen) {
    ResetWorkFolder();
    WriteFile("demo.zrs", "function f {\r\n}\r\n}\r\n");
    RunResult r = RunCompiler({"demo"});
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_TRUE(EndsWith(r.out, "\n\nERROR at Line 3\nClose brace without matching open brace: "
                                "Brace Start Line:1\n"))
        << Visible(r.out);
    // The error box goes to stderr and shows the opening and closing lines of that block, then the
    // stray brace.
    EXPECT_EQ(Visible(r.err),
              Visible(BoxFrame("Brace Start Line:1",
                               "ZRCOMP Error at Line 3 Close brace without matching open brace"
                               "\r\n\r\nOPEN  1  function f {\r\nCLOSE 1  }\r\n" +
                                   Blanks(17) + "}")));
    std::string log;
    ASSERT_TRUE(ReadFile("demo.log", &log));
    const std::string demo = Quoted("demo.zrs");
    EXPECT_EQ(Visible(log), Visible("; demo.zrc\r\n" +
                                    ListingLine(demo, 1, "_endfunction1 _goto f _label (1 declare)",
                                                "function f {") +
                                    ListingLine(demo, 2, "_return _endfunction1 _label", "}")));
}

// A "}" too many names the line on which the statement that opened the last
// outermost block starts, whatever blank lines or line breaks follow it; a
// merged file counts its own lines.
struct StrayBraceCase {
    // Used as the test name and, through PrintTo, as the printed parameter.
    const char *name;
    std::string source;
    std::string merged; // m.zrs, merged by the source when not empty
    int line;           // the stray "}"
    int startLine;
    std::string listing; // the .log after its first line
};

// gtest calls this to print a parameter, so failure messages show only the case name.
void PrintTo(const StrayBraceCase &c, std::ostream *os) {
    *os << c.name;
}

std::vector<StrayBraceCase> StrayBraceCases() {
    const std::string demo = Quoted("demo.zrs");
    const std::string merged = Quoted("m.zrs");
    return {
        {"BlankLinesAfterOpening", "if x==1 {\r\n\r\n\r\n\r\ntext \"a\"\r\n}\r\n}\r\n", "", 7, 1,
         ListingLine(demo, 1, "(1 x equal) _else1 _ifnot", "if x==1 {") +
             ListingLine(demo, 5, "(\"a\" text)", "text \"a\"") +
             ListingLine(demo, 6, "_else1 _label _endif1 _label", "}")},
        {"BraceOnItsOwnLine", "while a\r\n\r\n{\r\n\r\n\r\n}\r\n}\r\n", "", 7, 3,
         ListingLine(demo, 1, "_while1 _label a _endwhile1 _ifnot", "while a") +
             ListingLine(demo, 3, "", "{") +
             ListingLine(demo, 6, "_while1 _goto _endwhile1 _label", "}")},
        {"OutermostOfNested", "function f {\r\n\r\nif a {\r\n\r\n}\r\n}\r\n\r\n}\r\n", "", 8, 1,
         ListingLine(demo, 1, "_endfunction1 _goto f _label (1 declare)", "function f {") +
             ListingLine(demo, 3, "a _else1 _ifnot", "if a {") +
             ListingLine(demo, 5, "_else1 _label _endif1 _label", "}") +
             ListingLine(demo, 6, "_return _endfunction1 _label", "}")},
        {"StatementOverTwoLines", "if (a ==\r\n  1) {\r\n}\r\n}\r\n", "", 4, 1,
         ListingLine(demo, 1, "(1 a equal) _else1 _ifnot", "if (a ==    1) {") +
             ListingLine(demo, 3, "_else1 _label _endif1 _label", "}")},
        {"LineFeedsOnly", "if x {\n\n\ntext a\n}\n}\n", "", 6, 1,
         ListingLine(demo, 1, "x _else1 _ifnot", "if x {") +
             ListingLine(demo, 4, "(a text)", "text a") +
             ListingLine(demo, 5, "_else1 _label _endif1 _label", "}")},
        {"InMergedFile", "text a\r\nscriptmerge \"m.zrs\"\r\n", "\r\nwhile a {\r\n\r\n}\r\n}\r\n",
         5, 2,
         ListingLine(demo, 1, "(a text)", "text a") +
             ListingLine(demo, 2, "", "scriptmerge \"m.zrs\"") +
             ListingLine(merged, 2, "_while1 _label a _endwhile1 _ifnot", "while a {") +
             ListingLine(merged, 4, "_while1 _goto _endwhile1 _label", "}")},
    };
}

class StrayBrace : public ::testing::TestWithParam<StrayBraceCase> {};

TEST_P(StrayBrace, NamesTheOpeningStatementsLine) {
    const StrayBraceCase &c = GetParam();
    ResetWorkFolder();
    WriteFile("demo.zrs", c.source);
    if (!c.merged.empty())
        WriteFile("m.zrs", c.merged);
    // Only demo is named; m.zrs is reached through the scriptmerge in the source.
    RunResult r = RunCompiler({"demo"});
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_EQ(Visible(r.out),
              Visible("\nReading \"demo.zrs\"\nLine 1\r\n\nERROR at Line " +
                      std::to_string(c.line) +
                      "\nClose brace without matching open brace: Brace Start Line:" +
                      std::to_string(c.startLine) + "\n"));
    std::string log;
    ASSERT_TRUE(ReadFile("demo.log", &log));
    EXPECT_EQ(Visible(log), Visible("; demo.zrc\r\n" + c.listing));
    // The failed run leaves no compiled script, only the partial .log.
    EXPECT_FALSE(FileIsThere("demo.zrc"));
}

INSTANTIATE_TEST_SUITE_P(Table, StrayBrace, ::testing::ValuesIn(StrayBraceCases()),
                         [](const ::testing::TestParamInfo<StrayBraceCase> &info) {
                             return std::string(info.param.name);
                         });

// The default empty listed keeps two-value entries listing their source as written.
struct HeaderLine {
    HeaderLine(std::string s, std::string c, std::string l = "")
        : source(std::move(s)), code(std::move(c)), listed(std::move(l)) {}
    std::string source;
    std::string code;
    // For example, "function g(a, b){ // note" is listed as "function g(a, b){ ", with the comment
    // dropped.
    std::string listed; // the source as the listing shows it, when it differs
};

struct FunctionHeaderCase {
    const char *name;
    std::vector<HeaderLine> lines;
};

void PrintTo(const FunctionHeaderCase &c, std::ostream *os) {
    *os << c.name;
}

// names is given already reversed, each name with a trailing blank. For example, Header(2, "g", "b
// a ") gives "_endfunction2 _goto g _label (b a 1 declare)", and an empty names gives "(1
// declare)".
std::string Header(int id, const std::string &name, const std::string &names) {
    return "_endfunction" + std::to_string(id) + " _goto " + name + " _label (" + names +
           "1 declare)";
}

// The code of the "}" that closes function id.
std::string End(int id) {
    return "_return _endfunction" + std::to_string(id) + " _label";
}

// A function header with an empty parameter list opens the function's block
// with a "{" after it, as one with parameters does, whatever stands between
// the brackets and the brace; without the brace the next "{" opens it.
std::vector<FunctionHeaderCase> FunctionHeaderCases() {
    // Function ids count up within a script, as BesideParameterLists shows with 1 to 3. An if
    // inside the body keeps its own id 1.
    return {
        {"EmptyList",
         {{"function f() {", Header(1, "f", "")}, {"return 1", "1 _return"}, {"}", End(1)}}},
        {"BlankInList", {{"function f( ) {", Header(1, "f", "")}, {"}", End(1)}}},
        {"BlankBeforeList", {{"function f () {", Header(1, "f", "")}, {"}", End(1)}}},
        {"BraceAgainstList", {{"function f(){", Header(1, "f", "")}, {"}", End(1)}}},
        {"BraceAgainstParameters",
         {{"function f(a){", Header(1, "f", "a ")},
          {"}", End(1)},
          {"function g(a, b){ // note", Header(2, "g", "b a "), "function g(a, b){ "},
          {"}", End(2)}}},
        {"CommentAfterBrace",
         {{"function f() { // note", Header(1, "f", ""), "function f() { "}, {"}", End(1)}}},
        {"SemicolonCommentAfterBrace",
         {{"function f() { ; note", Header(1, "f", ""), "function f() { "}, {"}", End(1)}}},
        {"BraceOnNextLine", {{"function f()", Header(1, "f", "")}, {"{", ""}, {"}", End(1)}}},
        {"BareMode",
         {{"scriptoptions noatvar", ""},
          {"function f() {", Header(1, "f", "")},
          {"x = y", "((y atref) x set)"},
          {"}", End(1)},
          {"function g(a) {", Header(2, "g", "a ")},
          {"}", End(2)}}},
        {"BesideParameterLists",
         {{"function f(a) {", Header(1, "f", "a ")},
          {"}", End(1)},
          {"function g() {", Header(2, "g", "")},
          {"}", End(2)},
          {"function h(a, b) {", Header(3, "h", "b a ")},
          {"}", End(3)}}},
        {"BlockInsideBody",
         {{"function f() {", Header(1, "f", "")},
          {"if x {", "x _else1 _ifnot"},
          {"}", "_else1 _label _endif1 _label"},
          {"}", End(1)}}},
    };
}

class FunctionHeader : public ::testing::TestWithParam<FunctionHeaderCase> {};

TEST_P(FunctionHeader, Run) {
    std::string source, expected = "; demo.zrc\r\n";
    const std::vector<HeaderLine> &lines = GetParam().lines;
    // The source and the expected listing are built together, so each line's number matches its
    // place; listed replaces the source when it is set.
    for (size_t i = 0; i < lines.size(); i++) {
        source += lines[i].source + "\r\n";
        expected += ListingLine(Quoted("demo.zrs"), (int)i + 1, lines[i].code,
                                lines[i].listed.empty() ? lines[i].source : lines[i].listed);
    }
    ResetWorkFolder();
    WriteFile("demo.zrs", source);
    RunResult r = RunCompiler({"demo"});
    // A failed compile stops this case before its files are read.
    ASSERT_EQ(r.exitCode, 0) << Visible(r.out);
    std::string log;
    ASSERT_TRUE(ReadFile("demo.log", &log));
    EXPECT_EQ(Visible(log), Visible(expected));
    EXPECT_EQ(CheckCompiledScript("demo.zrc", log), "");
    EXPECT_EQ(CheckJumps("demo.zrc", log), "");
}

INSTANTIATE_TEST_SUITE_P(Table, FunctionHeader, ::testing::ValuesIn(FunctionHeaderCases()),
                         [](const ::testing::TestParamInfo<FunctionHeaderCase> &info) {
                             return std::string(info.param.name);
                         });

// Per-file state starts again with the second file; the function and block
// stacks, the atvar flag and the function ids carry over.
TEST(StatementBlocks, TwoFiles) {
    // Function f opens in a.zrs and is closed by the "}" in b.zrs. The noatvar switch from a.zrs
    // makes "y = z" read z through atref. Function g takes id 2 because function ids carry over.
    ResetWorkFolder();
    WriteFile("a.zrs", "declare a b\r\nfunction f(x) {\r\nscriptoptions noatvar\r\n");
    WriteFile("b.zrs", "declare c\r\n}\r\ny = z\r\nfunction g {\r\n}\r\n");
    RunResult r = RunCompiler({"a", "b"});
    EXPECT_EQ(r.exitCode, 0) << r.out;
    std::string log;
    // a.log lists only a.zrs's three lines; the function's end appears in b.log.
    ASSERT_TRUE(ReadFile("a.log", &log));
    const std::string a = Quoted("a.zrs"), b = Quoted("b.zrs");
    EXPECT_EQ(
        Visible(log),
        Visible("; a.zrc\r\n" + ListingLine(a, 1, "(b a 1 declare)", "declare a b") +
                ListingLine(a, 2, "_endfunction1 _goto f _label (x 1 declare)", "function f(x) {") +
                ListingLine(a, 3, "", "scriptoptions noatvar")));
    ASSERT_TRUE(ReadFile("b.log", &log));
    EXPECT_EQ(
        Visible(log),
        Visible("; b.zrc\r\n" + ListingLine(b, 1, "(c 1 declare)", "declare c") +
                ListingLine(b, 2, "_return _endfunction1 _label", "}") +
                ListingLine(b, 3, "((z atref) y set)", "y = z") +
                ListingLine(b, 4, "_endfunction2 _goto g _label (1 declare)", "function g {") +
                ListingLine(b, 5, "_return _endfunction2 _label", "}")));
    // log still holds b.log here, so a.log is read again before a.zrc is checked.
    EXPECT_EQ(CheckCompiledScript("b.zrc", log), "");
    ASSERT_TRUE(ReadFile("a.log", &log));
    EXPECT_EQ(CheckCompiledScript("a.zrc", log), "");
}

// 1,000 open blocks fit.
TEST(StatementBlocks, ThousandBlocksFit) {
    // 1000 blocks opened and then closed, one fewer than the 1001 that BlocksTooDeep refuses.
    ResetWorkFolder();
    std::string source;
    for (int i = 0; i < 1000; i++)
        source += "{\r\n";
    for (int i = 0; i < 1000; i++)
        source += "}\r\n";
    WriteFile("demo.zrs", source);
    RunResult r = RunCompiler({"demo"});
    EXPECT_EQ(r.exitCode, 0) << Visible(r.out.substr(0, 300));
    std::string log;
    ASSERT_TRUE(ReadFile("demo.log", &log));
    EXPECT_EQ(CheckCompiledScript("demo.zrc", log), "");
}

} // namespace
