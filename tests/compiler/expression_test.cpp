// The expression compiler: infix expressions to postfix listing text.
#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <string>

#include "compiler/compilestate.h"
#include "compiler/expression.h"
#include "compiler/lexer.h"
#include "compiler/source.h"
#include "compiler/statement.h"
#include "compiler/testing.h"
#include "compiler/writer.h"
#include "runtime/zrruntime.h"

namespace {

// What a compile ended in: the result, or the fatal error it stopped with.
struct Outcome {
    // Set only when CaptureFatal caught a zrfatalerror. The message, detail and hasDetail fields
    // are then copied from that error, and results keeps only what was pushed before the throw.
    bool fatal = false;
    std::string message;
    std::string detail;
    bool hasDetail = false;
    // CompileOne pushes at most one token, and only after CompileExpression returns, so a fatal
    // compile leaves this empty. CompileArguments pushes each argument that has text, in reading
    // order.
    std::vector<zrtoken> results;
    // The unread text at the cursor, copied outside CaptureFatal, so it is also set after a fatal
    // error: on success it shows where the expression stopped, e.g. " > 5" for "x > 5".
    std::string remainder;
};

// Each test starts from a fresh item store, compiler run and compiler state, with fatal capture on
// and output aimed at the statement buffer. TearDown undoes these steps in reverse order, so state
// left by one test cannot leak into the next.
class Expression : public ::testing::Test {
  protected:
    // The output target made current in SetUp; tests compare CurrentOutputTarget().start with it
    // after every compile, fatal or not, to check the compiler restored it.
    char statement[64] = {};
    // The target that was current before SetUp, put back by TearDown.
    zroutput previous;

    void SetUp() override {
        // Paired with ZR_ItemsFree in TearDown.
        ZR_ItemsInit(0);
        ResetCompilerRun();
        ResetCompilerState();
        SetFatalCapture(true);
        // Assignments met inside an expression are compiled through CompileSet.
        g_State.assignHandler = CompileSet;
        SetCurrentSourceName("C:\\w\\test.zrs");
        // 1 is the default, non-bare mode; CompileOne and CompileArguments switch to 0 for bare
        // rows, where plain names compile as (x atref) and member forms such as .length and
        // .charAt are read.
        g_State.atVarFlag = 1;
        // The caller's output, which every way out of an expression restores.
        previous = SetOutputTarget({statement, statement + sizeof statement, "statement"});
    }
    void TearDown() override {
        // Also undoes the target change NestedTextWithoutTrailingBlank makes directly.
        SetOutputTarget(previous);
        // CompileOne or CompileArguments may have left the flag at 0 for a bare row.
        g_State.atVarFlag = 1;
        SetFatalCapture(false);
        ResetCompilerRun();
        ZR_ItemsFree();
    }

    // One expression from the start of text, as a statement argument.
    Outcome CompileOne(const std::string &text, bool bare) {
        // Bare mode is atVarFlag 0; e.g. "a+b" bare gives "((b atref) (a atref) addcat)", non-bare
        // "(b a add)".
        g_State.atVarFlag = bare ? 0 : 1;
        // CompileExpression moves a char* cursor through writable text, so the input is copied
        // into a local string that lives until the remainder has been read.
        std::string buffer = text;
        char *cursor = &buffer[0];
        Outcome outcome;
        CaptureFatal(outcome, [&] {
            // Receives the assignment flag, which this helper ignores;
            // AssignmentFlagFollowsTheLastReduction checks it.
            uint8_t flag = 0;
            outcome.results.push_back(CompileExpression(&cursor, 0, &flag));
        });
        // Taken after CaptureFatal so a fatal compile still reports how far the cursor got.
        outcome.remainder = cursor;
        return outcome;
    }

    // Arguments one after another, as the statement compiler reads them.
    Outcome CompileArguments(const std::string &text, bool bare) {
        g_State.atVarFlag = bare ? 0 : 1;
        std::string buffer = text;
        char *cursor = &buffer[0];
        Outcome outcome;
        CaptureFatal(outcome, [&] {
            // CompileExpression returns an empty token at a leading blank (" x" in
            // NothingToReadGivesTheEmptyToken), so blanks and comments are skipped before the
            // first argument and after each one.
            SkipBlanksAndComments(&cursor, true, false);
            while (*cursor) {
                uint8_t flag = 0;
                zrtoken argument = CompileExpression(&cursor, 0, &flag);
                // A token without text means nothing more could be read, e.g. at ")" or "]", and
                // ends the loop with that text left in remainder.
                if (!argument.hasText)
                    break;
                outcome.results.push_back(std::move(argument));
                SkipBlanksAndComments(&cursor, true, false);
            }
        });
        outcome.remainder = cursor;
        return outcome;
    }

