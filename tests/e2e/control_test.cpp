// End-to-end: the control-flow statements through the real program: a
// script's exact .log and its compiled script, and the console text and exit
// code of every fatal report.
#include <gtest/gtest.h>

#include <cstring>
#include <sstream>
#include <string>
#include <vector>

#include "harness.h"

namespace {

// Every control-flow form in one script, byte for byte, and its compiled
// script against the listing.
TEST(ControlRun, ScriptLog) {
    // Each row pairs the expected compiled code with its source line. IF ids number each IF, so an
    // ELSE IF takes a new _else id but shares the chain's _endif id. Loops and UNTIL have ids of
    // their own. A "}" that closes an IF followed by ELSE emits nothing; the ELSE line carries the
    // jump and the label.
    const std::vector<ScriptLine> lines = {
        {"_endfunction1 _goto area _label (h w 1 declare)", "function area(w, h) {"},
        {"w _return", "return w"},
        {"_return _endfunction1 _label", "}"},
        {"x _else1 _ifnot", "if x"},
        {"(1 a text)", "text a 1"},
        {"_endif1 _goto _else1 _label y _else2 _ifnot", "else if y"},
        {"(2 a text)", "text a 2"},
        {"_endif1 _goto _else2 _label", "else"},
        {"(3 a text)", "text a 3"},
        {"_endif1 _label", "endif"},
        {"_while1 _label w _endwhile1 _ifnot", "while w {"},
        {"c _while1 _if", "if c continue"},
        {"c _endwhile1 _if", "if c break"},
        {"d _else3 _ifnot", "if d {"},
        {"_endwhile1 _goto", "break"},
        {"", "}"},
        {"_endif3 _goto _else3 _label", "else {"},
        {"_while1 _goto", "continue"},
        {"_endif3 _label", "}"},
        {"_while1 _goto _endwhile1 _label", "}"},
        {"_until1 _label ready _until1 _ifnot", "until ready"},
        {"c _endif4 _ifnot {(2 1 area)} _endif4 _label", "if c gosub area 1 2"},
        {"done _goto", "goto done"},
        {"done _label (4 a text)", "done: text a 4"},
    };
    // Leaves demo.log and demo.zrc in the work folder, which later reads in these tests rely on.
    ExpectScriptCompiles(lines);
}

// IF with RETURN returns when the condition holds, with the values a plain
// RETURN takes; it opens and closes its own IF, apart from any ELSE IF chain.
TEST(ControlRun, ConditionalReturn) {
    // Each one-line IF with RETURN takes fresh _else and _endif ids and labels both right after
    // the _return. Inside the ELSE IF chain it uses _else6 and _endif6, while the chain keeps
    // _endif5. The values go in reverse, so "RETURN a+1 a" becomes "a (1 a add)".
    const std::vector<ScriptLine> lines = {
        {"_endfunction1 _goto f _label (a 1 declare)", "function f(a) {"},
        {"a _else1 _ifnot _return _else1 _label _endif1 _label", "if a return"},
        {"a _else2 _ifnot 5 _return _else2 _label _endif2 _label", "if a return 5"},
        {"(1 a greaterthan) _else3 _ifnot a (1 a add) _return _else3 _label _endif3 _label",
         "if (a > 1) RETURN a+1 a"},
        {"_return _endfunction1 _label", "}"},
        {"x _else4 _ifnot _return _else4 _label _endif4 _label", "if x return"},
        {"x _else5 _ifnot", "if x"},
        {"_endif5 _goto _else5 _label y _else6 _ifnot 2 _return _else6 _label _endif6 _label",
         "else if y return 2"},
        {"_endif5 _label", "endif"},
        {"", "scriptoptions noatvar"},
        {"(x atref) _else7 _ifnot (y atref) _return _else7 _label _endif7 _label", "if x return y"},
    };
    ExpectScriptCompiles(lines);
    std::string log;
    ASSERT_TRUE(ReadFile("demo.log", &log));
    // CheckJumps is expected to report nothing for the jumps in demo.zrc.
    EXPECT_EQ(CheckJumps("demo.zrc", log), "");
}

// The action of a one-line IF, ELSE IF or ELSEIF written straight before
// "(" is that statement word with the bracketed argument, as with a blank:
// each script compiles to what it gives with the blank.
TEST(ControlRun, OneLineIfActionBeforeBracket) {
    // The same rules hold when the action word is glued to "(": return(5) gives 5 _return, an
    // empty RETURN() gives a bare _return, and gosub(g) gives the call {(g)}.
    const std::vector<ScriptLine> lines = {
        {"_endfunction1 _goto f _label (a 1 declare)", "function f(a) {"},
        {"a _else1 _ifnot 5 _return _else1 _label _endif1 _label", "if a return(5)"},
        {"a _else2 _ifnot _return _else2 _label _endif2 _label", "if a RETURN()"},
        {"a _else3 _ifnot (1 a add) _return _else3 _label _endif3 _label", "if(a) return(a+1)"},
        {"a _else4 _ifnot", "if a"},
        {"_endif4 _goto _else4 _label b _else5 _ifnot 2 _return _else5 _label _endif5 _label",
         "else if b return(2)"},
        {"_endif4 _label", "endif"},
        {"_return _endfunction1 _label", "}"},
        {"_while1 _label x _endwhile1 _ifnot", "while x"},
        {"c _endwhile1 _if", "if c break()"},
        {"c _while1 _if", "if c continue()"},
        {"_while1 _goto _endwhile1 _label", "endwhile"},
        {"c _endif6 _ifnot {(1 g)} _endif6 _label", "if c gosub(g) 1"},
        {"a _else7 _ifnot", "if a"},
        {"_endif7 _goto _else7 _label c _endif8 _ifnot {(g)} _endif8 _label", "elseif c gosub(g)"},
        {"_endif7 _label", "endif"},
    };
    ExpectScriptCompiles(lines);
    // This builds the blanked form. at + strlen(word) - 1 is the index of the "(", so "if a
    // return(5)" becomes "if a return (5)". Only the first use of each word on a line is changed.
    std::vector<ScriptLine> spaced = lines;
    for (ScriptLine &line : spaced)
        for (const char *word : {"return(", "RETURN(", "break(", "continue(", "gosub("}) {
            size_t at = line.source.find(word);
            if (at != std::string::npos)
                line.source.insert(at + strlen(word) - 1, " ");
        }
    // The blanked script must compile to exactly the same expected code.
    ExpectScriptCompiles(spaced);
    std::string log;
    ASSERT_TRUE(ReadFile("demo.log", &log));
    EXPECT_EQ(CheckJumps("demo.zrc", log), "");
    // A command or a user function there stays a call, the jump target.
    ExpectScriptCompiles({{"c (1 g) _if", "if c g(1)"}, {"c (1 text) _if", "if c text(1)"}});
}

// A "{" that ends a statement opening a block opens that block whether or
// not a blank stands before it, and a statement keyword may be followed
// straight by it: each script compiles to what it gives with the blank. A
// "{" inside an expression is still an attribute.
std::vector<ScriptLine> Unglued(const std::vector<ScriptLine> &lines) {
    // Inserts a blank before a trailing "{" that lacks one, so "function f(a){" becomes "function
    // f(a) {". A lone "{" or "}" is left alone because size must exceed 1, and "x = a{k}" is left
    // alone because it does not end in "{".
    std::vector<ScriptLine> spaced = lines;
    for (ScriptLine &line : spaced) {
        std::string &text = line.source;
        if (text.size() > 1 && text.back() == '{' && text[text.size() - 2] != ' ')
            text.insert(text.size() - 1, " ");
    }
    return spaced;
}

TEST(ControlRun, GluedBlockBraces) {
    // In "if a{k}{" only the last brace opens the block; a{k} stays an attribute lookup. Whiles
    // and FOR or BEGINLOOP share one counter here, giving _while1, _while2, _beginloop3 and
    // _beginloop4.
    const std::vector<ScriptLine> lines = {
        {"_endfunction1 _goto f _label (a 1 declare)", "function f(a){"},
        {"a _else1 _ifnot", "if(a){"},
        {"((k a arrayaref) x set)", "x = a{k}"},
        {"_endif1 _goto _else1 _label b _else2 _ifnot", "}else if(b){"},
        {"((j k a arrayaref) text)", "text a{k}{j}"},
        {"_endif1 _goto _else2 _label", "}else{"},
        {"(b text)", "text b"},
        {"_endif1 _label", "}"},
        {"_return _endfunction1 _label", "}"},
        {"_endfunction2 _goto g _label (1 declare)", "function g(){"},
        {"_return _endfunction2 _label", "}"},
        {"x _else3 _ifnot", "IF x{"},
        {"_endif3 _goto _else3 _label", "} else{"},
        {"_endif3 _label", "}"},
        {"(k a arrayaref) _else4 _ifnot", "if a{k}{"},
        {"", "}"},
        {"_endif4 _goto _else4 _label b _else5 _ifnot", "elseif(b){"},
        {"", "}"},
        {"_endif4 _goto _else5 _label", "else{"},
        {"_endif4 _label", "}"},
        {"_while1 _label w _endwhile1 _ifnot", "while(w){"},
        {"_while1 _goto _endwhile1 _label", "}"},
        {"_while2 _label w _endwhile2 _ifnot", "while w{"},
        {"_while2 _goto _endwhile2 _label", "}"},
        {"(1 i local) _beginloop3 _label ((i atref) 3 lessthan) _endloop3 _if", "for i 1 3{"},
        {"(1 i inc) _beginloop3 _goto _endloop3 _label", "}"},
        {"(1 _li4 local) (1 _lci4 local) _beginloop4 _label ((_lci4 atref) 2 lessthan) "
         "_endloop4 _if",
         "beginloop 2{"},
        {"(1 _li4 inc) (_lci4 inc) _beginloop4 _goto _endloop4 _label (_lci4 _li4 free)", "}"},
        {"(_when1 gosub mousedown btn whennew) _endwhen1 _goto _when1 _label",
         "when btn mousedown{"},
        {"(whenreturn) _endwhen1 _label", "}"},
        {"(x withpush) (1 x set)", "with x 1{"},
        {"(withpop)", "}"},
    };
    ExpectScriptCompiles(lines);
    std::string log;
    ASSERT_TRUE(ReadFile("demo.log", &log));
    EXPECT_EQ(CheckJumps("demo.zrc", log), "");
    // The blanked copy must give the same code, so glued and spaced braces are interchangeable.
    ExpectScriptCompiles(Unglued(lines));
}

// After "scriptoptions noatvar" each variable read appears as (name atref), in conditions and
// attribute lookups alike.
TEST(ControlRun, GluedBlockBracesBareMode) {
    const std::vector<ScriptLine> lines = {
        {"", "scriptoptions noatvar"},
        {"_endfunction1 _goto f _label (a 1 declare)", "function f(a){"},
        {"(a atref) _else1 _ifnot", "if(a){"},
        {"(((k atref) (a atref) arrayaref) x set)", "x = a{k}"},
        {"_endif1 _goto _else1 _label", "}else{"},
        {"_while1 _label (w atref) _endwhile1 _ifnot", "while w{"},
        {"_while1 _goto _endwhile1 _label", "}"},
        {"_endif1 _label", "}"},
        {"_return _endfunction1 _label", "}"},
    };
    ExpectScriptCompiles(lines);
    ExpectScriptCompiles(Unglued(lines));
}

// A comment after the glued brace changes nothing; the listing shows the
// statement without it.
TEST(ControlRun, GluedBraceBeforeComment) {
    ResetWorkFolder();
    // Two comment styles follow glued braces, one after a blank and one right after the brace.
    WriteFile("demo.zrs", "if(a){ // note\r\n}else{ ; note\r\n}\r\nwhile x{// note\r\n}\r\n");
    RunResult r = RunCompiler({"demo"});
    ASSERT_EQ(r.exitCode, 0) << Visible(r.out);
    std::string log;
    ASSERT_TRUE(ReadFile("demo.log", &log));
    const std::string demo = Quoted("demo.zrs");
    // The echo keeps the blank that stood before the comment ("if(a){ ") but drops the comment
    // text; "while x{" has no blank because none stood there.
    EXPECT_EQ(Visible(log),
              Visible("; demo.zrc\r\n" + ListingLine(demo, 1, "a _else1 _ifnot", "if(a){ ") +
                      ListingLine(demo, 2, "_endif1 _goto _else1 _label", "}else{ ") +
                      ListingLine(demo, 3, "_endif1 _label", "}") +
                      ListingLine(demo, 4, "_while1 _label x _endwhile1 _ifnot", "while x{") +
                      ListingLine(demo, 5, "_while1 _goto _endwhile1 _label", "}")));
    EXPECT_EQ(CheckCompiledScript("demo.zrc", log), "");
}

// The decoded compiled script without its line records: the header (its
// word count counts them) and each record with the source reference before
// it go; a tail mark the record carried stays as a tail word of its own.
std::string DecodedWithoutLines(const std::string &zrcRelative) {
    // Runs the dump tool on the .zrc and splits its stdout into lines. The first line, the header,
    // is skipped below because its word count includes the line records.
    ProgramRun dump = RunProgram({ZR_ZRCDUMP, WorkFolder() + "/" + zrcRelative});
    EXPECT_EQ(dump.exitCode, 0) << dump.out;
    std::vector<std::string> lines;
    std::istringstream in(dump.out);
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    std::string code;
    for (size_t i = 1; i < lines.size(); i++) {
        bool ref = lines[i].compare(0, 5, "ref #") == 0;
        // A "ref #" line followed by a "line" record is dropped along with that record. A "ref #"
        // line not followed by one is kept.
        if (ref && i + 1 < lines.size() && lines[i + 1].compare(0, 4, "line") == 0) {
            const std::string &record = lines[++i];
            // Every "+tail" in the record adds one "tail" line, so a record with two marks leaves
            // two.
            for (size_t at = record.find("+tail"); at != std::string::npos;
                 at = record.find("+tail", at + 1))
                code += "tail\n";
            continue;
        }
        code += lines[i] + "\n";
    }
    return code;
}

// The one-line form compiles to the same script as IF, RETURN and ENDIF on
// three lines, in a function and outside, in both variable modes.
TEST(ControlRun, ConditionalReturnIsTheBlockForm) {
    // The one-line form: each IF with RETURN labels its _else and _endif right after the _return.
    const std::vector<ScriptLine> oneLine = {
        {"_endfunction1 _goto f _label (a 1 declare)", "function f(a) {"},
        {"a _else1 _ifnot (1 a add) _return _else1 _label _endif1 _label", "if a return a+1"},
        {"_return _endfunction1 _label", "}"},
        {"x _else2 _ifnot _return _else2 _label _endif2 _label", "if x return"},
        {"", "scriptoptions noatvar"},
        {"(x atref) _else3 _ifnot (y atref) _return _else3 _label _endif3 _label", "if x return y"},
    };
    // The block form labels _else and _endif together at ENDIF, so apart from line records it is
    // expected to decode the same.
    const std::vector<ScriptLine> block = {
        {"_endfunction1 _goto f _label (a 1 declare)", "function f(a) {"},
        {"a _else1 _ifnot", "if a"},
        {"(1 a add) _return", "return a+1"},
        {"_else1 _label _endif1 _label", "endif"},
        {"_return _endfunction1 _label", "}"},
        {"x _else2 _ifnot", "if x"},
        {"_return", "return"},
        {"_else2 _label _endif2 _label", "endif"},
        {"", "scriptoptions noatvar"},
        {"(x atref) _else3 _ifnot", "if x"},
        {"(y atref) _return", "return y"},
        {"_else3 _label _endif3 _label", "endif"},
    };
    ExpectScriptCompiles(oneLine);
    // Read before the next compile overwrites demo.zrc.
    std::string fromOneLine = DecodedWithoutLines("demo.zrc");
    ExpectScriptCompiles(block);
    std::string fromBlock = DecodedWithoutLines("demo.zrc");
    // Without this check, two empty or broken decodings would compare equal; the block form must
    // hold a return word.
    EXPECT_NE(fromBlock.find("return\n"), std::string::npos) << fromBlock;
    EXPECT_EQ(fromOneLine, fromBlock);
}

std::string Repeat(const std::string &line, int n) {
    std::string text;
    for (int i = 0; i < n; i++)
        text += line + "\r\n";
    return text;
}

// Each row gives the source text, the line the report must name, and its message. BraceAfterIfJump
// and GluedBraceAfterIfJump show that a one-line jump IF opens no block, so its "}" is an endif
// with no IF. IfReturnTooDeep shows the one-line RETURN form opens an IF of its own, one past the
// depth limit. The FileEnd rows report the file's last line.
std::vector<SourceFatalCase> FatalCases() {
    return {
        {"IfsTooDeep", Repeat("if x", 999), 999, "ifs nested too deep"},
        {"WhilesTooDeep", Repeat("while x", 999), 999, "whiles nested too deep"},
        {"GotoTwo", "goto a b\r\n", 1, "only one parameter valid for goto"},
        {"GotoNone", "goto\r\n", 1, "only one parameter valid for goto"},
        {"ElseAlone", "else\r\n", 1, "else without if"},
        {"EndifAlone", "endif\r\n", 1, "endif without if"},
        {"EndIfAlone", "end if\r\n", 1, "endif without if"},
        {"ElseWithWord", "if x\r\nelse x\r\n", 2, "else is not valid with any parameters"},
        {"WhileNone", "while\r\n", 1, "Only a single expression is valid for while"},
        {"WhileTwo", "while a b\r\n", 1, "Only a single expression is valid for while"},
        {"UntilNone", "until\r\n", 1, "Only a single expression is valid for until"},
        {"ContinueOutside", "continue\r\n", 1, "continue without loop"},
        {"IfContinueOutside", "if c continue\r\n", 1, "continue without loop"},
        {"BreakOutside", "break\r\n", 1, "break without loop"},
        {"IfBreakOutside", "if c break\r\n", 1, "break without loop"},
        {"ContinueTwo", "while x\r\ncontinue a b\r\n", 2, "too many parameters for continue"},
        {"BreakTwo", "while x\r\nbreak a b\r\n", 2, "too many parameters for break"},
        {"IfThree", "if a b c\r\n", 1, "too many parameters for if"},
        {"IfGosubNoLabel", "if c gosub\r\n", 1, "gosub without label"},
        {"EndwhileAlone", "endwhile\r\n", 1, "endwhile without while"},
        {"BraceAfterIfJump", "if c lbl\r\n{\r\n}\r\n", 3, "endif without if"},
        {"DeclareBlock", "declare a {\r\n}\r\n", 2, "endfunction without function"},
        {"DeclareGluedBlock", "declare a{\r\n}\r\n", 2, "endfunction without function"},
        {"GluedBraceAfterIfJump", "if c lbl{\r\n}\r\n", 2, "endif without if"},
        {"ElseAfterElse", "if a\r\nelse\r\nelse\r\n", 3, "else after else"},
        {"ElseIfAfterElse", "if a\r\nelse\r\nelse if b\r\n", 3, "else after else"},
        {"FileEndIf", "if x\r\n", 1, "if without endif"},
        {"FileEndWhile", "while x\r\nif y\r\nendif\r\n", 3, "while without endwhile"},
        {"FileEndBracedIf", "text a\r\nif x {\r\ntext b\r\n", 3, "if without endif"},
        // RETURN's refusal inside a WITH holds for the one-line form too.
        {"IfReturnInWith", "with x 1\r\nif c return\r\n", 2, "with statement crosses a return"},
        {"IfReturnValueInWith", "function f {\r\nwith x 1 {\r\nif c return x\r\n}\r\n}\r\n", 3,
         "with statement crosses a return"},
        {"IfReturnInInlineWith", "with x 1 if c return 5\r\n", 1,
         "with statement crosses a return"},
        {"IfReturnsWord", "if c returns 5\r\n", 1, "too many parameters for if"},
        {"IfReturnQuoted", "if c \"return\" 5\r\n", 1, "too many parameters for if"},
        {"IfReturnTooDeep", Repeat("if x", 998) + "if c return\r\n", 999, "ifs nested too deep"},
        {"RunEndFunction", "function f(a) {\r\nx = 1\r\n", 2, "function without closing brace"},
        {"RunEndFunctionNoBrace", "function f\r\n", 1, "function without closing brace"},
        {"RunEndFunctionEmptyList", "function f() {\r\nx = 1\r\n", 2,
         "function without closing brace"},
        {"RunEndFunctionEmptyListNoBrace", "function f()\r\n", 1, "function without closing brace"},
    };
}

class ControlFatal : public ::testing::TestWithParam<SourceFatalCase> {};

TEST_P(ControlFatal, Run) {
    // Runs one fatal row.
    ExpectSourceFatal(GetParam());
}

// Tests are named from the row's name.
INSTANTIATE_TEST_SUITE_P(Table, ControlFatal, ::testing::ValuesIn(FatalCases()),
                         [](const ::testing::TestParamInfo<SourceFatalCase> &info) {
                             return std::string(info.param.name);
                         });

// An IF left open at a file's end stops the compile there, with the listing
// of what came before; the next file is not read.
TEST(ControlRun, OpenIfAtFileEnd) {
    ResetWorkFolder();
    WriteFile("a.zrs", "text a\r\nif x\r\n");
    WriteFile("b.zrs", "text b\r\n");
    RunResult r = RunCompiler({"a", "b"});
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_EQ(Visible(r.out), Visible("\nReading \"a.zrs\"\nLine 1\r\n\nERROR at Line 2\n"
                                      "if without endif\n"));
    std::string log;
    ASSERT_TRUE(ReadFile("a.log", &log));
    // The failed file still gets its listing, covering both lines.
    EXPECT_EQ(Visible(log),
              Visible(ScriptListing("a", {{"(a text)", "text a"}, {"x _else1 _ifnot", "if x"}})));
    // The compile stopped at a's end, so b was never read.
    EXPECT_FALSE(FileIsThere("b.log"));
}

// A function may span files, but the last file of the run must close it:
// the earlier files are written, the last one stops with its listing.
TEST(ControlRun, FunctionOpenAtRunEnd) {
    ResetWorkFolder();
    // a ends with the function still open; that is allowed because a later file follows.
    WriteFile("a.zrs", "function f {\r\n");
    WriteFile("b.zrs", "text b\r\n");
    RunResult r = RunCompiler({"a", "b"});
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_TRUE(
        EndsWith(Visible(r.out), Visible("\n\nERROR at Line 1\nfunction without closing brace\n")))
        << Visible(r.out);
    std::string log;
    ASSERT_TRUE(ReadFile("a.log", &log));
    // a was compiled in full, and its script agrees with its listing.
    EXPECT_EQ(CheckCompiledScript("a.zrc", log), "");
    ASSERT_TRUE(ReadFile("b.log", &log));
    EXPECT_EQ(Visible(log), Visible(ScriptListing("b", {{"(b text)", "text b"}})));
    // b, the run's last file, gets a listing but no compiled script.
    EXPECT_FALSE(FileIsThere("b.zrc"));
}

// Blocks and functions carry over from file to file; IF and loop ids start
// again, UNTIL ids go on.
TEST(ControlRun, TwoFiles) {
    ResetWorkFolder();
    // a opens a function and then a bare block, and closes neither.
    WriteFile("a.zrs", "until x\r\nif y\r\nendif\r\nfunction f {\r\n{\r\n");
    WriteFile("b.zrs", "until x\r\nwhile y\r\nendwhile\r\n}\r\n}\r\n");
    RunResult r = RunCompiler({"a", "b"});
    ASSERT_EQ(r.exitCode, 0) << Visible(r.out);
    std::string log;
    ASSERT_TRUE(ReadFile("a.log", &log));
    EXPECT_EQ(Visible(log), Visible(ScriptListing(
                                "a", {{"_until1 _label x _until1 _ifnot", "until x"},
                                      {"y _else1 _ifnot", "if y"},
                                      {"_else1 _label _endif1 _label", "endif"},
                                      {"_endfunction1 _goto f _label (1 declare)", "function f {"},
                                      {"", "{"}})));
    ASSERT_TRUE(ReadFile("b.log", &log));
    // In b the UNTIL id goes on to _until2, the while restarts at _while1, and the two braces
    // close a's block (emitting nothing) and a's function (_endfunction1).
    EXPECT_EQ(Visible(log),
              Visible(ScriptListing("b", {{"_until2 _label x _until2 _ifnot", "until x"},
                                          {"_while1 _label y _endwhile1 _ifnot", "while y"},
                                          {"_while1 _goto _endwhile1 _label", "endwhile"},
                                          {"", "}"},
                                          {"_return _endfunction1 _label", "}"}})));
    // The script for b, which closes the function begun in a, is expected to agree with b's
    // listing.
    EXPECT_EQ(CheckCompiledScript("b.zrc", log), "");
}

} // namespace
