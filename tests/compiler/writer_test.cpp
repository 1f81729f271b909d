// The listing writer and the command table.
#include <gtest/gtest.h>

#include <cstring>
#include <set>
#include <string>

#include "compiler/commands.h"
#include "compiler/lexer.h"
#include "compiler/modular.h"
#include "compiler/writer.h"
#include "runtime/zrcommandnames.h"
#include "runtime/zrruntime.h"
#include "tests/compiler/compiler_fixture.h"
#include "tests/support/run_program.h"

namespace {

// A small output buffer made current for one test.
struct Output {
    // Sixty-four zeroed bytes, with the limit set `size` bytes in, so `size` must not pass 64; the
    // zeros past the text let a test see whether a terminator followed it.
    char buffer[64];
    zroutput previous;
    char *cursor;
    explicit Output(size_t size = 32) {
        memset(buffer, 0, sizeof buffer);
        // SetOutputTarget hands back the target it replaces; keeping it lets the destructor put it
        // back, so one test's buffer never stays current for the next.
        previous = SetOutputTarget({buffer, buffer + size, "test"});
        cursor = buffer;
    }
    ~Output() { SetOutputTarget(previous); }
    // Only the bytes up to the cursor count, so a terminator the writer leaves at the cursor is
    // not part of the text.
    std::string Text() const { return std::string(buffer, (size_t)(cursor - buffer)); }
};

TEST(WriterQuoted, Table) {
    struct Row {
        const char *text;
        const char *written;
    } rows[] = {
        {"abc", "abc"},
        {"", ""},
        {"C:\\a b", "\"C:\\\\a b\""},
        {"say \"hi\"", "\"say \\\"hi\\\"\""},
        {"\"already\"", "\"already\""},
        {"caf\xe9", "\"caf\xe9\""},
        // Bytes the encoder reads as word breaks, strings or comments.
        {"a(b", "\"a(b\""},
        {"a}b", "\"a}b\""},
        {"a;b", "\"a;b\""},
        {"it's", "\"it's\""},
        {"a//b", "\"a//b\""},
        {"a/b", "a/b"},
        {"C:my(1).zrs", "\"C:my(1).zrs\""},
        {"x//y", "\"x//y\""},
        {"a{b", "\"a{b\""},
        {"a)b", "\"a)b\""},
        {"\"x y", "\"x y"},
        {"del\x7f", "del\x7f"},
        {"\x80", "\"\x80\""},
        {"tab\there", "\"tab\there\""},
    };
    // Each row gets a fresh 32-byte target, enough for the longest row quoted. The rows show
    // quoting is chosen by content: "a/b" stays bare but "a//b" is quoted, and "\x7f" stays bare
    // while "\x80" is quoted. Text already starting with a quote is written unchanged.
    for (const Row &row : rows) {
        Output out;
        PutQuoted(&out.cursor, row.text);
        EXPECT_EQ(out.Text(), row.written) << row.text;
        // The writer leaves a zero byte at the cursor after each write.
        EXPECT_EQ(*out.cursor, 0);
    }
}

TEST(WriterWords, IntsSpacesAndCommands) {
    Output out(64);
    PutIntWord(&out.cursor, -12);
    PutIntWord(&out.cursor, 99999);
    // Cleared first, so the check of 1 below can only pass if EmitCommandIdx marked the command.
    g_State.usedCommands[CMD_LINE] = 0;
    EmitCommandIdx(&out.cursor, CMD_LINE);
    // A null pointer and an empty string both add nothing, not even a blank.
    PutStr(&out.cursor, nullptr);
    PutStr(&out.cursor, "");
    PutWord(&out.cursor, "add");
    EXPECT_EQ(out.Text(), "-12 99999 _line add ");
    EXPECT_EQ(g_State.usedCommands[CMD_LINE], 1);
}

// Text that does not fit ends the compile naming the buffer, instead of
// being dropped silently.
TEST(WriterLimit, ExactFitAndOverflow) {
    {
        Output out(8);
        // With a limit of 8, seven bytes fit; the byte left over is where the terminator goes.
        PutStr(&out.cursor, "1234567"); // cursor + 7 is below the limit
        EXPECT_EQ(out.Text(), "1234567");
    }
    EXPECT_EXIT(
        {
            Output out(8);
            PutStr(&out.cursor, "12345678");
        },
        ::testing::ExitedWithCode(1), "");
    // Quoting adds two bytes: "a b c d" is 7 bytes but 9 once quoted, so it stops the compile even
    // though the raw text would fit.
    EXPECT_EXIT(
        {
            Output out(8);
            PutQuoted(&out.cursor, "a b c d"); // 7 bytes fit, 9 quoted do not
        },
        ::testing::ExitedWithCode(1), "");
}

// The report goes to stdout; the child sends it to stderr where the death
// test can read it.
TEST(WriterLimit, OverflowMessageNamesTarget) {
    // With four bytes, "abcd" alone already reaches the limit.
    EXPECT_EXIT(
        {
            StdoutToStderr();
            Output out(4);
            PutStr(&out.cursor, "abcd");
        },
        ::testing::ExitedWithCode(1), "Output Overflow: test");
}

using WriterTest = CompilerTest;

// With the limit 16 bytes after the start, 15 bytes fit and 16 stop the
// compile naming the buffer; every writer function goes through that test.
TEST_F(WriterTest, LimitOfSixteen) {
    // The name given here is what the overflow report carries as its detail.
    UseOutput(16, "expression");
    // Fifteen bytes are the most a 16-byte target holds.
    PutStr(&cursor_, "123456789012345");
    EXPECT_EQ(Written(), "123456789012345");

    // Each row writes at least 16 bytes. PutWord gives 15 plus a blank. PutQuoted sees the space
    // and adds quotes, giving 17. PutNumberedWord gives 12+4 plus a blank, 17. PutFloat gives
    // "123456789.500000", 16. PutIntWord gives 5+11 plus a blank, 17. EmitLabelDef's "_else12
    // _label " is 15, and "x" makes 16. OpenTail adds "(" as the 16th byte.
    struct Row {
        const char *what;
        std::function<void(char **)> write;
    } rows[] = {
        {"PutStr", [](char **c) { PutStr(c, "1234567890123456"); }},
        {"PutWord", [](char **c) { PutWord(c, "123456789012345"); }},
        {"PutQuoted", [](char **c) { PutQuoted(c, "12345 789012345"); }},
        {"PutNumberedWord", [](char **c) { PutNumberedWord(c, "_endfunction", 1234); }},
        {"PutFloat", [](char **c) { PutFloat(c, 123456789.5); }},
        {"PutIntWord",
         [](char **c) {
             PutStr(c, "12345");
             PutIntWord(c, -1234567890);
         }},
        {"EmitLabelDef",
         [](char **c) {
             EmitLabelDef(c, "_else", 12);
             PutStr(c, "x");
         }},
        {"OpenTail",
         [](char **c) {
             PutStr(c, "123456789012345");
             OpenTail(c);
         }},
    };
    for (const Row &row : rows) {
        UseOutput(16, "expression");
        // Fatal runs the writer and returns the error it raised, so the row can check both message
        // and detail.
        zrfatalerror error = Fatal([&] { row.write(&cursor_); });
        EXPECT_EQ(error.message, "Output Overflow") << row.what;
        EXPECT_EQ(error.detail, "expression") << row.what;
    }
}

// Put* variants write no trailing blank; *Word variants add one. Floats use six decimals.
// EmitCommandWord writes a name's table spelling ("Object" becomes "array"), and a nonzero index
// wins over the name given.
TEST_F(WriterTest, NumbersAndLabels) {
    struct Row {
        std::function<void(char **)> write;
        const char *written;
    } rows[] = {
        {[](char **c) { PutInt(c, -5); }, "-5"},
        {[](char **c) { PutIntWord(c, 7); }, "7 "},
        {[](char **c) { PutInt(c, INT32_MIN); }, "-2147483648"},
        {[](char **c) { PutFloat(c, 1.5); }, "1.500000"},
        {[](char **c) { PutFloatWord(c, -0.25); }, "-0.250000 "},
        {[](char **c) { PutFloat(c, 1e20); }, "100000000000000000000.000000"},
        {[](char **c) { PutNumberedWord(c, "_else", 12); }, "_else12 "},
        {[](char **c) { EmitLabelDef(c, "_else", 12); }, "_else12 _label "},
        {[](char **c) { EmitCommandWord(c, nullptr, 0); }, ""},
        {[](char **c) { EmitCommandWord(c, "myproc", 0); }, "myproc "},
        {[](char **c) { EmitCommandWord(c, "Object", 0); }, "array "},
        {[](char **c) { EmitCommandWord(c, "msgbox", 0); }, "messagebox "},
        {[](char **c) { EmitCommandIdx(c, 2); }, "_goto "},
        {[](char **c) { EmitCommandWord(c, "ignored", CMD_SET); }, "set "},
    };
    for (const Row &row : rows) {
        // 512 bytes, so the 317-byte float below also fits.
        UseOutput(512);
        row.write(&cursor_);
        EXPECT_EQ(Written(), row.written);
        EXPECT_EQ(*cursor_, 0) << row.written;
    }
    // The longest %f text of a double is written whole.
    UseOutput(512);
    // The largest double has 309 integer digits: 1 sign + 309 + ".000000" (7) = 317 bytes.
    PutFloat(&cursor_, -1.7976931348623157e308);
    EXPECT_EQ(Written().size(), 317u);
    EXPECT_EQ(Written().substr(0, 4), "-179");
    EXPECT_EQ(Written().substr(310), ".000000");
}

TEST_F(WriterTest, CommandsAreMarkedUsed) {
    // Every mark is cleared, so only the two calls below can set any.
    memset(g_State.usedCommands, 0, sizeof g_State.usedCommands);
    EmitCommandWord(&cursor_, "add", 0);
    EmitCommandWord(&cursor_, "dllload32", 0);
    EXPECT_EQ(g_State.usedCommands[CMD_ADD], 1);
    // "dllload32" marks CMD_DLLLOAD, not its own keyword slot, as the next check confirms.
    EXPECT_EQ(g_State.usedCommands[CMD_DLLLOAD], 1);
    EXPECT_EQ(g_State.usedCommands[KW_DLLLOAD32], 0);
}

// ")" and "}" take the place of the blank before them, never a byte before
// the buffer's start.
TEST_F(WriterTest, TailsAndLookBack) {
    // OpenTail writes "(" and counts an open tail. The close writes the name, then puts ")" where
    // the blank after it stood, and adds a fresh blank.
    OpenTail(&cursor_);
    PutWord(&cursor_, "a");
    PutWord(&cursor_, "b");
    EXPECT_EQ(OpenTailCount(), 1);
    EmitCommandClose(&cursor_, "add", 0);
    EXPECT_EQ(Written(), "(a b add) ");
    EXPECT_EQ(OpenTailCount(), 0);

    UseOutput(64);
    OpenTail(&cursor_);
    // A tail closed with nothing inside still gives "(f) ".
    EmitCommandClose(&cursor_, "f", 0);
    EXPECT_EQ(Written(), "(f) ");

    UseOutput(64);
    OpenBlockTail(&cursor_);
    OpenTail(&cursor_);
    PutWord(&cursor_, "x");
    // The inner close drops the count to 1, leaving only the block open. CloseBlockTail then
    // writes "}" over the blank after "atref)".
    EmitCommandCloseIdx(&cursor_, CMD_ATREF);
    EXPECT_EQ(OpenTailCount(), 1);
    CloseBlockTail(&cursor_);
    EXPECT_EQ(Written(), "{(x atref)} ");
    EXPECT_EQ(OpenTailCount(), 0);

    // A blank just before the start of the buffer is not the buffer's.
    std::vector<char> text = {' ', 0, 0, 0, 0, 0, 0, 0};
    // The target starts at text[1], so the blank at text[0] lies outside it.
    SetOutputTarget({&text[1], &text[7], "test"});
    char *cursor = &text[1];
    OpenTail(&cursor);
    // The cursor goes back to the start, over the "(", so the brace is written with no blank of
    // the buffer before it. It must land at text[1] and leave text[0] as it was.
    cursor = &text[1];
    CloseBlockTail(&cursor);
    EXPECT_EQ(std::string(&text[0], 3), " } ");
}

TEST_F(WriterTest, CloseWithoutTail) {
    struct Row {
        const char *what;
        std::function<void(char **)> write;
    } rows[] = {
        {"CloseBlockTail", [](char **c) { CloseBlockTail(c); }},
        {"EmitCommandClose", [](char **c) { EmitCommandClose(c, "f", 0); }},
        {"second close",
         [](char **c) {
             OpenTail(c);
             // Slot 16 is "add" in the table; this close uses up the one open tail, so the
             // CloseBlockTail that follows has none.
             EmitCommandCloseIdx(c, 16);
             CloseBlockTail(c);
         }},
    };
    for (const Row &row : rows) {
        // Zeroed for each row, since a row's own OpenTail would otherwise carry over.
        g_State.openTails = 0;
        zrfatalerror error = Fatal([&] { row.write(&cursor_); });
        EXPECT_EQ(error.message, "Command without tail") << row.what;
        // This error carries no detail, unlike the overflow report.
        EXPECT_FALSE(error.hasDetail) << row.what;
    }
}

TEST_F(WriterTest, TokenTextAsWritten) {
    ASSERT_FALSE(IsBareVariableMode());
    zrtoken tokens[] = {
        MakeToken("x", TOKEN_WORD), MakeToken("True", TOKEN_WORD),
        MakeToken("f", TOKEN_CALL), MakeCompiledToken("(1 2 add)"),
        MakeNumberToken("2.5"),     MakeStringToken("\"s\" tail", 3),
        MakeEmptyToken(),
    };
    for (const zrtoken &token : tokens)
        PutTokenWord(&cursor_, token);
    // Every token is followed by a blank. The string token is given length 3, so only "\"s\"" of
    // its text is written. The empty token adds just its blank, giving the doubled blank at the
    // end.
    EXPECT_EQ(Written(), "x True f (1 2 add) 2.5 \"s\"  ");
}

// In bare-variable mode words are variables; other kinds stay as they are.
TEST_F(WriterTest, TokenTextBareModeConstantsAndOtherKinds) {
    // A zero atVarFlag selects bare-variable mode.
    g_State.atVarFlag = 0;
    ASSERT_TRUE(IsBareVariableMode());
    struct Row {
        zrtoken token;
        const char *written;
    } rows[] = {
        {MakeToken("True", TOKEN_WORD), "1"},
        {MakeToken("false", TOKEN_WORD), "0"},
        {MakeToken("FALSE", TOKEN_WORD), "0"},
        {MakeStringToken("\"s\"", 3), "\"s\""},
        {MakeStringToken("\"true\"", 6), "\"true\""},
        {MakeNumberToken("12"), "12"},
        {MakeCompiledToken("x"), "x"},
        {MakeToken("true", TOKEN_CALL), "true"},
    };
    for (const Row &row : rows) {
        UseOutput(64);
        // PutTokenText writes no blank. Only word tokens are changed: True and false in any case
        // become 1 and 0, while strings, numbers, compiled text and calls pass as they are.
        PutTokenText(&cursor_, row.token);
        EXPECT_EQ(Written(), row.written);
    }
}

// A lone brace written as a word would read as a tail or pop in the code.
TEST_F(WriterTest, MisplacedBrace) {
    // The refusal holds in both modes.
    for (uint8_t flag : {1, 0}) {
        g_State.atVarFlag = flag;
        for (const char *brace : {"{", "}"}) {
            zrfatalerror error =
                Fatal([&] { PutTokenWord(&cursor_, MakeToken(brace, TOKEN_WORD)); });
            EXPECT_EQ(error.message, "Misplaced brace");
            EXPECT_EQ(error.detail, brace);
        }
    }
    // Braces as strings, compiled text or within a longer word are text.
    g_State.atVarFlag = 1;
    UseOutput(64);
    // Only a whole word token "{" or "}" is refused; the same brace in a string, compiled text or
    // a longer word is written.
    PutTokenWord(&cursor_, MakeStringToken("\"{\"", 3));
    PutTokenWord(&cursor_, MakeCompiledToken("}"));
    PutTokenWord(&cursor_, MakeToken("{x", TOKEN_WORD));
    EXPECT_EQ(Written(), "\"{\" } {x ");
}

TEST(CommandTableTest, SlotsAndNumbers) {
    std::set<std::string> names;
    // Slot 0 is skipped; every other slot must hold a name, and no name may appear twice.
    for (int i = 1; i < ZR_COMMAND_SLOTS; i++) {
        ASSERT_NE(CommandTable[i], nullptr) << i;
        EXPECT_TRUE(names.insert(CommandTable[i]).second) << "duplicate " << CommandTable[i];
    }
    struct Row {
        int number;
        const char *name;
    } rows[] = {{1, "_call"},         {10, "_line"},
                {13, "_tail"},        {14, "abs"},
                {16, "add"},          {31, "array"},
                {65, "atref"},        {628, "messagebox"},
                {720, "scriptmerge"}, {722, "scriptreplace"},
                {733, "set"},         {1490, "xor"},
                {1491, "."},          {1492, "{"},
                {1493, "}"},          {1494, "beginloop"},
                {1507, "for"},        {1521, "msgbox"},
                {1534, "with"}};
    for (const Row &row : rows)
        EXPECT_STREQ(CommandTable[row.number], row.name) << row.number;
    // The leading entries must match the runtime's table index for index; entries past that count,
    // such as "{" and "msgbox", are not compared.
    for (int i = 1; i <= ZR_RUNTIME_COMMAND_COUNT; i++)
        EXPECT_STREQ(CommandTable[i], RuntimeCommandTable[i]) << i;
}

} // namespace