    // Only zrfatalerror is caught and turned into an Outcome. Any other exception leaves the
    // lambda and fails the test.
    template <typename F> static void CaptureFatal(Outcome &outcome, F body) {
        try {
            body();
        } catch (const zrfatalerror &fatal) {
            outcome.fatal = true;
            outcome.message = fatal.message;
            outcome.detail = fatal.detail;
            outcome.hasDetail = fatal.hasDetail;
        }
    }
};

// Parentheses outside string literals pair up.
bool Balanced(const std::string &text) {
    // depth counts open brackets outside quotes, and quote holds the quote character of the
    // literal being read, or 0 outside one.
    int depth = 0;
    char quote = 0;
    for (size_t i = 0; i < text.size(); i++) {
        char c = text[i];
        if (quote) {
            // Inside a literal a backslash skips the next character, so "\"" does not close a
            // string; a backslash as the very last character is read as itself.
            if (c == '\\' && i + 1 < text.size())
                i++;
            else if (c == quote)
                quote = 0;
        } else if (c == '"' || c == '\'') {
            quote = c;
        } else if (c == '(') {
            depth++;
        } else if (c == ')' && --depth < 0) {
            return false;
        }
    }
    // An unclosed bracket or an unterminated literal also fails.
    return depth == 0 && !quote;
}

// One expected compile: input text, mode, the compiled token text, its kind and the text left
// unread.
struct GoldenRow {
    const char *input;
    bool bare;
    const char *text;
    uint32_t kind; // 0: any
    const char *remainder;
};

// Listings put operands last first and the command after them, so "a-b" gives "(b a subtract)". A
// lone operand keeps its own kind (word, number, string), array references stay TOKEN_WORD, and
// everything else is TOKEN_COMPILED. A non-empty remainder marks where reading stopped, e.g. "a
// -b" stops before " -b".
const GoldenRow kGolden[] = {
    {"a-b", false, "(b a subtract)", TOKEN_COMPILED, ""},
    {"(a - b)", false, "(b a subtract)", TOKEN_COMPILED, ""},
    {"a+b", false, "(b a add)", TOKEN_COMPILED, ""},
    {"a+b", true, "((b atref) (a atref) addcat)", TOKEN_COMPILED, ""},
    {"-a", false, "(a negate)", TOKEN_COMPILED, ""},
    {"5cm", false, "(5 tocentimeters)", TOKEN_COMPILED, ""},
    {"&x", false, "(x varreference)", TOKEN_COMPILED, ""},
    {"x++", false, "(x postincrement)", TOKEN_COMPILED, ""},
    {"x++", true, "(x postincrement)", TOKEN_COMPILED, ""},
    {"p->sizex", false, "(p ele_sizex)", TOKEN_COMPILED, ""},
    {"p.length", true, "(p ele_size)", TOKEN_COMPILED, ""},
    {"@x", false, "(x at)", TOKEN_COMPILED, ""},
    {"@mouseup", false, "(var_mouseup)", TOKEN_COMPILED, ""},
    {"@x", true, "((x atref) at)", TOKEN_COMPILED, ""},
    {"a[i][j]", false, "(j i a arrayref)", TOKEN_WORD, ""},
    {"a{k}", false, "(k a arrayaref)", TOKEN_COMPILED, ""},
    {"a{k}", true, "((k atref) (a atref) arrayaref)", TOKEN_COMPILED, ""},
    {"a.b", true, "(b a arrayref)", TOKEN_WORD, ""},
    {"f(x, y)", false, "(y x f)", TOKEN_COMPILED, ""},
    {"f(a,,b)", false, "(b a f)", TOKEN_COMPILED, ""},
    {"f()", false, "(f)", TOKEN_COMPILED, ""},
    {"s.charAt(1)", true, "(1 s strcharat0)", TOKEN_COMPILED, ""},
    {"Math.floor(x)", true, "((x atref) floor)", TOKEN_COMPILED, ""},
    {"s.charAt(1)", false, "(1 s.charat)", TOKEN_COMPILED, ""},
    {"name:(a, b)", false, "(b a name arraylabel)", TOKEN_COMPILED, ""},
    {"x += 2", false, "(2 x inc)", TOKEN_COMPILED, ""},
    {"x -= 2", false, "(2 x dec)", TOKEN_COMPILED, ""},
    {"x += y", true, "((y atref) x inc)", TOKEN_COMPILED, ""},
    {"x = 5", false, "(5 x set)", TOKEN_COMPILED, ""},
    {"x == 5", false, "(5 x equal)", TOKEN_COMPILED, ""},
    // Comparisons and one assignment of a comparison are no chains.
    {"x = a == b", false, "((b a equal) x set)", TOKEN_COMPILED, ""},
    {"a == b == c", false, "(c (b a equal) equal)", TOKEN_COMPILED, ""},
    {"f(a = 1)", false, "((1 a set) f)", TOKEN_COMPILED, ""},
    {"a+b*c", false, "((c b multiply) a add)", TOKEN_COMPILED, ""},
    {"a*b+c", false, "(c (b a multiply) add)", TOKEN_COMPILED, ""},
    {"a-b-c", false, "(c (b a subtract) subtract)", TOKEN_COMPILED, ""},
    {"a!=1", false, "(1 a notequal)", TOKEN_COMPILED, ""},
    {"(a != 1)", false, "(1 a notequal)", TOKEN_COMPILED, ""},
    {"x > 5", false, "x", TOKEN_WORD, " > 5"},
    {"- 5", false, "-", TOKEN_WORD, " 5"},
    {"x[1].y", false, "(y 1 x arrayref)", TOKEN_WORD, ""},
    {"x[1].y", true, "(y 1 x arrayref)", TOKEN_WORD, ""},
    {"x[1].y.z", true, "(z y 1 x arrayref)", TOKEN_WORD, ""},
    {"x.y.z", true, "(z (y x arrayref) arrayref)", TOKEN_WORD, ""},
    {"x = new Foo(1)", false, "((1 foo) x set)", TOKEN_COMPILED, ""},
    // "new" goes only before a name (a constructor); before anything else
    // it is a name itself.
    {"x = new Foo", false, "(foo x set)", TOKEN_COMPILED, ""},
    {"x = NEW new Foo", false, "(foo x set)", TOKEN_COMPILED, ""},
    {"x = new  _Foo(1)", false, "((1 _foo) x set)", TOKEN_COMPILED, ""},
    {"(new  Foo)", false, "foo", TOKEN_WORD, ""},
    {"new = 5", false, "(5 new set)", TOKEN_COMPILED, ""},
    {"new = 5", true, "(5 new set)", TOKEN_COMPILED, ""},
    {"NEW = 5", false, "(5 new set)", TOKEN_COMPILED, ""},
    {"new += 2", false, "(2 new inc)", TOKEN_COMPILED, ""},
    {"new == 5", false, "(5 new equal)", TOKEN_COMPILED, ""},
    {"x = new", false, "(new x set)", TOKEN_COMPILED, ""},
    {"x = new", true, "((new atref) x set)", TOKEN_COMPILED, ""},
    {"(new * 2)", false, "(2 new multiply)", TOKEN_COMPILED, ""},
    {"(new * 2)", true, "(2 (new atref) multiply)", TOKEN_COMPILED, ""},
    {"new 5", false, "new", TOKEN_WORD, " 5"},
    {"new \"s\"", false, "new", TOKEN_WORD, " \"s\""},
    {"f(new , 1)", false, "(1 new f)", TOKEN_COMPILED, ""},
    {"f(1, new )", false, "(new 1 f)", TOKEN_COMPILED, ""},
    {"new_x = new 1", false, "(new new_x set)", TOKEN_COMPILED, " 1"},
    {"x", false, "x", TOKEN_WORD, ""},
    {"5", false, "5", TOKEN_NUMBER, ""},
    {"\"s\"", false, "\"s\"", TOKEN_STRING, ""},
    {"(x)", false, "x", TOKEN_WORD, ""},
    {"f(true)", true, "(1 f)", TOKEN_COMPILED, ""},
    {"2*-3", false, "(-3 2 multiply)", TOKEN_COMPILED, ""},
    {"a$b", false, "(b a strcat)", TOKEN_COMPILED, ""},
    {"a<>b", false, "(b a notequal)", TOKEN_COMPILED, ""},
    // An index after a call, a labelled array, a member read or an earlier
    // index group indexes the whole of it.
    {"a.b[1]", true, "(1 (b a arrayref) arrayref)", TOKEN_WORD, ""},
    {"f(x)[1]", false, "(1 (x f) arrayref)", TOKEN_WORD, ""},
    {"f(x)[1]", true, "(1 ((x atref) f) arrayref)", TOKEN_WORD, ""},
    {"name:(a,b)[1]", false, "(1 (b a name arraylabel) arrayref)", TOKEN_WORD, ""},
    {"name:(a,b)[1]", true, "(1 ((b atref) (a atref) name arraylabel) arrayref)", TOKEN_WORD, ""},
    {"x.y[1].z", true, "(z 1 (y x arrayref) arrayref)", TOKEN_WORD, ""},
    {"x[1].y[2]", false, "(2 (y 1 x arrayref) arrayref)", TOKEN_WORD, ""},
    {"-x[1]", false, "((1 x arrayref) negate)", TOKEN_COMPILED, ""},
    {"-x[1]", true, "(((1 x arrayref) atref) negate)", TOKEN_COMPILED, ""},
    {"a+b[1]", false, "((1 b arrayref) a add)", TOKEN_COMPILED, ""},
    {"a+b[1]", true, "(((1 b arrayref) atref) (a atref) addcat)", TOKEN_COMPILED, ""},
    // Ends of an expression.
    {"if(x)", false, "if", TOKEN_WORD, "(x)"},
    {"a -b", false, "a", TOKEN_WORD, " -b"},
    {"x]", false, "x", TOKEN_WORD, "]"},
    {"a+]", false, "a", TOKEN_WORD, "+]"},
    {"x)", false, "x", TOKEN_WORD, ")"},
    {"f(1) g(2)", false, "(1 f)", TOKEN_COMPILED, " g(2)"},
    {"x =< 5", false, "(5 x equallessthan)", TOKEN_COMPILED, ""},
    {"s.length()", true, "(s ele_size)", TOKEN_COMPILED, ""},
    {"x+=2", false, "(2 x inc)", TOKEN_COMPILED, ""},
    // Inside brackets a blank before "+=" or "-=" does not end the
    // expression: the sign cannot start another argument there.
    {"(i += 2)", false, "(2 i inc)", TOKEN_COMPILED, ""},
    {"(i -= 2)", true, "(2 i dec)", TOKEN_COMPILED, ""},
    {"f(a, i += 2)", false, "((2 i inc) a f)", TOKEN_COMPILED, ""},
    {"(a ; note\n + b)", false, "(b a add)", TOKEN_COMPILED, ""},
    // A postfix operator applies to the whole index, attribute, call or
    // member read before it, at the end of the text as inside brackets.
    {"a[1]++", false, "((1 a arrayref) postincrement)", TOKEN_COMPILED, ""},
    {"a[1]++", true, "((1 a arrayref) postincrement)", TOKEN_COMPILED, ""},
    {"a[i][j]--", false, "((j i a arrayref) postdecrement)", TOKEN_COMPILED, ""},
    {"a{k}++", false, "((k a arrayaref) postincrement)", TOKEN_COMPILED, ""},
    {"a{k}--", true, "(((k atref) (a atref) arrayaref) postdecrement)", TOKEN_COMPILED, ""},
    {"f(x)++", false, "((x f) postincrement)", TOKEN_COMPILED, ""},
    {"a.b++", true, "((b a arrayref) postincrement)", TOKEN_COMPILED, ""},
    {"x[1].y--", false, "((y 1 x arrayref) postdecrement)", TOKEN_COMPILED, ""},
    {"v = a[1]++", false, "(((1 a arrayref) postincrement) v set)", TOKEN_COMPILED, ""},
    {"-a[1]++", false, "(((1 a arrayref) postincrement) negate)", TOKEN_COMPILED, ""},
    {"++a[1]", false, "((1 a arrayref) preincrement)", TOKEN_COMPILED, ""},
    {"x++ y", false, "(x postincrement)", TOKEN_COMPILED, " y"},
    {"x++ * 2", false, "(x postincrement)", TOKEN_COMPILED, " * 2"},
    {"x++ -1", false, "(x postincrement)", TOKEN_COMPILED, " -1"},
    {"(x++ * 2)", false, "(2 (x postincrement) multiply)", TOKEN_COMPILED, ""},
    {"(x++ -1)", false, "(1 (x postincrement) subtract)", TOKEN_COMPILED, ")"},
    {"(a -1)", false, "(1 a subtract)", TOKEN_COMPILED, ")"},
    // A member read or a unit after a call, an attribute or an index
    // takes the whole of it as its base.
    {"f(x).y", false, "(y (x f) arrayref)", TOKEN_WORD, ""},
    {"f(x).y", true, "(y ((x atref) f) arrayref)", TOKEN_WORD, ""},
    {"a{k}.b", false, "(b (k a arrayaref) arrayref)", TOKEN_WORD, ""},
    {"a{k}.b", true, "(b ((k atref) (a atref) arrayaref) arrayref)", TOKEN_WORD, ""},
    {"name:(a,b).c", false, "(c (b a name arraylabel) arrayref)", TOKEN_WORD, ""},
    {"f(1)pt", false, "((1 f) topoints)", TOKEN_COMPILED, ""},
    {"a[1]cm", false, "((1 a arrayref) tocentimeters)", TOKEN_COMPILED, ""},
    {"a[1]cm", true, "(((1 a arrayref) atref) tocentimeters)", TOKEN_COMPILED, ""},
    {"a{k}mm", false, "((k a arrayaref) tomillimeters)", TOKEN_COMPILED, ""},
    {"a.b.c(1)in", true, "((1 (b a arrayref) method_c) toinches)", TOKEN_COMPILED, ""},
    {"s.split(\",\").foo", true, "(foo (\",\" s strsplitarray) arrayref)", TOKEN_WORD, ""},
    {"s.split(\",\").length", true, "((\",\" s strsplitarray) ele_size)", TOKEN_COMPILED, ""},
    {"f(x).g(1)", false, "(1 (x f) method_g)", TOKEN_COMPILED, ""},
    {"x[1].foo(2)", true, "(2 (1 x arrayref) method_foo)", TOKEN_COMPILED, ""},
    // An index after an attribute indexes the attribute's value.
    {"a{k}[1]", false, "(1 (k a arrayaref) arrayref)", TOKEN_WORD, ""},
    {"a{k}[1]", true, "(1 ((k atref) (a atref) arrayaref) arrayref)", TOKEN_WORD, ""},
    {"a[1]{k}", false, "(k (1 a arrayref) arrayaref)", TOKEN_COMPILED, ""},
    {"a{k}{j}", false, "(j k a arrayaref)", TOKEN_COMPILED, ""},
    // "->" and ".length" bind before "-" and the other value prefixes; "@"
    // and "&" take the name before "->", "!" and the binary operators the
    // whole member.
    {"v = -p->sizex", false, "(((p ele_sizex) negate) v set)", TOKEN_COMPILED, ""},
    {"v = -s.length", true, "(((s ele_size) negate) v set)", TOKEN_COMPILED, ""},
    {"-p->x1->sizex", false, "(((p ele_x1) ele_sizex) negate)", TOKEN_COMPILED, ""},
    {"-s.length()", true, "((s ele_size) negate)", TOKEN_COMPILED, ""},
    {"-x[1].length", true, "(((1 x arrayref) ele_size) negate)", TOKEN_COMPILED, ""},
    {"(-p)->sizex", false, "((p negate) ele_sizex)", TOKEN_COMPILED, ""},
    {"-(p->sizex)", false, "((p ele_sizex) negate)", TOKEN_COMPILED, ""},
    {"-@p->sizex", false, "(((p at) ele_sizex) negate)", TOKEN_COMPILED, ""},
    {"@p->sizex", false, "((p at) ele_sizex)", TOKEN_COMPILED, ""},
    {"@p->sizex", true, "(((p atref) at) ele_sizex)", TOKEN_COMPILED, ""},
    {"@mouseup->sizex", false, "((var_mouseup) ele_sizex)", TOKEN_COMPILED, ""},
    {"@s.length", true, "(((s atref) at) ele_size)", TOKEN_COMPILED, ""},
    {"&p->sizex", false, "((p varreference) ele_sizex)", TOKEN_COMPILED, ""},
    {"&s.length", true, "((s varreference) ele_size)", TOKEN_COMPILED, ""},
    {"!p->sizex", false, "((p ele_sizex) lognot)", TOKEN_COMPILED, ""},
    {"++p->sizex", false, "((p preincrement) ele_sizex)", TOKEN_COMPILED, ""},
    {"(x)cm->sizex", false, "((x tocentimeters) ele_sizex)", TOKEN_COMPILED, ""},
    {"-p->sizex-1", false, "(1 ((p ele_sizex) negate) subtract)", TOKEN_COMPILED, ""},
};

// "->" and ".length" bind before the prefix operators "-", "+", "$", "*",
// "#" and "%", as member reads and indexes do: the prefix applies to the
// member. "@" and "&" still apply to the name before "->".
TEST_F(Expression, MemberCommandBindsBeforePrefix) {
    // Each prefix operator with the command it compiles to.
    const struct {
        const char *text;
        const char *command;
    } prefixes[] = {{"-", "negate"},     {"+", "positive"},   {"$", "str"},
                    {"*", "memgetbyte"}, {"#", "memgetlong"}, {"%", "memgetword"}};
    // Member reads with their mode and compiled text. Each must come out whole under the prefix,
    // e.g. "-" with "p->sizex" gives "((p ele_sizex) negate)".
    const struct {
        const char *text;
        bool bare;
        const char *member;
    } members[] = {
        {"p->sizex", false, "(p ele_sizex)"},
        {"p->sizex", true, "(p ele_sizex)"},
        {"s.length", true, "(s ele_size)"},
        {"p->x1->sizex", false, "((p ele_x1) ele_sizex)"},
        {"s.LENGTH.length", true, "((s ele_size) ele_size)"},
        {"p->x1.length", true, "((p ele_x1) ele_size)"},
        {"a[1]->sizex", false, "((1 a arrayref) ele_sizex)"},
        {"f(x)->sizex", false, "((x f) ele_sizex)"},
        {"a.b.length", true, "((b a arrayref) ele_size)"},
        {"(p)->sizex", false, "(p ele_sizex)"},
    };
    for (const auto &prefix : prefixes) {
        for (const auto &member : members) {
            // The member text wrapped by the prefix's command, the value every form below must
            // contain.
            std::string value = "(" + std::string(member.member) + " " + prefix.command + ")";
            // Five contexts for the same prefixed member: alone, assigned, bracketed, second call
            // argument and left operand of "*". For "-p->sizex", the assigned form expects "(((p
            // ele_sizex) negate) v set)". With 6 prefixes and 10 members, that makes 300 compiles.
            const struct {
                std::string input;
                std::string text;
            } forms[] = {
                {std::string(prefix.text) + member.text, value},
                {"v = " + std::string(prefix.text) + member.text, "(" + value + " v set)"},
                {"(" + std::string(prefix.text) + member.text + ")", value},
                {"f(1, " + std::string(prefix.text) + member.text + ")", "(" + value + " 1 f)"},
                {"(" + std::string(prefix.text) + member.text + " * 2)",
                 "(2 " + value + " multiply)"},
            };
            for (const auto &form : forms) {
                SCOPED_TRACE(std::string(member.bare ? "bare " : "") + form.input);
                // No ResetCompilerState between compiles: the fatal assert stops the test first if
                // one fails.
                Outcome outcome = CompileOne(form.input, member.bare);
                ASSERT_FALSE(outcome.fatal) << outcome.message << ": " << outcome.detail;
                ASSERT_EQ(outcome.results.size(), 1u);
                EXPECT_EQ(outcome.results[0].text, form.text);
                EXPECT_EQ(outcome.remainder, "");
            }
        }
    }
}

// After a postfix "++" or "--" comes a binary operator, whichever it is.
TEST_F(Expression, PostfixThenBinaryOperator) {
    // Binary operators, each with the command it compiles to.
    const struct {
        const char *text;
        const char *command;
    } binaries[] = {{"*", "multiply"},
                    {"/", "divide"},
                    {"%", "modulus"},
                    {"+", "add"},
                    {"-", "subtract"},
                    {"<", "lessthan"},
                    {">=", "equalgreaterthan"},
                    {"==", "equal"},
                    {"!=", "notequal"},
                    {"&", "and"},
                    {"|", "or"},
                    {"^", "xor"},
                    {"&&", "logand"},
                    {"||", "logor"},
                    {"<<", "shiftleft"},
                    {"$", "strcat"}};
    for (const char *postfix : {"++", "--"}) {
        // The first character tells "++" from "--".
        std::string command = postfix[0] == '+' ? "postincrement" : "postdecrement";
        for (const auto &binary : binaries) {
            for (bool bracketed : {false, true}) {
                // No blanks, since at top level a blank after "x++" ends the expression (golden
                // row "x++ * 2" leaves " * 2"). E.g. "y=i++-2" must read "-" as subtraction: "((2
                // (i postdecrement) subtract) y set)" comes only from "--"; "++" gives
                // postincrement.
                std::string text = std::string("y=i") + postfix + binary.text + "2";
                if (bracketed)
                    text = "y=(i" + std::string(postfix) + binary.text + "2)";
                SCOPED_TRACE(text);
                Outcome outcome = CompileOne(text, false);
                ASSERT_FALSE(outcome.fatal) << outcome.message;
                EXPECT_EQ(outcome.results[0].text,
                          "((2 (i " + command + ") " + binary.command + ") y set)");
                EXPECT_EQ(outcome.remainder, "");
            }
        }
    }
}

TEST_F(Expression, GoldenTable) {
    // Besides text, kind and remainder, each row checks the result is bracket-balanced, the
    // writer's open-tail count is unchanged, expression depth is back to 0 and the statement
    // target is current again.
    for (const GoldenRow &row : kGolden) {
        SCOPED_TRACE(std::string(row.bare ? "bare " : "") + row.input);
        // Taken before the compile so any tail left open by it shows as a difference.
        int32_t tails = OpenTailCount();
        Outcome outcome = CompileOne(row.input, row.bare);
        ASSERT_FALSE(outcome.fatal) << outcome.message << ": " << outcome.detail;
        ASSERT_EQ(outcome.results.size(), 1u);
        const zrtoken &result = outcome.results[0];
        ASSERT_TRUE(result.hasText);
        EXPECT_EQ(result.text, row.text);
        // A kind of 0 skips the kind check.
        if (row.kind) {
            EXPECT_EQ(result.kind, row.kind);
        }
        EXPECT_EQ(outcome.remainder, row.remainder);
        EXPECT_TRUE(Balanced(result.text));
        EXPECT_EQ(OpenTailCount(), tails);
        EXPECT_EQ(ExpressionDepth(), 0);
        EXPECT_EQ(CurrentOutputTarget().start, statement);
    }
}

// The flag starts at 7 so each row proves the compiler wrote it. Only rows whose last reduction is
// a plain "=" end at 1, including "a = (b = c)". "x += 2" and a lone "x" end at 0. These compiles
// run in the default non-bare mode and outside CaptureFatal.
TEST_F(Expression, AssignmentFlagFollowsTheLastReduction) {
    struct Row {
        const char *input;
        uint8_t flag;
    } rows[] = {{"x = 5", 1}, {"a = (b = c)", 1}, {"x == 5", 0}, {"x += 2", 0}, {"x", 0}};
    for (const Row &row : rows) {
        SCOPED_TRACE(row.input);
        std::string buffer = row.input;
        char *cursor = &buffer[0];
        uint8_t flag = 7;
        zrtoken result = CompileExpression(&cursor, 0, &flag);
        EXPECT_EQ(flag, row.flag);
    }
}

TEST_F(Expression, NothingToReadGivesTheEmptyToken) {
    // Empty text, a leading blank, a close bracket and a leading binary operator each give a token
    // without text, of kind TOKEN_STRING, with the cursor left where it started.
    for (const char *input : {"", " x", ")", ">5"}) {
        SCOPED_TRACE(input);
        std::string buffer = input;
        char *cursor = &buffer[0];
        uint8_t flag = 0;
        zrtoken result = CompileExpression(&cursor, 0, &flag);
        EXPECT_FALSE(result.hasText);
        EXPECT_EQ(result.kind, (uint32_t)TOKEN_STRING);
        EXPECT_EQ(cursor, &buffer[0]);
    }
}

TEST_F(Expression, LoopIndexRead) {
    // "@loop" reads the index variable named in loopStack at index loopDepth, here "_li1",
    // compiled as "(_li1 at)"; without a loop FatalTable expects "Use of @LOOP with no loop".
    g_State.loopDepth = 1;
    g_State.loopStack[1].liName = "_li1";
    Outcome outcome = CompileOne("@loop", false);
    ASSERT_FALSE(outcome.fatal) << outcome.message;
    EXPECT_EQ(outcome.results[0].text, "(_li1 at)");
}

TEST_F(Expression, NestedTextWithoutTrailingBlank) {
    char out[64] = {};
    // This target is replaced by TearDown's restore, not by this test.
    SetOutputTarget({out, out + sizeof out, "statement"});
    char *cursor = out;
    // The leading blank and the trailing "; note" comment are dropped and no blank is written
    // after the listing; the target start is still out afterwards.
    EmitExpressionText(&cursor, " a + b ; note");
    EXPECT_STREQ(out, "(b a add)");
    EXPECT_EQ(CurrentOutputTarget().start, out);
    // Empty text adds nothing to what is already written.
    EmitExpressionText(&cursor, "");
    EXPECT_STREQ(out, "(b a add)");
}

TEST_F(Expression, TrimAndOperandModes) {
    char text[] = "(a b) \t \t";
    // Spaces and tabs at the end are cut off.
    TrimRight(text);
    EXPECT_STREQ(text, "(a b)");
    struct Row {
        int32_t code;
        int32_t mode;
    } rows[] = {{3, 1},   {43, 1},  {52, 1}, {53, 1}, {54, 1}, {55, 1}, {56, 1},
                {58, -1}, {59, -1}, {1, 0},  {4, 0},  {23, 0}, {24, 0}, {28, 0}};
    // Each code must map to its listed mode exactly: 1, -1 or 0.
    for (const Row &row : rows)
        EXPECT_EQ(OperatorOperandMode(row.code), row.mode) << row.code;
}

// One expected fatal error: input, message and detail, where an empty detail means hasDetail must
// be false.
struct FatalRow {
    std::string input;
    const char *message;
    const char *detail;
};

// n copies of piece joined; n of 0 or less gives an empty string.
std::string Repeat(const char *piece, int n) {
    std::string text;
    for (int i = 0; i < n; i++)
        text += piece;
    return text;
}

TEST_F(Expression, FatalTable) {
    // Limits sit one step above the compiles in LimitsOneBelowTheFatalCompile. 2048 "!" overflow
    // the operators, and 256 "(" nest too deep. A call with 2048 arguments gets the message that
    // mentions missing parentheses, one with 2047 the plain "Item Overflow". String arguments of
    // 40000 and 30000 characters overflow the expression output.
    const FatalRow rows[] = {
        {"a != 1", "Unexpected Text", "!= 1"},
        {"f(!)", "Underflow of items", "lognot"},
        {"x =", "Underflow of items", "set"},
        {Repeat("!", 2048) + "x", "Operator Overflow", ""},
        {"f(" + Repeat("1,", 2047) + "1)", "Item Overflow possible missing closing parentheses",
         ""},
        {"f(" + Repeat("1,", 2046) + "1)", "Item Overflow", ""},
        {"x = a[1", "Missing close brace on array", ""},
        {"x = a[1 2]", "Missing close brace on array", ""},
        {"x = a{1", "Missing close curly brace on array", ""},
        {"x = p->nosuch", "invalid -> operator", ""},
        {"x = @loop", "Use of @LOOP with no loop", ""},
        {Repeat("(", 256) + "x", "Expression nested too deep", ""},
        {"&{ ", "Misplaced brace", "{"},
        // An assignment leaves no value: another one cannot take it as its
        // target, whichever assignment operators they are.
        {"x = y = 3", "Chained assignment", ""},
        {"a = b = c", "Chained assignment", ""},
        {"x = y+z = 1", "Chained assignment", ""},
        {"x += y = 2", "Chained assignment", ""},
        {"x -= y += 1", "Chained assignment", ""},
        {"(x = y = 3)", "Chained assignment", ""},
        {"f(a = b = 1)", "Chained assignment", ""},
        {"x = a[b = c = 1]", "Chained assignment", ""},
        {"a+} ", "Misplaced brace", "}"},
        // One call's text over the expression buffer.
        {"f('" + Repeat("a", 40000) + "', '" + Repeat("b", 30000) + "')", "Output Overflow",
         "expression"},
    };
    // CompileArguments reads on after the first argument, as a statement does, so an error met
    // only in a later argument is reached too.
    for (const FatalRow &row : rows) {
        SCOPED_TRACE(row.input.substr(0, 40));
        Outcome outcome = CompileArguments(row.input, false);
        ASSERT_TRUE(outcome.fatal);
        EXPECT_EQ(outcome.message, row.message);
        EXPECT_EQ(outcome.detail, row.detail);
        // hasDetail is true exactly when a detail is expected.
        EXPECT_EQ(outcome.hasDetail, row.detail[0] != 0);
        // Even after a fatal error the depth is 0 and the caller's target is current again;
        // ResetCompilerState then clears whatever else the error left.
        EXPECT_EQ(ExpressionDepth(), 0);
        EXPECT_EQ(CurrentOutputTarget().start, statement);
        ResetCompilerState();
    }
}

TEST_F(Expression, LimitsOneBelowTheFatalCompile) {
    struct Row {
        std::string input;
        size_t length;
    } rows[] = {
        {Repeat("!", 2047) + "x", 2047 * 9 + 1}, // "(" and " lognot)" per operator
        {"f(" + Repeat("1,", 2045) + "1)", 1 + 2046 * 2 + 2},
        {Repeat("(", 255) + "x" + Repeat(")", 255), 1},
        {"f('" + Repeat("a", 30000) + "', '" + Repeat("b", 30000) + "')", 60000 + 9},
    };
    // Each must compile to a single balanced argument of the exact length.
    for (const Row &row : rows) {
        SCOPED_TRACE(row.input.substr(0, 40));
        Outcome outcome = CompileArguments(row.input, false);
        ASSERT_FALSE(outcome.fatal) << outcome.message;
        ASSERT_EQ(outcome.results.size(), 1u);
        EXPECT_EQ(outcome.results[0].text.size(), row.length);
        EXPECT_TRUE(Balanced(outcome.results[0].text));
    }
}

// Random operator and operand runs end either in a fatal error or in a
// balanced text, with the writer's open-tail count where it started.
TEST_F(Expression, RandomTextsEndBalancedOrFatal) {
    // Fragments joined at random, including unmatched brackets, braces and dangling operators, so
    // many texts fail.
    const char *pieces[] = {"a",     "b",  "1",  "2.5",       "x.y",         "(",    ")",
                            "[",     "]",  "{",  "}",         "+",           "-",    "*",
                            "/",     "=",  "==", "!",         "@",           "&",    "->",
                            "sizex", ",",  ":(", "f(",        "++",          " ",    " ",
                            "cm",    "$",  "<>", "s.charAt(", "Math.floor(", "new ", ".",
                            "'s'",   "+=", "%",  "\"q\"",     "length",      "loop"};
    const size_t n = sizeof pieces / sizeof pieces[0];
    // A fixed seed makes every run compile the same 4000 texts.
    std::mt19937 random(20261216);
    int fatals = 0, compiled = 0;
    for (int i = 0; i < 4000; i++) {
        std::string text;
        // Each text has 1 to 12 pieces.
        int length = 1 + (int)(random() % 12);
        for (int j = 0; j < length; j++)
            text += pieces[random() % n];
        bool bare = random() % 2;
        SCOPED_TRACE(std::string(bare ? "bare " : "") + text);
        // The open-tail count is compared only for texts that compile.
        int32_t tails = OpenTailCount();
        Outcome outcome = CompileArguments(text, bare);
        // Depth and output target must be restored on both outcomes, fatal or not.
        EXPECT_EQ(ExpressionDepth(), 0);
        EXPECT_EQ(CurrentOutputTarget().start, statement);
        if (outcome.fatal) {
            fatals++;
            // A fatal error may leave compiler state behind, so it is reset before the next text.
            ResetCompilerState();
            continue;
        }
        compiled++;
        for (const zrtoken &result : outcome.results)
            EXPECT_TRUE(Balanced(result.text)) << result.text;
        EXPECT_EQ(OpenTailCount(), tails);
    }
    // Both ends are reached, so the property says something about each.
    EXPECT_GT(fatals, 100);
    EXPECT_GT(compiled, 100);
}

// Expressions without blanks or comments, from a small grammar: prefix
// operators, operands, calls, labelled arrays, indexes, attributes, member
// reads, units, postfix "++"/"--" and binary operators.
class ExpressionGenerator {
  public:
    // The seed fixes the whole sequence of generated texts; bare enables the s.charAt form.
    ExpressionGenerator(uint32_t seed, bool bare) : random_(seed), bare_(bare) {}

