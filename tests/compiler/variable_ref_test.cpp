// Variable references: (var_<name>) for the system variables, found through
// the lexer's keyword lookup, else (<name> atref); and words written as
// variables in bare-variable mode.
#include <string>

#include "compiler/lexer.h"
#include "tests/compiler/compiler_fixture.h"

namespace {

class VariableRefTest : public CompilerTest {};

TEST_F(VariableRefTest, Table) {
    struct Row {
        const char *name;
        const char *written;
    } rows[] = {
        {"x", "(x atref) "},
        {"mouseup", "(var_mouseup) "},
        {"MouseUp", "(var_mouseup) "}, // the table's name is written
        {"X", "(X atref) "},           // the name as given
        {"WindowUpdateCount", "(var_windowupdatecount) "},
        {"windowupdate", "(windowupdate atref) "},
        {"_private9", "(_private9 atref) "},
    };
    for (const Row &row : rows) {
        UseOutput(256);
        EmitVariableRef(&cursor_, row.name);
        EXPECT_EQ(Written(), row.written);
        EXPECT_EQ(OpenTailCount(), 0) << row.name;
    }
}

// A name far longer than any keyword is written whole as a variable.
TEST_F(VariableRefTest, LongNameWrittenWhole) {
    std::string name(300, 'n');
    EmitVariableRef(&cursor_, name.c_str());
    EXPECT_EQ(Written(), "(" + name + " atref) ");
}

TEST_F(VariableRefTest, BareModeWordsAreVariables) {
    g_State.atVarFlag = 0;
    struct Row {
        const char *word;
        const char *written;
    } rows[] = {
        {"x", "(x atref)"},
        {"True", "1"},
        {"mouseup", "(var_mouseup)"},
    };
    for (const Row &row : rows) {
        UseOutput(64);
        PutTokenText(&cursor_, MakeToken(row.word, TOKEN_WORD));
        EXPECT_EQ(Written(), row.written);
        EXPECT_EQ(*cursor_, 0);
    }
    UseOutput(64);
    OpenTail(&cursor_);
    PutTokenWord(&cursor_, MakeToken("a", TOKEN_WORD));
    PutTokenWord(&cursor_, MakeToken("b", TOKEN_WORD));
    EmitCommandCloseIdx(&cursor_, CMD_ADD);
    EXPECT_EQ(Written(), "((a atref) (b atref) add) ");
}

} // namespace
