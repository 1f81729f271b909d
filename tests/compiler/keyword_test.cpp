// Keyword lookup with its rewrites, and the "ele_" and "var_" member
// commands.
#include <gtest/gtest.h>

#include <string>

#include "compiler/compilestate.h"
#include "compiler/lexer.h"
#include "compiler/statement.h"
#include "compiler/testing.h"
#include "runtime/zrruntime.h"
#include "tests/support/run_program.h"

namespace {

// Every test starts with a fresh store, a reset compiler state and an empty loop stack, and
// empties the stack again afterwards, so no loop record reaches the next test's lookups.
struct KeywordTest : ::testing::Test {
    void SetUp() override {
        ZR_ItemsInit(0);
        ResetCompilerState();
        ClearLoops();
    }
    void TearDown() override {
        ClearLoops();
        ZR_ItemsFree();
    }
    // Only slots 0 to 2 are wiped: PushLoop writes from slot 1 up, and no test here pushes more
    // than two records.
    static void ClearLoops() {
        for (int32_t i = 0; i <= 2; i++)
            g_State.loopStack[i] = zrlooprecord();
        g_State.loopDepth = 0;
    }
    // A loop record straight onto the stack, as the loop statements push it.
    static void PushLoop(uint8_t isWhile, const char *indexName) {
        // The depth is raised first, so the first record lands in slot 1 and slot 0 is never
        // written.
        g_State.loopDepth++;
        zrlooprecord &record = g_State.loopStack[g_State.loopDepth];
        record.isWhile = isWhile;
        record.liName = indexName;
    }
};

// The lookup lower-cases the word in place and gives its command number, or 0. "var" gets a number
// only at the start of a statement, while "Local" gets the same number anywhere. "ImageCentre" is
// rewritten to "imagecenter", but "centrex", with no command either way, keeps its spelling. A
// 32-letter word is still lower-cased; a 33-letter one is left exactly as written.
TEST_F(KeywordTest, LookupTable) {
    struct Row {
        const char *word;
        uint8_t atStart;
        zrcommand number;
        const char *after;
    } rows[] = {
        {"VAR", 1, 580, "var"},
        {"var", 0, 0, "var"},
        {"Local", 0, 580, "local"},
        {"imagecentre", 0, 430, "imagecenter"},
        {"colourdialog", 0, 84, "colordialog"},
        {"ImageCentre", 1, 430, "imagecenter"},
        {"centrex", 0, 0, "centrex"}, // no command either way: word kept
        {"Add", 0, 16, "add"},
        {"MsgBox", 1, 628, "msgbox"},
        {"while", 1, 1533, "while"},
        {"nosuchword", 0, 0, "nosuchword"},
        {"", 0, 0, ""},
        {"ABCDEFGHIJKLMNOPQRSTUVWXYZABCDEF", 0, 0, "abcdefghijklmnopqrstuvwxyzabcdef"},
        {"ABCDEFGHIJKLMNOPQRSTUVWXYZABCDEFG", 0, 0, "ABCDEFGHIJKLMNOPQRSTUVWXYZABCDEFG"},
    };
    for (const Row &row : rows) {
        // The word is copied because the lookup rewrites its argument.
        std::string word = row.word;
        EXPECT_EQ(LookupKeyword(word, row.atStart), row.number) << row.word;
        EXPECT_EQ(word, row.after) << row.word;
    }
}

// Only the top record counts. Under a WHILE, both NEXT and ENDLOOP become "endwhile" with its
// number. Under a plain loop they keep their own words, even with the plain outer record below.
TEST_F(KeywordTest, EndloopFollowsTheInnermostLoop) {
    struct Row {
        uint8_t isWhile;
        const char *word;
        zrcommand number;
        const char *after;
    } rows[] = {
        {1, "next", 1505, "endwhile"},
        {1, "EndLoop", 1505, "endwhile"},
        {0, "next", 1522, "next"},
        {0, "ENDLOOP", 1503, "endloop"},
    };
    for (const Row &row : rows) {
        PushLoop(0, "");
        PushLoop(row.isWhile, "");
        std::string word = row.word;
        EXPECT_EQ(LookupKeyword(word, 1), row.number) << row.word;
        EXPECT_EQ(word, row.after) << row.word;
        ClearLoops();
    }
}

// In the child, stdout is sent to stderr so the death test sees the message. With no loop on the
// stack, either word exits with status 1.
TEST_F(KeywordTest, EndloopWithoutLoopIsFatal) {
    for (const char *text : {"next", "endloop"}) {
        EXPECT_EXIT(
            {
                StdoutToStderr();
                std::string word = text;
                LookupKeyword(word, 1);
            },
            ::testing::ExitedWithCode(1), "endloop without beginloop\n");
    }
}

TEST_F(KeywordTest, MemberCommands) {
    EXPECT_EQ(LookupEleCommand("length"), 286);
    EXPECT_EQ(LookupEleCommand("Length"), 286);
    EXPECT_EQ(LookupEleCommand("nosuchmember"), 0);
    // "ele_" + 29 characters is over the keyword limit.
    EXPECT_EQ(LookupEleCommand("length" + std::string(23, 'x')), 0);

    // A known member gives a positive number and leaves the name as written, case included; an
    // unknown one gives 0.
    std::string name = "MouseUp";
    EXPECT_GT(LookupVarCommand(name), 0);
    EXPECT_EQ(name, "MouseUp");
    name = "x";
    EXPECT_EQ(LookupVarCommand(name), 0);
    EXPECT_EQ(name, "x");
}

TEST_F(KeywordTest, VarCommandResolvesLoop) {
    // @LOOP passes over the WHILE on top and names the index of the loop below it. The name is
    // rewritten and the result is 0.
    PushLoop(0, "_li3");
    PushLoop(1, "");
    std::string name = "LOOP";
    EXPECT_EQ(LookupVarCommand(name), 0);
    EXPECT_EQ(name, "_li3");
}

TEST_F(KeywordTest, VarCommandLoopWithoutLoopIsFatal) {
    EXPECT_EXIT(
        {
            StdoutToStderr();
            std::string name = "loop";
            LookupVarCommand(name);
        },
        ::testing::ExitedWithCode(1), "Use of @LOOP with no loop\n");
}

// Each keyword compiler has one shape, and a form only beside the compiler
// that takes it; the keywords the dispatcher handles itself have none.
TEST(KeywordCompilersTable, OneShapeARow) {
    // Over every keyword, a row sets at most one of the three handlers, and a form appears only
    // beside a form compiler. 30 rows have a handler in all.
    int32_t rows = 0;
    for (zrcommand n = ZR_FIRST_KEYWORD; n <= ZR_LAST_KEYWORD; n++) {
        const zrkeywordcompiler &row = KeywordCompilers[n - ZR_FIRST_KEYWORD];
        int shapes =
            (row.compile != nullptr) + (row.compileForm != nullptr) + (row.close != nullptr);
        EXPECT_LE(shapes, 1) << CommandTable[n];
        if (!row.compileForm) {
            EXPECT_EQ(row.form, 0u) << CommandTable[n];
        }
        rows += shapes;
    }
    EXPECT_EQ(rows, 30);
    // These eleven keywords each have a row with no handler at all.
    for (zrcommand n : {KW_DLLLOAD32, KW_DLLSETUP32, KW_FUNCTION, KW_GOSUB, KW_LAYERWAIT, KW_MSGBOX,
                        KW_OPTION, KW_RETURN, KW_SOUNDWAIT, KW_WAITMESSAGE, KW_WITH}) {
        const zrkeywordcompiler &row = KeywordCompilers[n - ZR_FIRST_KEYWORD];
        EXPECT_TRUE(!row.compile && !row.compileForm && !row.close) << CommandTable[n];
    }
}

} // namespace
