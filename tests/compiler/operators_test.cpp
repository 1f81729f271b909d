// The operator table: precedence, operand count and command of every code,
// and every command name is one the command table knows.
#include <gtest/gtest.h>

#include "compiler/commands.h"
#include "compiler/compilestate.h"
#include "compiler/lexer.h"
#include "compiler/source.h"
#include "runtime/zrruntime.h"

namespace {

// Each test starts from a fresh item store and reset compiler state, with the atvar flag on and a
// source name set. TearDown frees the store, so table lookups never see items left by an earlier
// test.
struct OperatorTableTest : ::testing::Test {
    void SetUp() override {
        ZR_ItemsInit(0);
        ResetCompilerState();
        g_State.atVarFlag = 1;
        SetCurrentSourceName("C:\\s\\demo.zrs");
    }
    void TearDown() override { ZR_ItemsFree(); }
};

TEST_F(OperatorTableTest, EveryCode) {
    // A null row command means the name lookup must return null, which is not the same as the
    // empty string expected for code 24.
    const char *none = nullptr;
    struct Row {
        int32_t code;
        int32_t precedence;
        int32_t count;
        const char *command;
    } rows[] = {
        {1, 4, -2, "add"},
        {2, 8, -2, "and"},
        {3, -1, 2, none},
        {4, -1, 1, "at"},
        {5, 12, 0, "arrayref"},
        {6, 12, 0, none},
        {7, 3, -2, "divide"},
        {8, 7, -2, "equal"},
        {9, 5, -2, "equalgreaterthan"},
        {10, 5, -2, "equallessthan"},
        {11, 5, -2, "greaterthan"},
        {12, 5, -2, "lessthan"},
        {13, 9, -2, "logand"},
        {14, 6, 1, "lognot"},
        {15, 10, -2, "logor"},
        {16, 1, 1, "memgetbyte"},
        {17, 1, 1, "memgetlong"},
        {18, 1, 1, "memgetword"},
        {19, 3, -2, "modulus"},
        {20, 3, -2, "multiply"},
        {21, 1, 1, "negate"},
        {22, 7, -2, "notequal"},
        {23, -999, 0, "arrayref"},
        {24, -999, 1, ""},
        {25, 12, 0, none},
        {26, 8, -2, "or"},
        {27, 0, 1, "positive"},
        {28, 11, -2, "set"},
        {29, 8, -2, "shiftleft"},
        {30, 8, -2, "shiftright"},
        {31, 0, 1, "str"},
        {32, 5, -2, "strcat"},
        {33, 4, -2, "subtract"},
        {34, 8, -2, "xor"},
        {35, -999, 1, "arraylabel"},
        {36, 1, 0, "toinches"},
        {37, 1, 0, "tomicrometers"},
        {38, 1, 0, "tomillimeters"},
        {39, 1, 0, "tocentimeters"},
        {40, 1, 0, "topercentage"},
        {41, 1, 0, "topoints"},
        {42, 1, 0, "topicas"},
        {43, -1, 1, "varreference"},
        {44, 1, 0, "topixels"},
        {45, 1, 0, "topixelsx"},
        {46, 1, 0, "topixelsy"},
        {47, 1, 0, "tosize"},
        {48, 1, 0, "tosizex"},
        {49, 1, 0, "tosizey"},
        {50, -998, 0, "arrayaref"},
        {51, 13, 0, "arrayaref"},
        {52, -1000, -2, "arrayref"},
        {53, -997, 1, "preincrement"},
        {54, -997, 1, "predecrement"},
        {55, -997, 1, "postincrement"},
        {56, -997, 1, "postdecrement"},
        {57, -1000, -2, none},
        {58, 7, -2, "inc"},
        {59, 7, -2, "dec"},
    };
    // The row count must match the loop bound of 59, so adding or dropping a row without updating
    // both fails here.
    ASSERT_EQ(sizeof rows / sizeof rows[0], 59u);
    for (int32_t i = 0; i < 59; i++) {
        const Row &row = rows[i];
        // Rows must run in code order, so index i holds code i+1; a missing row shifts every later
        // code and stops the test at that point.
        ASSERT_EQ(row.code, i + 1);
        EXPECT_EQ(OperatorPriority(row.code), row.precedence) << row.code;
        EXPECT_EQ(OperatorOperandCount(row.code), row.count) << row.code;
        const char *name = OperatorCommandName(row.code);
        if (!row.command) {
            EXPECT_EQ(name, nullptr) << row.code;
            continue;
        }
        ASSERT_NE(name, nullptr) << row.code;
        EXPECT_STREQ(name, row.command) << row.code;
        // An empty but non-null name, as for code 24, is compared and then skipped, because there
        // is nothing to look up in the command table.
        if (*name) {
            EXPECT_GT(LookupCommand(name), 0) << name;
        }
    }
    // "addcat" is in no row, so its presence in the command table is checked separately.
    EXPECT_GT(LookupCommand("addcat"), 0);

    // Code 0 means no operator: its priority of 999999 is larger than every row's, so any real
    // operator binds tighter than it.
    EXPECT_EQ(OperatorPriority(0), 999999);
    EXPECT_EQ(OperatorOperandCount(0), 0);
    EXPECT_EQ(OperatorCommandName(0), nullptr);
    // Codes outside 0 to 59 give priority 0, unlike code 0, along with no operands and a null
    // name.
    for (int32_t code : {-1, 60, 1000}) {
        EXPECT_EQ(OperatorPriority(code), 0) << code;
        EXPECT_EQ(OperatorOperandCount(code), 0) << code;
        EXPECT_EQ(OperatorCommandName(code), nullptr) << code;
    }
}

// A lower priority number binds tighter: code 20 has 3 and code 1 has 4, so 20 wins. Equal
// priorities give false in both orders.
TEST_F(OperatorTableTest, BindsTighter) {
    EXPECT_TRUE(OperatorBindsTighter(20, 1));   // '*' before '+'
    EXPECT_FALSE(OperatorBindsTighter(1, 33));  // '+' and '-' are equal
    EXPECT_FALSE(OperatorBindsTighter(28, 13)); // '=' is looser than "&&"
    EXPECT_TRUE(OperatorBindsTighter(52, 23));  // member before index
    EXPECT_TRUE(OperatorBindsTighter(1, 0));    // anything before no operator
    // "->" before the prefix "-", "+", "$", "*", "#" and "%"; level with
    // "@" and "&"; after member reads and brackets.
    for (int32_t prefix : {21, 27, 31, 16, 17, 18})
        EXPECT_TRUE(OperatorBindsTighter(3, prefix)) << prefix;
    // Codes 4 and 43 share priority -1 with code 3, so neither side binds tighter than the other.
    for (int32_t prefix : {4, 43}) {
        EXPECT_FALSE(OperatorBindsTighter(3, prefix)) << prefix;
        EXPECT_FALSE(OperatorBindsTighter(prefix, 3)) << prefix;
    }
    // These postfix codes have priorities from -1000 to -997, all below the -1 of code 3.
    for (int32_t postfix : {52, 23, 50, 55})
        EXPECT_TRUE(OperatorBindsTighter(postfix, 3)) << postfix;
}

} // namespace