    // One operand, then while depth < 3 a 35% chance per round of another binary operator and
    // operand. Drawing "->" appends "->sizex" to the text instead of an operator and operand.
    std::string Expression(int depth) {
        std::string text = Unary(depth);
        // From depth 3 on no binaries are added and Postfixed picks only plain operands, so
        // recursion ends.
        while (depth < 3 && Chance(35)) {
            static const char *const binaries[] = {
                "+", "-", "*", "/",  "%",  "<",  ">",  "<=", ">=", "==", "!=", "<>",
                "&", "|", "^", "&&", "||", "<<", ">>", "$",  "+=", "-=", "->"};
            const char *binary = Pick(binaries);
            if (std::string(binary) == "->") {
                text += "->sizex";
                continue;
            }
            text += binary + Unary(depth + 1);
        }
        return text;
    }

  private:
    std::mt19937 random_;
    bool bare_;

    bool Chance(int percent) { return (int)(random_() % 100) < percent; }
    // N is deduced from the array, so the index stays within it.
    template <size_t N> const char *Pick(const char *const (&choices)[N]) {
        return choices[random_() % N];
    }

    std::string Unary(int depth) {
        static const char *const prefixes[] = {"-", "!", "@", "&", "++", "--", "$", "#", "%", "*"};
        // A prefix operator in one case out of five.
        std::string text = Chance(20) ? Pick(prefixes) : "";
        return text + Postfixed(depth);
    }

