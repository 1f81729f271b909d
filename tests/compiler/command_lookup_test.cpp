// Command names to numbers: the lookup order (object, method aliases, the
// exact rewrites, the dictionary, the keywords that are runtime commands),
// the alias table, the sorted-table search and ASCII lower-casing.
#include <string>

#include "compiler/commands.h"
#include "tests/compiler/compiler_fixture.h"

namespace {

using CommandLookupTest = CompilerTest;

TEST_F(CommandLookupTest, Table) {
    struct Row {
        const char *name;
        zrcommand number;
    } rows[] = {
        {"Object", 31},
        {"method_charat", 767},
        {"method_foo", 0},
        {"ele_length", 286},
        {"parseint", 514},
        {"parsefloat", 376},
        {"msgbox", 628},
        {"dllload32", 162},
        {"Add", 0},
        {"add", 16},
        {"OBJECT", 31},
        {"method_math_max", 591},
        {"method_length", 286},
        {"dllsetup32", 164},
        {"method_Charat", 0},
        {"oBJECT", 31},
        {"Method_charat", 0},
        {"ELE_LENGTH", 0},
        {"parseInt", 0},
        {"objects", 0},
        // Pseudo-commands, punctuation and keywords are found at their numbers.
        {"_call", 1},
        {"_tail", 13},
        {"xor", 1490},
        {".", 1491},
        {"{", 1492},
        {"}", 1493},
        {"beginloop", 1494},
        {"with", 1534},
        {"messagebox", 628},
        // Names after the table's out-of-order places.
        {"qmclose", 404},
        {"global", 406},
        {"tavikicon", 410},
        // Exact bytes: no trimming, no folding of other names.
        {"add ", 0},
        {"", 0},
        {"ELE_LENGTH", 0},
        {"method_", 0},
        {"method_add", 0},
        {nullptr, 0},
    };
    for (const Row &row : rows)
        EXPECT_EQ(LookupCommand(row.name), row.number) << (row.name ? row.name : "(null)");
}

// Every table name finds its own number through the dictionary, apart from
// the three keywords that stand for runtime commands.
TEST_F(CommandLookupTest, EveryNameFindsItsNumber) {
    for (zrcommand n = 1; n < ZR_COMMAND_SLOTS; n++) {
        zrcommand expected = n == KW_DLLLOAD32    ? CMD_DLLLOAD
                             : n == KW_DLLSETUP32 ? CMD_DLLSETUP
                             : n == KW_MSGBOX     ? CMD_MESSAGEBOX
                                                  : n;
        ASSERT_EQ(LookupCommand(CommandTable[n]), expected) << CommandTable[n];
    }
}

// The first lookup of a file builds the dictionary in that file's store;
// after the next file's store and reset the lookups still work.
TEST_F(CommandLookupTest, SecondStoreStillLooksUp) {
    EXPECT_EQ(LookupCommand("add"), 16);
    EXPECT_NE(CommandTable[0], nullptr);
    for (int file = 0; file < 2; file++) {
        ZR_ItemsFree();
        ZR_ItemsInit(0);
        ResetCompilerState();
        EXPECT_EQ(CommandTable[0], nullptr);
        EXPECT_EQ(LookupCommand("set"), 733) << file;
        EXPECT_EQ(LookupCommand("method_trim"), LookupCommand("strtrim")) << file;
        EXPECT_EQ(LookupCommand("nosuchname"), 0) << file;
    }
}

// The index made at compile time is the one the lookup makes from the table
// at its first use.
TEST_F(CommandLookupTest, BuiltInIndexIsTheLookupsOwn) {
    zrnametextindex made{};
    EXPECT_EQ(ZR_NameTableLookupText(CommandNameTable(), ZR_COMMAND_SLOTS, "add", &made), 16);
    const zrnametextindex *builtIn = CommandTextIndex();
    ASSERT_NE(made.slots, nullptr);
    ASSERT_EQ(made.mask, builtIn->mask);
    for (uint32_t place = 0; place <= made.mask; place++)
        ASSERT_EQ(made.slots[place], builtIn->slots[place]) << place;
    delete[] made.slots;
}

TEST(MethodAliases, OrderAndTargets) {
    int mathMax = 0;
    for (const zrmethodalias &alias : MethodAliasTable) {
        ASSERT_NE(alias.method, nullptr);
        ASSERT_NE(alias.command, nullptr);
        if (std::string(alias.method) == "math_max")
            mathMax++;
    }
    EXPECT_EQ(mathMax, 2);
    EXPECT_STREQ(MethodAliasTable[0].method, "length");
    EXPECT_STREQ(MethodAliasTable[0].command, "ele_size");
    EXPECT_STREQ(MethodAliasTable[ZR_METHOD_ALIASES - 1].method, "math_tan");
    EXPECT_STREQ(MethodAliasTable[ZR_METHOD_ALIASES - 1].command, "tan");
}

// Every alias names a command of the table.
TEST_F(CommandLookupTest, AliasTargetsAreCommands) {
    for (const zrmethodalias &alias : MethodAliasTable) {
        std::string method = std::string("method_") + alias.method;
        EXPECT_GT(LookupCommand(alias.command), 0) << alias.command;
        EXPECT_EQ(LookupCommand(method.c_str()), LookupCommand(alias.command)) << method;
    }
}

TEST(FindNameSortedTest, Table) {
    const char *const table[] = {"", "alpha", "beta", "delta", "gamma", "zeta"};
    struct Row {
        const char *name;
        int32_t slot;
    } rows[] = {
        {"alpha", 1}, {"beta", 2}, {"delta", 3}, {"gamma", 4}, {"zeta", 5},  {"Alpha", 0},
        {"aaa", 0},   {"eta", 0},  {"zz", 0},    {"", 0},      {nullptr, 0},
    };
    for (const Row &row : rows)
        EXPECT_EQ(FindNameSorted(row.name, table, 6), row.slot) << (row.name ? row.name : "(null)");
    // An even count and a one-slot table.
    EXPECT_EQ(FindNameSorted("gamma", table, 5), 4);
    EXPECT_EQ(FindNameSorted("zeta", table, 5), 0);
    EXPECT_EQ(FindNameSorted("alpha", table, 1), 0);
}

TEST(StrLowerTest, AsciiOnly) {
    char text[] = "Start_LABEL9 \xC4\xE9Z@[";
    StrLower(text);
    EXPECT_STREQ(text, "start_label9 \xC4\xE9z@[");
    StrLower(nullptr);
}

} // namespace
