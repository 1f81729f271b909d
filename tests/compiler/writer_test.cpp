// The listing writer and the command table.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstring>
#include <set>
#include <string>

#include "compiler/commands.h"
#include "compiler/modular.h"
#include "compiler/writer.h"
#include "runtime/zrcommandnames.h"
#include "runtime/zrruntime.h"

namespace {

// A small output buffer made current for one test.
struct Output {
    char buffer[64];
    zroutput previous;
    char *cursor;
    explicit Output(size_t size = 32)
    {
        memset(buffer, 0, sizeof buffer);
        previous = SetOutputTarget({buffer, buffer + size, "test"});
        cursor = buffer;
    }
    ~Output() { SetOutputTarget(previous); }
    std::string Text() const { return std::string(buffer, (size_t)(cursor - buffer)); }
};

TEST(WriterQuoted, Table)
{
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
    };
    for (const Row &row : rows) {
        Output out;
        PutQuoted(&out.cursor, row.text);
        EXPECT_EQ(out.Text(), row.written) << row.text;
        EXPECT_EQ(*out.cursor, 0);
    }
}

TEST(WriterWords, IntsSpacesAndCommands)
{
    Output out(64);
    PutIntWord(&out.cursor, -12);
    PutIntWord(&out.cursor, 99999);
    UsedCommands[CMD_LINE] = 0;
    EmitCommandIdx(&out.cursor, CMD_LINE);
    PutStr(&out.cursor, nullptr);
    PutStr(&out.cursor, "");
    PutWord(&out.cursor, "add");
    EXPECT_EQ(out.Text(), "-12 99999 _line add ");
    EXPECT_EQ(UsedCommands[CMD_LINE], 1);
}

// Text that does not fit ends the compile naming the buffer, instead of
// being dropped silently.
TEST(WriterLimit, ExactFitAndOverflow)
{
    {
        Output out(8);
        PutStr(&out.cursor, "1234567");  // cursor + 7 is below the limit
        EXPECT_EQ(out.Text(), "1234567");
    }
    EXPECT_EXIT(
        {
            Output out(8);
            PutStr(&out.cursor, "12345678");
        },
        ::testing::ExitedWithCode(1), "");
    EXPECT_EXIT(
        {
            Output out(8);
            PutQuoted(&out.cursor, "a b c d");  // 7 bytes fit, 9 quoted do not
        },
        ::testing::ExitedWithCode(1), "");
}

// The report goes to stdout; the child sends it to stderr where the death
// test can read it.
TEST(WriterLimit, OverflowMessageNamesTarget)
{
    EXPECT_EXIT(
        {
            dup2(2, 1);
            Output out(4);
            PutStr(&out.cursor, "abcd");
        },
        ::testing::ExitedWithCode(1), "ERROR Output Overflow: test");
}

TEST(CommandTableTest, SlotsAndNumbers)
{
    std::set<std::string> names;
    EXPECT_EQ(CommandTable[0], nullptr);
    for (int i = 1; i < ZR_COMMAND_SLOTS; i++) {
        ASSERT_NE(CommandTable[i], nullptr) << i;
        EXPECT_TRUE(names.insert(CommandTable[i]).second) << "duplicate " << CommandTable[i];
    }
    struct Row {
        int number;
        const char *name;
    } rows[] = {{1, "_call"},   {10, "_line"},    {13, "_tail"},  {14, "abs"},
                {16, "add"},    {31, "array"},    {65, "atref"},  {628, "messagebox"},
                {720, "scriptmerge"}, {722, "scriptreplace"}, {733, "set"}, {1490, "xor"},
                {1491, "."},    {1492, "{"},      {1493, "}"},    {1494, "beginloop"},
                {1507, "for"},  {1521, "msgbox"}, {1534, "with"}};
    for (const Row &row : rows)
        EXPECT_STREQ(CommandTable[row.number], row.name) << row.number;
    for (int i = 1; i <= ZR_RUNTIME_COMMAND_COUNT; i++)
        EXPECT_STREQ(CommandTable[i], RuntimeCommandTable[i]) << i;
}

}  // namespace
