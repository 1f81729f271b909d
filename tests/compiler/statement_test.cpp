// The statement compiler: sequences of statements through CompileStatement
// with the run's shared state, the ELSE test, the no-value commands and the
// fatal cases through the fatal capture.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "compiler/commands.h"
#include "compiler/compilestate.h"
#include "compiler/lexer.h"
#include "compiler/statement.h"
#include "compiler/testing.h"
#include "compiler/writer.h"
#include "runtime/zrruntime.h"
#include "sequence_fixture.h"

namespace {

class Statement : public ::testing::Test {
  protected:
    void SetUp() override {
        ZR_ItemsInit(0);
        ResetCompilerRun();
        ResetCompilerState();
    }
    void TearDown() override { ZR_ItemsFree(); }
};

std::string Compile(const std::string &statement, const char *following = "") {
    std::string text = statement;
    char *code = CompileStatement(&text[0], following);
    std::string result = code;
    ZR_MemFree(code);
    return result;
}

struct GoldenRow {
    const char *name;
    std::vector<std::pair<std::string, std::string>> steps; // statement, code
    bool raw; // raw listing lines stand as written (no balance check)
};

std::vector<GoldenRow> GoldenRows() {
    return {
        {"GenericForm",
         {{"text a b", "(b a text)"},
          {"messagebox a b", "{(b a messagebox)}"},
          {"msgbox a b", "{(b a messagebox)}"},
          {"myproc 1 2", "{(2 1 myproc)}"},
          {"exit", "(exit)"},
          {"x", "{(x)}"},
          {"foo", "{(foo)}"},
          {"whenreturn", "(whenreturn)"},
          {"layerwait", "{(layerwait)}"},
          {".x y", "{(y .x)}"},
          {"text \"{\"", "(\"{\" text)"}},
         false},
        {"Assignments",
         {{"x = 5", "(5 x set)"},
          {"set x 5 y 6", "(6 y 5 x set)"},
          {"debug = on", "(1 var_debug)"},
          {"windowupdate = off", "(0 windowupdate)"},
          {"p->sizex = 5", "(5 p ele_sizex)"},
          {"set a=1 b=2", "(1 a set) (2 b set)"},
          {"local x = 5", "(5 x local)"},
          {"local a b", "(b a local)"},
          {"global g = 2", "(2 g global)"},
          {"colorback = 5", "(5 var_colorback)"},
          {"set x", "(x set)"},
          {"set p->sizex", "((nulltoken at) p ele_sizex)"},
          {"inc x = 1", "((1 x set) inc)"},
          {"var x = 1", "(1 x local)"},
          {"set", ""},
          {"local", ""}},
         false},
        // A nested assignment is the value a system variable or element is
        // set to, never a chain that drops the target.
        {"NestedAssignmentValues",
         {{"debug = (x = 1)", "((1 x set) var_debug)"},
          {"p->sizex = (y = 2)", "((2 y set) p ele_sizex)"},
          {"a = (b = c)", "((c b set) a set)"}},
         false},
        // In a longer SET chain a pair whose name is a system variable is
        // set by that variable's own call, as "set <name> <value>" alone;
        // the plain pairs around it keep one SET call a run, in source order.
        {"SetChainsWithSystemVariables",
         {{"set textwrap 1 x 2", "(1 var_textwrap) (2 x set)"},
          {"set x 2 textwrap 1", "(2 x set) (1 var_textwrap)"},
          {"set a 1 b 2 textwrap 0 c 3 d 4", "(2 b 1 a set) (0 var_textwrap) (4 d 3 c set)"},
          {"set textwrap on debug off", "(1 var_textwrap) (0 var_debug)"},
          {"set windowupdate off x 1", "(0 windowupdate) (1 x set)"},
          {"set colourback 5 x 1", "(5 var_colorback) (1 x set)"},
          {"set x 1 textwrap", "(1 x set) (1 var_textwrap)"},
          {"set textwrap 1 x", "(1 var_textwrap) (x set)"},
          {"set x 1 variables 2", "(1 x set) (2 var_variables)"},
          {"set textwrap y=1 x 2", "((1 y set) var_textwrap) (2 x set)"},
          {"set a=1 b=2 textwrap 0", "(1 a set) (2 b set) (0 var_textwrap)"},
          // Without a system variable in it a chain is one call as before.
          {"set a 1 b 2 c 3", "(3 c 2 b 1 a set)"},
          {"set a=1 b=2 c=3", "(1 a set) (2 b set) (3 c set)"},
          {"set variables a b c", "(c b a var_variables)"},
          {"scriptoptions noatvar", ""},
          {"set textwrap y x z", "((y atref) var_textwrap) ((z atref) x set)"},
          {"set a y b z", "((z atref) b (y atref) a set)"},
          {"scriptoptions atvar", ""}},
         false},
        // A chain (every argument a complete SET, LOCAL or GLOBAL call) runs
        // its calls in source order, so a later one reads what an earlier
        // one set; one call keeps its own order, and so does the one-call
        // pair form, which reads all its values before it sets any.
        {"ChainsInSourceOrder",
         {{"local a = 1, b = a", "(1 a local) (a b local)"},
          {"var a = 1, b = a", "(1 a local) (a b local)"},
          {"global a = 1, b = a", "(1 a global) (a b global)"},
          {"set a=1 b=a", "(1 a set) (a b set)"},
          {"local a=1 b=a c=b", "(1 a local) (a b local) (b c local)"},
          {"VAR a = 1, b = a", "(1 a local) (a b local)"},
          {"set a=1 b=a textwrap 0 c=b d=c",
           "(1 a set) (a b set) (0 var_textwrap) (b c set) (c d set)"},
          {"set textwrap 0 a=1 b=a", "(0 var_textwrap) (1 a set) (a b set)"},
          {"with x 1 set a=1 b=a", "(x withpush) (1 x set) (1 a set) (a b set) (withpop)"},
          // Assignments alone as a statement are a chain too.
          {"a = 1, b = a", "(1 a set) (a b set)"},
          {"a = 1 b = a", "(1 a set) (a b set)"},
          {"debug = on, x = 1", "(1 var_debug) (1 x set)"},
          {"p->sizex = 5, q = p->sizex", "(5 p ele_sizex) ((p ele_sizex) q set)"},
          {"local a = 1", "(1 a local)"},
          {"set a=1", "(1 a set)"},
          {"x = 5", "(5 x set)"},
          {"set a 1 b a", "(a b 1 a set)"},
          {"local a 1 b a", "(a b 1 a local)"},
          {"global a 1 b a", "(a b 1 a global)"},
          {"inc x 5", "(5 x inc)"},
          {"scriptoptions noatvar", ""},
          {"local a = 1, b = a", "(1 a local) ((a atref) b local)"},
          {"var a = 1, b = a", "(1 a local) ((a atref) b local)"},
          {"global a = 1, b = a", "(1 a global) ((a atref) b global)"},
          {"set a=1 b=a", "(1 a set) ((a atref) b set)"},
          {"set a=1 b=a textwrap c", "(1 a set) ((a atref) b set) ((c atref) var_textwrap)"},
          {"a = 1, b = a", "(1 a set) ((a atref) b set)"},
          {"local a = 1", "(1 a local)"},
          {"set a 1 b a", "((a atref) b 1 a set)"},
          {"scriptoptions atvar", ""}},
         false},
        // "loop" names the loop's index variable in a pair of any chain.
        {"SetChainLoopName",
         {{"beginloop 2", "(1 _li1 local) (1 _lci1 local) _beginloop1 _label ((_lci1 atref) 2 "
                          "lessthan) _endloop1 _if"},
          {"set loop 5 x 2", "(5 _li1 set) (2 x set)"},
          {"set x 2 loop 5", "(2 x set) (5 _li1 set)"},
          {"endloop",
           "(1 _li1 inc) (_lci1 inc) _beginloop1 _goto _endloop1 _label (_lci1 _li1 free)"}},
         false},
        // "new" before a name is a constructor's, dropped; before anything
        // else it is a name of its own.
        {"NewAsName",
         {{"new = 5", "(5 new set)"},
          {"NEW = 5", "(5 new set)"},
          {"new == 5", "{(5 new equal)}"},
          {"new += 2", "{(2 new inc)}"},
          {"text new 5", "(5 new text)"},
          {"text new \"s\"", "(\"s\" new text)"},
          {"text new -1", "(-1 new text)"},
          {"text new", "(new text)"},
          {"text 1 new", "(new 1 text)"},
          {"x = new Foo(1)", "((1 foo) x set)"},
          {"x = new Foo", "(foo x set)"},
          {"text new foo", "(foo text)"},
          {"scriptoptions noatvar", ""},
          {"new = 5", "(5 new set)"},
          {"text new 5", "(5 (new atref) text)"},
          {"x = new Foo(1)", "((1 foo) x set)"},
          {"scriptoptions atvar", ""}},
         false},
        // A call's name is spelt as the statement word would be.
        {"CallSpellings",
         {{"n = colourbrightness(c)", "((c colorbrightness) n set)"},
          {"n = Colourbrightness(c)", "((c colorbrightness) n set)"},
          {"n = imagecentre(c)", "((c imagecenter) n set)"},
          {"colourbrightness c", "{(c colorbrightness)}"},
          {"n = mycolour(c)", "((c mycolour) n set)"}},
         false},
        // Element names with digits are element targets too.
        {"ElementTargetsWithDigits",
         {{"p->x1 = 5", "(5 p ele_x1)"}, {"p->dim2 = 5", "(5 p ele_dim2)"}},
         false},
        {"Declarations",
         {{"declare a b", "(b a 1 declare)"},
          {"declare c", "(c 3 declare)"},
          {"start:", "start _label"},
          {"declare d", "(d 1 declare)"}},
         false},
        {"FunctionBlock",
         {{"function area(w, h) {", "_endfunction1 _goto area _label (h w 1 declare)"},
          {"}", "_return _endfunction1 _label"},
          {"function Second", "_endfunction2 _goto second _label (1 declare)"},
          {"{", ""},
          {"return 1", "1 _return"},
          {"}", "_return _endfunction2 _label"}},
         false},
        // An empty parameter list: the "{" after it opens the function's
        // block; without one, the next "{" does.
        {"EmptyParameterList",
         {{"function a() {", "_endfunction1 _goto a _label (1 declare)"},
          {"}", "_return _endfunction1 _label"},
          {"function b( \t) {", "_endfunction2 _goto b _label (1 declare)"},
          {"}", "_return _endfunction2 _label"},
          {"function c () { // note", "_endfunction3 _goto c _label (1 declare)"},
          {"}", "_return _endfunction3 _label"},
          {"function d(){", "_endfunction4 _goto d _label (1 declare)"},
          {"}", "_return _endfunction4 _label"},
          {"function e()", "_endfunction5 _goto e _label (1 declare)"},
          {"{", ""},
          {"}", "_return _endfunction5 _label"},
          {"scriptoptions noatvar", ""},
          {"function f() {", "_endfunction6 _goto f _label (1 declare)"},
          {"}", "_return _endfunction6 _label"},
          {"function g(x) {", "_endfunction7 _goto g _label (x 1 declare)"},
          {"}", "_return _endfunction7 _label"}},
         false},
        {"ScriptOptions",
         {{"scriptoptions noatvar", ""},
          {"x = y", "((y atref) x set)"},
          {"scriptoptions atvar", ""},
          {"x = y", "(y x set)"}},
         false},
        {"OtherStatements",
         {{"return x", "x _return"},
          {"delete a b", "(b a free)"},
          {"windowupdate off", "(0 windowupdate)"},
          {"inc x", "(x inc)"},
          {"inc x 5", "(5 x inc)"},
          {"dec x", "(x dec)"},
          {"waitmessage", ""},
          {"scriptmerge x", ""},
          {"scriptreplace a b", ""},
          {"option x", ""}},
         false},
        // A brace that becomes the statement word opens or closes a block,
        // and the arguments after it form a new statement.
        {"BraceWordsFromArguments",
         {{"gosub { text a", "(a text)"},
          {"gosub } text b", "(b text)"},
          {"gosub {", ""},
          {"}", ""}},
         false},
        {"Labels",
         {{"x:(1,2)", "{(2 1 x arraylabel)}"}, {"a: text b", "a _label (b text)"}},
         false},
        {"Arguments",
         {{"text x>5", "((5 x greaterthan) text)"},
          {"text (x > 5)", "((5 x greaterthan) text)"},
          {"text x =< 5", "((5 x equallessthan) text)"},
          {"f 1, , 3", "{(3 _null 1 f)}"},
          {"f(x)", "{(x f)}"},
          {"gosub sub1 a", "{(a sub1)}"},
          {"sub1 a", "{(a sub1)}"}},
         false},
        {"ExpressionStatements",
         {{"x == 5", "{(5 x equal)}"},
          {"-x", "{(x negate)}"},
          {"f(1) g(2)", "{(2 g) (1 f)}"},
          {". x", "{x}"}},
         false},
        {"RawLines",
         {{"5 _goto", "5 _goto"},
          {"(1 x set)", "(1 x set)"},
          {"= 5", "= 5"},
          {"  (1 2 add)  \t", "(1 2 add)"},
          {"\"text\" print", "\"text\" print"},
          {"@x", "@x"},
          {"", ""},
          {"   ", ""},
          {"SCRIPTREPLACE 'a' 'b'", ""},
          {"scriptreplace", ""}},
         true},
    };
}

// The code as the driver takes it: the compiler's own text, used again by
// the next statement.
std::string CompileShared(const std::string &statement, const char *following = "") {
    std::string text = statement;
    return CompileStatementShared(&text[0], following);
}

void RunGoldenRows(std::string (*compile)(const std::string &, const char *)) {
    for (const GoldenRow &row : GoldenRows()) {
        ZR_ItemsFree();
        ZR_ItemsInit(0);
        ResetCompilerRun();
        ResetCompilerState();
        for (const auto &step : row.steps) {
            std::string code = compile(step.first, "");
            EXPECT_EQ(code, step.second) << row.name << ": " << step.first;
            EXPECT_EQ(OpenTailCount(), 0) << row.name << ": " << step.first;
            if (!row.raw) {
                EXPECT_TRUE(IsBracketBalanced(code)) << row.name << ": " << code;
            }
        }
    }
}

TEST_F(Statement, GoldenSequences) {
    RunGoldenRows(Compile);
}

// The kept code text gives every row the same code, a short one after a
// long one included.
TEST_F(Statement, GoldenSequencesSharedCode) {
    RunGoldenRows(CompileShared);
}

// A statement keyword straight before "(" is read as with a blank between
// them (any case); every other word before "(" starts an expression
// statement as before.
TEST_F(Statement, KeywordBeforeBracket) {
    const std::vector<std::pair<std::string, std::string>> steps = {
        {"function f(a) {", "_endfunction1 _goto f _label (a 1 declare)"},
        {"RETURN(a+1)", "(1 a add) _return"},
        {"}", "_return _endfunction1 _label"},
        {"if(a)", "a _else1 _ifnot"},
        {"ElseIf(b)", "_endif1 _goto _else1 _label b _else2 _ifnot"},
        {"endif()", "_else2 _label _endif1 _label"},
        {"while(w)", "_while1 _label w _endwhile1 _ifnot"},
        {"break()", "_endwhile1 _goto"},
        {"endwhile()", "_while1 _goto _endwhile1 _label"},
        {"until(c)", "_until1 _label c _until1 _ifnot"},
        {"goto(l)", "l _goto"},
        {"gosub(f) 1", "{(1 f)}"},
        {"var(x) = 1", "(1 x local)"},
        {"inc(x)", "(x inc)"},
        {"windowupdate(off)", "(0 windowupdate)"},
        {"scriptoptions(noatvar)", ""},
        {"return(a+1)", "(1 (a atref) addcat) _return"},
        {"scriptoptions(atvar)", ""},
    };
    for (const auto &step : steps)
        EXPECT_EQ(Compile(step.first), step.second) << step.first;
    // The same statements with the blank give the same code.
    ResetCompilerRun();
    ResetCompilerState();
    for (const auto &step : steps) {
        std::string spaced = step.first;
        size_t at = spaced.find('(');
        if (at != std::string::npos && at > 0 && ZR_IsAsciiLetter(spaced[at - 1]) &&
            spaced.compare(0, 9, "function ") != 0)
            spaced.insert(at, " ");
        EXPECT_EQ(Compile(spaced), step.second) << spaced;
    }
    // Calls of commands, user functions and words that only begin like a
    // keyword stay expression statements.
    for (const auto &call :
         std::vector<std::pair<std::string, std::string>>{{"f(1)", "{(1 f)}"},
                                                          {"text(1)", "{(1 text)}"},
                                                          {"layerwait(bg)", "{(bg layerwait)}"},
                                                          {"msgbox(1)", "{(1 messagebox)}"},
                                                          {"returns(1)", "{(1 returns)}"},
                                                          {"x = return(1)", "((1 return) x set)"}})
        EXPECT_EQ(Compile(call.first), call.second) << call.first;
}

// Labels and function names are lower-cased in the statement text itself.
TEST_F(Statement, NamesLowerCasedInPlace) {
    std::string text = "START: text A";
    char *code = CompileStatement(&text[0], "");
    EXPECT_STREQ(code, "start _label (a text)");
    EXPECT_EQ(text, "start: text A");
    ZR_MemFree(code);
}

// A pseudo-command word keeps its "(" open for the driver to refuse.
TEST_F(Statement, PseudoCommandWordLeavesTailOpen) {
    EXPECT_EQ(Compile("_goto lbl"), "(lbl _goto");
    EXPECT_EQ(OpenTailCount(), 1);
}

TEST_F(Statement, HandlerSelectedByWord) {
    Compile("local a");
    EXPECT_EQ(g_State.assignHandler, &CompileLocal);
    Compile("global a");
    EXPECT_EQ(g_State.assignHandler, &CompileGlobal);
    Compile("text a");
    EXPECT_EQ(g_State.assignHandler, &CompileSet);
}

TEST(StatementElse, Predicate) {
    struct Row {
        const char *text;
        bool anyCase;
        bool expected;
    } rows[] = {
        {"else", true, true},    {"ELSE {", true, true},         {"elseif x", true, true},
        {"else;c", true, true},  {"elseCount = 0", true, false}, {"elsewhere", true, false},
        {"else_1", true, false}, {"else2", true, false},         {"ELSE", false, false},
        {"else {", false, true}, {"elseif(x)", false, true},     {"", true, false},
        {"els", true, false},    {"x else", true, false},
    };
    for (const Row &row : rows)
        EXPECT_EQ(IsElseWord(row.text, row.anyCase), row.expected) << row.text;
}

// The source after a statement is read past its blanks and comments, never
// changed.
TEST(StatementElse, LookaheadOnlyReads) {
    const std::string following = "  ; note\r\n // more\r\n\telse {\r\n";
    std::string copy = following;
    EXPECT_TRUE(ElseFollows(copy.c_str(), false));
    EXPECT_EQ(copy, following);
    EXPECT_FALSE(ElseFollows("; else\r\nx = 1", false));
    EXPECT_FALSE(ElseFollows("elseCount = 0", false));
    EXPECT_FALSE(ElseFollows(nullptr, true));
}

// Text left after a "}" is what counts; the following source only when
// nothing is left.
TEST(StatementElse, AfterCloseBrace) {
    struct Row {
        const char *rest;
        const char *following;
        bool expected;
    } rows[] = {
        {"", "\r\nelse\r\n", true},   {"", "\r\nElse\r\n", true},
        {"}", "\r\nelse\r\n", false}, {"x = 1", "\r\nelse\r\n", false},
        {"else {", "", true},         {"ELSEIF x", nullptr, true},
        {"elseCount = 0", "", false}, {"", "\r\nelseCount = 0\r\n", false},
        {"", nullptr, false},
    };
    for (const Row &row : rows)
        EXPECT_EQ(ElseFollowsBrace(row.rest, row.following), row.expected)
            << row.rest << " / " << (row.following ? row.following : "(none)");
}

TEST(StatementCommands, NoResultNumbers) {
    int falses = 0;
    for (int32_t n = 0; n <= ZR_COMMAND_SLOTS; n++)
        if (!CommandHasResult(n))
            falses++;
    EXPECT_EQ(falses, 182);
    for (int32_t n : {20, 138, 139, 733, 1361, 1484, 1506, 1510, 1511, 1534})
        EXPECT_FALSE(CommandHasResult(n)) << n;
    for (int32_t n : {0, 1, 19, 21, 1360 - 1, 1485, 1507, 1512, 1535, -1, 100000})
        EXPECT_TRUE(CommandHasResult(n)) << n;
}

TEST(StatementArgs, Routines) {
    std::vector<zrtoken> args = {MakeToken("a", TOKEN_WORD), MakeToken("b", TOKEN_WORD),
                                 MakeToken("{", TOKEN_WORD), MakeEmptyToken()};
    int32_t count = 3;
    RemoveFirstArg(args.data(), &count);
    ASSERT_EQ(count, 2);
    EXPECT_EQ(args[0].text, "b");
    EXPECT_EQ(args[1].text, "{");
    EXPECT_FALSE(args[2].hasText);

    zrtoken on = MakeToken("On", TOKEN_WORD), step = MakeToken("STEP", TOKEN_WORD),
            other = MakeToken("onx", TOKEN_WORD), freed = MakeToken("off", TOKEN_WORD);
    FreeToken(&freed);
    ConvertOnOffWords(&on);
    ConvertOnOffWords(&step);
    ConvertOnOffWords(&other);
    ConvertOnOffWords(&freed);
    EXPECT_EQ(on.text, "1");
    EXPECT_EQ(on.kind, (uint32_t)TOKEN_NUMBER);
    EXPECT_EQ(step.text, "-1");
    EXPECT_EQ(other.text, "onx");
    EXPECT_EQ(freed.kind, (uint32_t)TOKEN_FREED);

    std::string word = "ElseIf";
    std::vector<zrtoken> elseArgs = {MakeToken("x", TOKEN_WORD), MakeEmptyToken()};
    int32_t elseCount = 1;
    ElseIfToIf(word, elseArgs, &elseCount);
    EXPECT_EQ(word, "else");
    ASSERT_EQ(elseCount, 2);
    EXPECT_EQ(elseArgs[0].text, "if");
    EXPECT_EQ(elseArgs[0].kind, (uint32_t)TOKEN_COMPILED);
    EXPECT_EQ(elseArgs[1].text, "x");
    EXPECT_FALSE(elseArgs[2].hasText);
    word = "VAR";
    ElseIfToIf(word, elseArgs, &elseCount);
    EXPECT_EQ(word, "local");
}

TEST_F(Statement, TrailingBraceSetsKindAndOpens) {
    std::vector<zrtoken> args = {MakeToken("a", TOKEN_WORD), MakeToken("{", TOKEN_WORD),
                                 MakeEmptyToken()};
    int32_t count = 2;
    TakeTrailingBrace(args.data(), &count, 3);
    EXPECT_EQ(count, 1);
    EXPECT_EQ(g_State.blockDepth, 1);
    // Without a brace only the pending kind is set, and it waits for a "{".
    count = 1;
    TakeTrailingBrace(args.data(), &count, 3);
    EXPECT_EQ(count, 1);
    EXPECT_EQ(g_State.pendingBlockKind, 3u);
}

// A "{" glued to the end of a block-opening statement opens the block; the
// statement text keeps it for the listing (a comment after it blanked). The
// same "{" ending any other statement opens nothing.
TEST_F(Statement, GluedBlockBraceOpensTheBlock) {
    std::string text = "function f(a){ // c";
    char *code = CompileStatement(&text[0], "");
    EXPECT_STREQ(code, "_endfunction1 _goto f _label (a 1 declare)");
    ZR_MemFree(code);
    EXPECT_EQ(text, "function f(a){     ");
    EXPECT_EQ(g_State.blockDepth, 1);
    EXPECT_EQ(g_State.pendingBlockKind, 0u);
    EXPECT_EQ(Compile("while(x){"), "_while1 _label x _endwhile1 _ifnot");
    EXPECT_EQ(g_State.blockDepth, 2);
    EXPECT_EQ(Compile("x = a{"), "((a arrayaref) x set)");
    EXPECT_EQ(Compile("text a{"), "((a arrayaref) text)");
    EXPECT_EQ(g_State.blockDepth, 2);
}

struct FatalRow {
    std::vector<std::string> statements; // the last one fails
    const char *message;
    const char *detail; // null: none
};

void ExpectFatal(const FatalRow &row) {
    size_t last = row.statements.size() - 1;
    for (size_t i = 0; i < last; i++)
        Compile(row.statements[i]);
    SetFatalCapture(true);
    bool raised = false;
    try {
        Compile(row.statements[last]);
    } catch (const zrfatalerror &fatal) {
        raised = true;
        EXPECT_EQ(fatal.message, row.message) << row.statements[last];
        EXPECT_EQ(fatal.hasDetail, row.detail != nullptr) << row.statements[last];
        EXPECT_EQ(fatal.detail, row.detail ? row.detail : "") << row.statements[last];
    }
    SetFatalCapture(false);
    EXPECT_TRUE(raised) << row.statements[last];
}

TEST_F(Statement, FatalTable) {
    std::string items = "text";
    for (int i = 0; i < 2047; i++)
        items += " 1";
    std::string itemsDetail = items.substr(5);
    std::vector<std::string> nestedFunctions;
    for (int i = 0; i < 999; i++)
        nestedFunctions.push_back("function f" + std::to_string(i) + " {");
    const FatalRow rows[] = {
        {{items}, "Command Items Overflow", itemsDetail.c_str()},
        {{"function 1x"}, "function without function name", nullptr},
        {{"end while"}, "end only valid with end if", nullptr},
        {{"end"}, "end only valid with end if", nullptr},
        {{"endif x"}, "endif supports no parameters", nullptr},
        {{"endwhile x"}, "endwhile supports no parameters", nullptr},
        {{"endwhen x"}, "No parameters valid for ENDWHEN", nullptr},
        {{"endwith x"}, "No parameters valid for ENDWITH", nullptr},
        {{"endloop x"}, "endloop without beginloop", nullptr},
        {{"next"}, "endloop without beginloop", nullptr},
        {{"scriptoptions foo"}, "Unknown SCRIPTOPTION", "foo"},
        {{"loop = 5"}, "Use of @LOOP with no loop", nullptr},
        {{"set loop 5"}, "Use of @LOOP with no loop", nullptr},
        {{"gosub"}, "gosub without label", nullptr},
        {{"end if"}, "endif without if", nullptr},
        {{"elseif x"}, "else without if", nullptr},
        {{"{ text a }"}, "Misplaced brace", "}"},
        {{"x {"}, "Misplaced brace", "{"},
        {{"function f(x) { return x }"}, "Misplaced brace", "}"},
        {{"function f() { return x }"}, "Misplaced brace", "}"},
        {{"function f() {", "}", "}"},
         "Close brace without matching open brace",
         "Brace Start Line:0"},
        {{"delete a {"}, "Misplaced brace", "{"},
        {{"inc } 1"}, "Misplaced brace", "}"},
        {{"set a} =05"}, "Misplaced brace", "}"},
        {{"x = y = 3"}, "Chained assignment", nullptr},
        {{"local a = b = 1"}, "Chained assignment", nullptr},
        {{"set a = b = 1"}, "Chained assignment", nullptr},
        {{"x += y = 2"}, "Chained assignment", nullptr},
        {{"text f(a = b = 1)"}, "Chained assignment", nullptr},
        {{"set loop 5 x 2"}, "Use of @LOOP with no loop", nullptr},
        {{"set x 2 loop 5"}, "Use of @LOOP with no loop", nullptr},
        {nestedFunctions, "functions nested too deep", nullptr},
        // Text where no expression can start ends the arguments; what is
        // left is refused, not dropped.
        {{"text x > 5"}, "Unexpected Text", "> 5"},
        {{"while i < 10"}, "Unexpected Text", "< 10"},
        {{"x = a < b"}, "Unexpected Text", "< b"},
        {{"local a = 1 >= 2"}, "Unexpected Text", ">= 2"},
        {{"set a 1 b 2 ]"}, "Unexpected Text", "]"},
        {{"caf\xc3\xa9 = 1"}, "Unexpected Text", "\xc3\xa9 = 1"},
        {{"text (a ~ b)"}, "Unexpected Text", "~ b)"},
        {{"x = a ? b : c  \t"}, "Unexpected Text", "? b : c"},
    };
    for (const FatalRow &row : rows) {
        ZR_ItemsFree();
        ZR_ItemsInit(0);
        ResetCompilerRun();
        ResetCompilerState();
        ExpectFatal(row);
    }
}

// WITH cannot be written yet; its depth is set directly.
TEST_F(Statement, ReturnInsideWith) {
    g_State.withDepth = 1;
    ExpectFatal({{"return x"}, "with statement crosses a return", nullptr});
    ExpectFatal({{"whenreturn"}, "with statement crosses a return", nullptr});
}

// The 998th nested function header still compiles.
TEST_F(Statement, FunctionsNestUpToTheBound) {
    for (int i = 1; i <= 998; i++)
        EXPECT_FALSE(Compile("function f" + std::to_string(i)).empty());
    EXPECT_EQ(g_State.functionDepth, 998);
}

} // namespace
