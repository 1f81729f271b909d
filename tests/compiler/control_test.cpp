// The control-flow statements as statement sequences with their exact code,
// each whole file also checked as a program (brackets, labels, encoding),
// and their fatal reports.
#include <string>
#include <vector>

#include "compiler/control.h"
#include "tests/compiler/sequence_fixture.h"

namespace {

std::vector<SequenceRow> ControlRows() {
    return {
        {"IfEndif", {{{"if x", "x _else1 _ifnot"}, {"endif", "_else1 _label _endif1 _label"}}}},
        {"IfElseEndif",
         {{{"if x", "x _else1 _ifnot"},
           {"else", "_endif1 _goto _else1 _label"},
           {"endif", "_endif1 _label"}}}},
        {"ElseIfChain",
         {{{"if a", "a _else1 _ifnot"},
           {"else if b", "_endif1 _goto _else1 _label b _else2 _ifnot"},
           {"else", "_endif1 _goto _else2 _label"},
           {"endif", "_endif1 _label"}}}},
        {"ElseIfWord",
         {{{"if a", "a _else1 _ifnot"},
           {"elseif b", "_endif1 _goto _else1 _label b _else2 _ifnot"},
           {"endif", "_else2 _label _endif1 _label"}}}},
        // Each link of a long chain jumps to the head's end.
        {"LongElseIfChain",
         {{{"if a", "a _else1 _ifnot"},
           {"elseif b", "_endif1 _goto _else1 _label b _else2 _ifnot"},
           {"if n", "n _else3 _ifnot"},
           {"else", "_endif3 _goto _else3 _label"},
           {"endif", "_endif3 _label"},
           {"ELSE IF c", "_endif1 _goto _else2 _label c _else4 _ifnot"},
           {"end if", "_else4 _label _endif1 _label"}}}},
        {"BracedIfElse",
         {{{"if x {", "x _else1 _ifnot"},
           {"} else {", "_endif1 _goto _else1 _label"},
           {"}", "_endif1 _label"}}}},
        {"ElseOnTheNextLine",
         {{{"if x {", "x _else1 _ifnot"},
           {"}", ""},
           {"else {", "_endif1 _goto _else1 _label"},
           {"}", "_endif1 _label"}}}},
        {"BracedElseIf",
         {{{"if a {", "a _else1 _ifnot"},
           {"} else if b {", "_endif1 _goto _else1 _label b _else2 _ifnot"},
           {"}", "_else2 _label _endif1 _label"}}}},
        // ELSEIF and ELSE after a "}" on the same line, in any case.
        {"BracedElseIfWord",
         {{{"if a {", "a _else1 _ifnot"},
           {"} elseif b {", "_endif1 _goto _else1 _label b _else2 _ifnot"},
           {"} ELSE {", "_endif1 _goto _else2 _label"},
           {"}", "_endif1 _label"},
           {"{", ""},
           {"}", ""}}}},
        // A "{" ending a block-opening statement opens the block with or
        // without a blank before it, a comment after it or not; a "{"
        // inside an expression stays an attribute.
        {"GluedBraces",
         {{{"if(a){", "a _else1 _ifnot"},
           {"x = a{k}", "((k a arrayaref) x set)"},
           {"}else if(b){ // note", "_endif1 _goto _else1 _label b _else2 _ifnot"},
           {"text a{k}{j}", "((j k a arrayaref) text)"},
           {"} ELSE{ ; note", "_endif1 _goto _else2 _label"},
           {"}", "_endif1 _label"},
           {"while x{", "_while1 _label x _endwhile1 _ifnot"},
           {"if a{k}{", "(k a arrayaref) _else3 _ifnot"},
           {"}", ""},
           {"elseif(b){", "_endif3 _goto _else3 _label b _else4 _ifnot"},
           {"}", "_else4 _label _endif3 _label"},
           {"}", "_while1 _goto _endwhile1 _label"},
           {"if \"{\"", "\"{\" _else5 _ifnot"},
           {"endif", "_else5 _label _endif5 _label"}}}},
        {"GluedBracesBare",
         {{{"if(a){", "(a atref) _else1 _ifnot"},
           {"x = a{k}", "(((k atref) (a atref) arrayaref) x set)"},
           {"}else{", "_endif1 _goto _else1 _label"},
           {"while(w){", "_while1 _label (w atref) _endwhile1 _ifnot"},
           {"}", "_while1 _goto _endwhile1 _label"},
           {"}", "_endif1 _label"}}},
         true},
        {"IfJump", {{{"if c lbl", "c lbl _if"}}}, false, false},
        {"WhileContinueBreak",
         {{{"while w", "_while1 _label w _endwhile1 _ifnot"},
           {"if c continue", "c _while1 _if"},
           {"if c break", "c _endwhile1 _if"},
           {"endwhile", "_while1 _goto _endwhile1 _label"}}}},
        {"IfGosub",
         {{{"if c gosub lbl a b", "c _endif1 _ifnot {(b a lbl)} _endif1 _label"}}},
         false,
         false},
        {"WhileLoop",
         {{{"while x", "_while1 _label x _endwhile1 _ifnot"},
           {"continue", "_while1 _goto"},
           {"break", "_endwhile1 _goto"},
           {"endwhile", "_while1 _goto _endwhile1 _label"}}}},
        {"NextEndsWhile",
         {{{"while x", "_while1 _label x _endwhile1 _ifnot"},
           {"next", "_while1 _goto _endwhile1 _label"}}}},
        {"EndloopEndsWhile",
         {{{"while x", "_while1 _label x _endwhile1 _ifnot"},
           {"endloop", "_while1 _goto _endwhile1 _label"}}}},
        {"Until", {{{"until x", "_until1 _label x _until1 _ifnot"}}}},
        {"Goto", {{{"goto lbl", "lbl _goto"}}}, false, false},
        {"GotoDefined", {{{"goto lbl", "lbl _goto"}, {"lbl:", "lbl _label"}}}},
        {"FunctionBody",
         {{{"function area(w, h) {", "_endfunction1 _goto area _label (h w 1 declare)"},
           {"return w", "w _return"},
           {"}", "_return _endfunction1 _label"}}}},
        {"BracedWhile",
         {{{"while x {", "_while1 _label x _endwhile1 _ifnot"},
           {"}", "_while1 _goto _endwhile1 _label"}}}},
        {"PlainBlock", {{{"{", ""}, {"}", ""}}}},
        {"IfWithoutCondition", {{{"if", ""}}}},
        // The pending kind waits over other statements for its "{".
        {"BraceOnALaterLine",
         {{{"if x", "x _else1 _ifnot"},
           {"text a", "(a text)"},
           {"{", ""},
           {"}", "_else1 _label _endif1 _label"}}}},
        {"BareJumpTargets",
         {{{"if x lbl", "(x atref) (lbl atref) _if"}, {"goto lbl", "lbl _goto"}}},
         true,
         false},
        {"TwoFiles",
         {{{"until x", "_until1 _label x _until1 _ifnot"},
           {"if y", "y _else1 _ifnot"},
           {"endif", "_else1 _label _endif1 _label"}},
          {{"until x", "_until2 _label x _until2 _ifnot"},
           {"if y", "y _else1 _ifnot"},
           {"endif", "_else1 _label _endif1 _label"}}}},
        // The block stack carries over to the next file.
        {"BlockAcrossFiles", {{{"{", ""}}, {{"}", ""}}}},
        // WHILE and the IF stack are separate: nesting either way.
        {"NestedIfWhile",
         {{{"while a", "_while1 _label a _endwhile1 _ifnot"},
           {"if b", "b _else1 _ifnot"},
           {"while c", "_while2 _label c _endwhile2 _ifnot"},
           {"break", "_endwhile2 _goto"},
           {"endwhile", "_while2 _goto _endwhile2 _label"},
           {"continue", "_while1 _goto"},
           {"endif", "_else1 _label _endif1 _label"},
           {"endwhile", "_while1 _goto _endwhile1 _label"}}}},
        // "else" only as a whole word after a "}".
        {"ElseWordAfterBrace",
         {{{"if x {", "x _else1 _ifnot"},
           {"}", "_else1 _label _endif1 _label"},
           {"elsewhere = 1", "(1 elsewhere set)"}}}},
        {"ElseAfterTwoBraces",
         {{{"if a {", "a _else1 _ifnot"},
           {"if b {", "b _else2 _ifnot"},
           {"}}", "_else2 _label _endif2 _label"},
           {"else {", "_endif1 _goto _else1 _label"},
           {"}", "_endif1 _label"}}}},
        // IF with RETURN: the block IF, RETURN, ENDIF on one line, the values
        // after the word as RETURN takes them.
        {"IfReturn",
         {{{"function f(a) {", "_endfunction1 _goto f _label (a 1 declare)"},
           {"if a return", "a _else1 _ifnot _return _else1 _label _endif1 _label"},
           {"if a Return 5", "a _else2 _ifnot 5 _return _else2 _label _endif2 _label"},
           {"if (a > 1) return a+1 a",
            "(1 a greaterthan) _else3 _ifnot a (1 a add) _return _else3 _label _endif3 _label"},
           {"}", "_return _endfunction1 _label"},
           {"if x return", "x _else4 _ifnot _return _else4 _label _endif4 _label"},
           {"if y", "y _else5 _ifnot"},
           {"endif", "_else5 _label _endif5 _label"}}}},
        {"BareIfReturn",
         {{{"if x return y",
            "(x atref) _else1 _ifnot (y atref) _return _else1 _label _endif1 _label"},
           {"if x return", "(x atref) _else2 _ifnot _return _else2 _label _endif2 _label"}}},
         true},
        // Closed on its own line: neither an enclosing IF nor an ELSE IF chain
        // is closed or joined.
        {"IfReturnNested",
         {{{"if a", "a _else1 _ifnot"},
           {"if b return", "b _else2 _ifnot _return _else2 _label _endif2 _label"},
           {"else if c return 1",
            "_endif1 _goto _else1 _label c _else3 _ifnot 1 _return _else3 _label _endif3 _label"},
           {"endif", "_endif1 _label"}}}},
        // Nothing waits for a "{" after it: a block on the next line is plain.
        {"IfReturnThenBlock",
         {{{"if c return", "c _else1 _ifnot _return _else1 _label _endif1 _label"},
           {"{", ""},
           {"}", ""}}}},
        {"UpperCaseWords",
         {{{"IF x", "x _else1 _ifnot"},
           {"ELSE", "_endif1 _goto _else1 _label"},
           {"ENDIF", "_endif1 _label"},
           {"WHILE y", "_while1 _label y _endwhile1 _ifnot"},
           {"CONTINUE", "_while1 _goto"},
           {"ENDWHILE", "_while1 _goto _endwhile1 _label"}}}},
    };
}

TEST_F(SequenceTest, ControlFlowGolden) {
    for (const SequenceRow &row : ControlRows())
        ExpectSequence(row);
}

// The checks of the fixture catch what they are meant to.
TEST(SequenceChecks, FindFaults) {
    EXPECT_TRUE(IsBracketBalanced("x _else1 _ifnot {(b a lbl)} \"(\""));
    EXPECT_FALSE(IsBracketBalanced("((a b)"));
    EXPECT_FALSE(IsBracketBalanced("{(a b})"));
    EXPECT_EQ(CheckJumpLabels("x _else1 _ifnot _else1 _label"), "");
    EXPECT_EQ(CheckJumpLabels("(lbl atref) _if 5 _goto"), "");
    EXPECT_NE(CheckJumpLabels("x _else1 _ifnot"), "");
    EXPECT_NE(CheckJumpLabels("_else1 _label _else1 _label"), "");
    EXPECT_NE(CheckJumpLabels("1_endloop1 _ifnot _endloop1 _label"), "");
    EXPECT_NE(CheckJumpLabels("(_when1 gosub btn whennew) _endwhen1 _goto _when1 _label"), "");
    EXPECT_NE(CheckJumpLabels("( _label"), "");
}

struct ControlFatal {
    std::vector<std::string> statements; // the last one fails
    const char *message;
};

// The fatal reports whose inputs need no other statement compilers; the end
// to end table pins the console text of each.
TEST_F(SequenceTest, ControlFatals) {
    std::vector<std::string> ifs(999, "if x"), whiles(999, "while x");
    std::vector<std::string> ifsThenReturn(998, "if x");
    ifsThenReturn.push_back("if c return");
    const ControlFatal rows[] = {
        {ifs, "ifs nested too deep"},
        {whiles, "whiles nested too deep"},
        {{"goto a b"}, "only one parameter valid for goto"},
        {{"goto"}, "only one parameter valid for goto"},
        {{"else"}, "else without if"},
        {{"endif"}, "endif without if"},
        {{"if x", "else x"}, "else is not valid with any parameters"},
        {{"while"}, "Only a single expression is valid for while"},
        {{"while a b"}, "Only a single expression is valid for while"},
        {{"until"}, "Only a single expression is valid for until"},
        {{"until a b"}, "Only a single expression is valid for until"},
        {{"continue"}, "continue without loop"},
        {{"if c continue"}, "continue without loop"},
        {{"break"}, "break without loop"},
        {{"if c break"}, "break without loop"},
        {{"while x", "continue a b"}, "too many parameters for continue"},
        {{"while x", "break a b"}, "too many parameters for break"},
        {{"if a b c"}, "too many parameters for if"},
        {{"if c gosub"}, "gosub without label"},
        {{"if c lbl", "{", "}"}, "endif without if"},
        {{"endwhile"}, "endwhile without while"},
        {{"declare a {", "}"}, "endfunction without function"},
        {{"if a", "else", "else"}, "else after else"},
        {{"if a", "else", "else if b"}, "else after else"},
        {{"if a", "elseif b", "else", "elseif c"}, "else after else"},
        {{"with x 1", "if c return"}, "with statement crosses a return"},
        {{"with x 1 {", "if c return x"}, "with statement crosses a return"},
        {{"with x 1 if c return 5"}, "with statement crosses a return"},
        {{"if c returns 5"}, "too many parameters for if"},
        {{"if c \"return\" 5"}, "too many parameters for if"},
        {ifsThenReturn, "ifs nested too deep"},
        // The "}" of an ELSE block ends the IF.
        {{"if a {", "} else {", "} else {"}, "else without if"},
    };
    for (const ControlFatal &row : rows) {
        NewRun(false);
        zrfatalerror error = FatalAfter(row.statements);
        EXPECT_EQ(error.message, row.message) << row.statements.back();
        EXPECT_FALSE(error.hasDetail) << row.statements.back();
    }
}

// IF with RETURN gives the code of IF, RETURN and ENDIF on three lines and
// leaves the same state behind: IF ids, depth, no pending block.
TEST_F(SequenceTest, ConditionalReturnIsTheBlockForm) {
    struct Row {
        const char *condition;
        const char *values; // "" for none
        bool bare;
    } rows[] = {
        {"x", "", false},        {"x", "5", false}, {"(a > 1)", "a+1 a", false},
        {"f(x)", "g(y)", false}, {"x", "y", true},  {"x", "", true},
    };
    for (const Row &row : rows) {
        std::string values = row.values;
        std::string tail = values.empty() ? "" : " " + values;
        NewRun(row.bare);
        std::vector<std::string> blockCodes =
            CompileFile({"if a", "if " + std::string(row.condition), "return" + tail, "endif"});
        uint32_t blockId = g_State.ifId;
        int32_t blockDepth = g_State.ifDepth;
        uint32_t blockPending = g_State.pendingBlockKind;
        std::string block;
        for (size_t i = 1; i < blockCodes.size(); i++)
            block += (block.empty() ? "" : " ") + blockCodes[i];

        NewRun(row.bare);
        std::vector<std::string> oneLine =
            CompileFile({"if a", "if " + std::string(row.condition) + " return" + tail});
        EXPECT_EQ(oneLine[1], block) << row.condition << " / " << values;
        EXPECT_EQ(g_State.ifId, blockId) << row.condition;
        EXPECT_EQ(g_State.ifDepth, blockDepth) << row.condition;
        EXPECT_EQ(g_State.pendingBlockKind, blockPending) << row.condition;
        EXPECT_EQ(g_State.ifDepth, 1) << row.condition;
    }
}

// 998 nested IFs and WHILEs fit, and close again.
TEST_F(SequenceTest, NestingUpToTheBound) {
    for (int i = 1; i <= 998; i++) {
        ASSERT_EQ(CompileOne("if x", ""), "x _else" + std::to_string(i) + " _ifnot");
        ASSERT_EQ(CompileOne("while x", ""), "_while" + std::to_string(i) + " _label x _endwhile" +
                                                 std::to_string(i) + " _ifnot");
    }
    EXPECT_EQ(g_State.ifDepth, 998);
    EXPECT_EQ(g_State.loopDepth, 998);
    for (int i = 998; i >= 1; i--) {
        std::string n = std::to_string(i);
        ASSERT_EQ(CompileOne("endwhile", ""), "_while" + n + " _goto _endwhile" + n + " _label");
        ASSERT_EQ(CompileOne("endif", ""), "_else" + n + " _label _endif" + n + " _label");
    }
    EXPECT_EQ(g_State.ifDepth, 0);
    EXPECT_EQ(g_State.loopDepth, 0);
}

// A loop record of BEGINLOOP kind on top: CONTINUE and BREAK target its
// labels and mark them used, only when they choose the target themselves.
TEST_F(SequenceTest, LoopJumpsOnABeginloopRecord) {
    g_State.loopDepth = 1;
    g_State.loopId = 4;
    g_State.loopStack[1] = zrlooprecord();
    g_State.loopStack[1].id = 4;
    EXPECT_EQ(CompileOne("continue x", ""), "x _goto");
    EXPECT_EQ(CompileOne("break x", ""), "x _goto");
    EXPECT_EQ(g_State.loopStack[1].continueUsed, 0);
    EXPECT_EQ(g_State.loopStack[1].endUsed, 0);
    EXPECT_EQ(CompileOne("if c continue", ""), "c _continueloop4 _if");
    EXPECT_EQ(g_State.loopStack[1].continueUsed, 1);
    EXPECT_EQ(g_State.loopStack[1].endUsed, 0);
    EXPECT_EQ(CompileOne("break", ""), "_endloop4 _goto");
    EXPECT_EQ(g_State.loopStack[1].endUsed, 1);
    g_State.loopStack[1].continueUsed = 0;
    EXPECT_EQ(CompileOne("continue", ""), "_continueloop4 _goto");
    EXPECT_EQ(g_State.loopStack[1].continueUsed, 1);
    // ENDWHILE refuses it after writing the jump.
    zrfatalerror error = Fatal([&] { CompileOne("endwhile", ""); });
    EXPECT_EQ(error.message, "endwhile without while");
    // A WHILE draws the next id from the same counter.
    g_State.loopDepth = 0;
    EXPECT_EQ(CompileOne("while y", ""), "_while5 _label y _endwhile5 _ifnot");
}

// The WITH depth at the opening must be the depth at the end.
TEST_F(SequenceTest, WithCrossings) {
    struct Row {
        std::vector<std::string> opening;
        const char *closing;
        const char *message;
    } rows[] = {
        {{"if y"}, "endif", "with statement crosses a if statement"},
        {{"if a", "elseif y"}, "endif", "with statement crosses a if statement"},
        {{"while y"}, "endwhile", "with statement crosses a while loop"},
        {{"while y {"}, "}", "with statement crosses a while loop"},
        {{"function area(w, h) {"}, "}", "with statement crosses a function statement"},
    };
    for (const Row &row : rows) {
        NewRun(false);
        g_State.withDepth = 1;
        CompileFile(row.opening);
        g_State.withDepth = 0;
        zrfatalerror error = Fatal([&] { CompileOne(row.closing, ""); });
        EXPECT_EQ(error.message, row.message) << row.opening.back();
    }
    // Opened and closed at the same depth: no report.
    NewRun(false);
    g_State.withDepth = 2;
    EXPECT_EQ(CompileFile({"if a", "else", "endif", "while b", "endwhile"}).back(),
              "_while1 _goto _endwhile1 _label");
}

// The file-end test names the first open construct, IF stack first.
TEST_F(SequenceTest, FileEnd) {
    CheckFileEnd(); // nothing open
    CompileFile({"{", "function f {", "if a", "endif"});
    CheckFileEnd(); // blocks and functions carry over
    struct Row {
        std::vector<std::string> statements;
        const char *message;
    } rows[] = {
        {{"if x"}, "if without endif"},
        {{"while x", "if y", "endif"}, "while without endwhile"},
        {{"while x", "if y"}, "if without endif"},
        {{"if x {"}, "if without endif"},
    };
    for (const Row &row : rows) {
        NewRun(false);
        CompileFile(row.statements);
        EXPECT_EQ(Fatal([] { CheckFileEnd(); }).message, row.message) << row.statements[0];
    }
    // BEGINLOOP and WHEN records as their compilers leave them.
    NewRun(false);
    g_State.loopDepth = 1;
    g_State.loopStack[1] = zrlooprecord();
    g_State.loopStack[1].id = 1;
    EXPECT_EQ(Fatal([] { CheckFileEnd(); }).message, "beginloop without endloop");
    NewRun(false);
    g_State.whenDepth = 1;
    g_State.whenStack[1] = zrnestrecord{1, 0};
    EXPECT_EQ(Fatal([] { CheckFileEnd(); }).message, "when without endwhen");
    // The next file starts with empty stacks.
    NewRun(false);
    CompileFile({"if x", "while y"});
    NewFile();
    CheckFileEnd();
}

} // namespace

