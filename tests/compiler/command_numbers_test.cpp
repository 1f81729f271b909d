// Every command number the compiler names stands at the slot of its name in
// the command table, and the table's ranges end where their bounds say: a
// renumbered table fails here before any code word goes wrong.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "compiler/commands.h"
#include "runtime/zrcommandnames.h"

namespace {

struct NamedCommand {
    const char *name;
    zrcommand number;
    const char *text;
};

const NamedCommand kNamed[] = {
#define ZR_NAMED_COMMAND_ROW(name, number, text) {#name, name, text},
    ZR_NAMED_COMMANDS(ZR_NAMED_COMMAND_ROW)
#undef ZR_NAMED_COMMAND_ROW
};

TEST(CommandNumbers, EachNameStandsAtItsSlot) {
    for (const NamedCommand &named : kNamed) {
        ASSERT_GT(named.number, 0) << named.name;
        ASSERT_LT(named.number, ZR_COMMAND_SLOTS) << named.name;
        EXPECT_STREQ(CommandTable[named.number], named.text) << named.name;
        if (named.number <= ZR_RUNTIME_COMMAND_COUNT) {
            EXPECT_STREQ(RuntimeCommandTable[named.number], named.text) << named.name;
        }
    }
}

// The prefix tells the range: CMD_ up to the punctuation words, KW_ after.
TEST(CommandNumbers, PrefixMatchesTheRange) {
    for (const NamedCommand &named : kNamed) {
        bool keyword = strncmp(named.name, "KW_", 3) == 0;
        EXPECT_TRUE(keyword || strncmp(named.name, "CMD_", 4) == 0) << named.name;
        EXPECT_EQ(keyword, named.number >= ZR_FIRST_KEYWORD) << named.name;
    }
}

// Each number is named once.
TEST(CommandNumbers, NoNumberNamedTwice) {
    for (size_t i = 0; i < sizeof kNamed / sizeof kNamed[0]; i++)
        for (size_t j = i + 1; j < sizeof kNamed / sizeof kNamed[0]; j++)
            EXPECT_NE(kNamed[i].number, kNamed[j].number)
                << kNamed[i].name << " and " << kNamed[j].name;
}

TEST(CommandNumbers, RangeBounds) {
    // The runtime commands, then ".", "{", "}", then the keywords to the end.
    EXPECT_EQ(CMD_XOR, ZR_RUNTIME_COMMAND_COUNT);
    EXPECT_EQ(CMD_DOT, ZR_RUNTIME_COMMAND_COUNT + 1);
    EXPECT_EQ(CMD_OPENBRACE, CMD_DOT + 1);
    EXPECT_EQ(CMD_CLOSEBRACE, CMD_DOT + 2);
    EXPECT_EQ(ZR_FIRST_KEYWORD, CMD_CLOSEBRACE + 1);
    EXPECT_EQ(ZR_LAST_KEYWORD, ZR_COMMAND_SLOTS - 1);
    // Every keyword slot holds a word of letters and digits.
    for (zrcommand n = ZR_FIRST_KEYWORD; n <= ZR_LAST_KEYWORD; n++) {
        ASSERT_NE(CommandTable[n], nullptr) << n;
        EXPECT_EQ(strspn(CommandTable[n], "abcdefghijklmnopqrstuvwxyz0123456789"),
                  strlen(CommandTable[n]))
            << n;
    }
}

} // namespace