    std::string Arguments(int depth) {
        std::string text;
        // 0 to 2 comma-separated arguments, each one level deeper.
        int n = (int)(random_() % 3);
        for (int i = 0; i < n; i++)
            text += (i ? "," : "") + Expression(depth + 1);
        return text;
    }

    std::string Postfixed(int depth) {
        static const char *const names[] = {"a", "b", "x", "cnt", "mousex", "length"};
        static const char *const numbers[] = {"1", "2.5", "0x1f"};
        static const char *const units[] = {"cm", "pt", "in", "sizex"};
        std::string text;
        bool closed = false; // ends in a bracket: a unit may follow
        // Below depth 3 there are seven forms: names, numbers, strings, bracketed expressions,
        // calls, labelled arrays, and Math.floor or s.charAt calls. From depth 3 only the first
        // three, which do not recurse.
        switch (depth >= 3 ? random_() % 3 : random_() % 7) {
        case 0:
            text = Pick(names);
            break;
        case 1:
            text = Pick(numbers);
            // A number accepts a unit half the time, giving texts such as "2.5cm".
            closed = !Chance(50);
            break;
        case 2:
            text = Chance(50) ? "'s'" : "\"q\"";
            break;
        case 3:
            text = "(" + Expression(depth + 1) + ")";
            closed = true;
            break;
        case 4:
            text = std::string(Pick(names)) + "(" + Arguments(depth) + ")";
            closed = true;
            break;
        case 5:
            text = "lbl:(" + Arguments(depth) + ")";
            closed = true;
            break;
        default:
            // s.charAt only in bare mode, where it compiles to strcharat0; non-bare it would be
            // read as the word "s.charat".
            text = bare_ && Chance(50) ? "s.charAt(" + Arguments(depth) + ")"
                                       : "Math.floor(" + Arguments(depth) + ")";
            closed = true;
            break;
        }
        // Up to 3 suffixes below depth 3, none deeper.
        int n = depth >= 3 ? 0 : (int)(random_() % 4);
        for (int i = 0; i < n; i++) {
            switch (random_() % 7) {
            case 0:
                text += "[" + Expression(depth + 1) + "]";
                closed = true;
                break;
            case 1:
                text += "{" + Expression(depth + 1) + "}";
                closed = true;
                break;
            case 2:
                text += "." + std::string(Pick(names));
                closed = false;
                break;
            case 3:
                text += Chance(50) ? "++" : "--";
                closed = false;
                break;
            case 4:
                // A unit only after a closed form; closed is cleared either way, so two units
                // never follow each other.
                if (closed)
                    text += Pick(units);
                closed = false;
                break;
            case 5:
                text += ".m(" + Arguments(depth) + ")";
                closed = true;
                break;
            default:
                break;
            }
        }
        return text;
    }
};

// A statement argument and the same expression in brackets mean the same:
// the end of the text reduces what is stacked as a closing bracket does.
TEST_F(Expression, StatementAndBracketedFormsAgree) {
    // compared counts equal outputs, fatal counts shared fatal errors, and compound counts texts
    // refused only without brackets.
    int compared = 0, fatal = 0, compound = 0;
    for (bool bare : {false, true}) {
        // Separate fixed seeds per mode keep both runs repeatable.
        ExpressionGenerator generator(bare ? 1617 : 1216, bare);
        for (int i = 0; i < 3000; i++) {
            std::string text = generator.Expression(0);
            SCOPED_TRACE(std::string(bare ? "bare " : "") + text);
            // The state is reset after each compile so the two forms start alike.
            Outcome plain = CompileOne("v=" + text, bare);
            ResetCompilerState();
            Outcome bracketed = CompileOne("v=(" + text + ")", bare);
            ResetCompilerState();
            // v=x+=1 and v=a&&x+=1 would take what the compound assignment
            // leaves, which is nothing: refused before anything else in the
            // text, where v=(x+=1) keeps the bracketed assignment as its
            // value, as v=(x=1) does.
            if (plain.fatal && plain.message == "Chained assignment" &&
                bracketed.message != plain.message) {
                compound++;
                // The bracketed form may still fail for another reason; if it compiled, its
                // listing must contain an inc or dec reduction.
                if (bracketed.fatal)
                    continue;
                ASSERT_EQ(bracketed.results.size(), 1u);
                const std::string &code = bracketed.results[0].text;
                EXPECT_TRUE(code.find(" inc) ") != std::string::npos ||
                            code.find(" dec) ") != std::string::npos)
                    << code;
                continue;
            }
            // Apart from the compound case, the two forms must agree on failing and, when they
            // fail, on the message.
            ASSERT_EQ(plain.fatal, bracketed.fatal) << plain.message << bracketed.message;
            if (plain.fatal) {
                EXPECT_EQ(plain.message, bracketed.message);
                fatal++;
                continue;
            }
            // Texts that juxtapose operands end early; they say nothing here.
            if (!plain.remainder.empty() || !bracketed.remainder.empty())
                continue;
            // Both forms used all their text here and must give one identical listing.
            ASSERT_EQ(plain.results.size(), 1u);
            ASSERT_EQ(bracketed.results.size(), 1u);
            EXPECT_EQ(plain.results[0].text, bracketed.results[0].text);
            compared++;
        }
    }
    // Minimum counts, so each branch of the comparison is actually exercised.
    EXPECT_GT(compared, 3000);
    EXPECT_GT(fatal, 20);
    EXPECT_GT(compound, 0);
}

} // namespace