namespace {

// The "}" of IF, ELSE and WHILE blocks ends their construct; an IF block
// followed by ELSE leaves it open for the ELSE.
TEST_F(SequenceTest, BlockClosers) {
    struct Row {
        uint32_t kind;
        uint8_t elseFollows;
        const char *message; // null: closes quietly
    } rows[] = {
        {1, 0, "endif without if"},       {1, 1, nullptr},
        {2, 0, "endif without if"},       {2, 1, "endif without if"},
        {6, 0, "endwhile without while"},
    };
    for (const Row &row : rows) {
        NewRun(false);
        g_State.pendingBlockKind = row.kind;
        OpenBlock();
        UseOutput(256);
        if (row.message) {
            EXPECT_EQ(Fatal([&] { CloseBlock(&cursor_, row.elseFollows); }).message, row.message)
                << row.kind;
        } else {
            CloseBlock(&cursor_, row.elseFollows);
            EXPECT_EQ(Written(), "") << row.kind;
        }
        EXPECT_EQ(g_State.blockDepth, 0) << row.kind;
        EXPECT_EQ(g_State.pendingBlockKind, 0u) << row.kind;
    }
}

} // namespace

namespace {

// The encoding check of the fixture sees a label with no name before it.
TEST_F(SequenceTest, EncodeCheckFindsFaults) {
    EXPECT_EQ(CheckEncodes("x _else1 _ifnot _else1 _label _endif1 _label"), "");
    EXPECT_NE(CheckEncodes("(1 a text) _label"), "");
    EXPECT_NE(CheckEncodes("_label"), "");
}

} // namespace
