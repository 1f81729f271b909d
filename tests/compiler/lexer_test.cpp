// The lexer: tokens in both modes, the operator and unit scanners, the text
// predicates, comment skipping and bare-variable mode.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "compiler/compilestate.h"
#include "compiler/lexer.h"
#include "compiler/source.h"
#include "runtime/zrruntime.h"

namespace {

enum Mode { NORMAL, BARE_NOATVAR, BARE_JS };

// A fresh store (the unit words are looked up through it) and the given mode;
// the run-wide settings are put back afterwards.
struct LexerTest : ::testing::Test {
    // The store is made first because the unit words are looked up through it. Each test then
    // starts in normal mode.
    void SetUp() override {
        ZR_ItemsInit(0);
        ResetCompilerState();
        SetMode(NORMAL);
    }
    void TearDown() override {
        SetMode(NORMAL);
        ZR_ItemsFree();
    }
    // Bare-variable mode comes from a cleared at-variable flag in one case and from a source name
    // ending in .JS in the other, so the two bare modes reach it by different routes.
    static void SetMode(Mode mode) {
        g_State.atVarFlag = mode == BARE_NOATVAR ? 0 : 1;
        SetCurrentSourceName(mode == BARE_JS ? "C:\\s\\demo.JS" : "C:\\s\\demo.zrs");
    }
};

// Names the mode in failure messages.
const char *ModeName(Mode mode) {
    return mode == NORMAL ? "normal" : mode == BARE_NOATVAR ? "noatvar" : "js";
}

// Each row gives the text GetToken should return, lower-cased and trimmed, with its kind, what is
// left at the cursor and the control flag. Numbers lose leading zeros and trailing fraction zeros,
// so "0.50" gives "0.5" and "100.00" gives "100.". A leading minus keeps the leading zeros, as in
// "-007". An exponent takes "-" but not "+", so "1e+5" stops at "1e". A lower-case unit with no
// letter after it is left at the cursor ("5cm"), while "5cmx" and "5Cm" stay one token.
TEST_F(LexerTest, GetTokenTable) {
    struct Row {
        Mode mode;
        const char *input;
        const char *text; // null: the empty token
        uint32_t kind;
        const char *left;
        uint8_t control;
    } rows[] = {
        {NORMAL, "0x00FF", "0xFF", TOKEN_NUMBER, "", 0},
        {NORMAL, "0X1", "0x1", TOKEN_NUMBER, "", 0},
        {NORMAL, "007", "7", TOKEN_NUMBER, "", 0},
        {NORMAL, "0.50", "0.5", TOKEN_NUMBER, "", 0},
        {NORMAL, "-007", "-007", TOKEN_NUMBER, "", 0},
        {NORMAL, "1.5e10", "1.5e10", TOKEN_NUMBER, "", 0},
        {NORMAL, "1e+5", "1e", TOKEN_NUMBER, "+5", 0},
        {NORMAL, "1E-5", "1E-5", TOKEN_NUMBER, "", 0},
        {NORMAL, "5cm", "5", TOKEN_NUMBER, "cm", 0},
        {NORMAL, "5cmx", "5cmx", TOKEN_NUMBER, "", 0},
        {NORMAL, "5Cm", "5cm", TOKEN_NUMBER, "", 0},
        {NORMAL, "foo(", "foo", TOKEN_CALL, "(", 0},
        {NORMAL, "if(", "if", TOKEN_WORD, "(", 1},
        {NORMAL, "WHILE(x)", "while", TOKEN_WORD, "(x)", 1},
        {NORMAL, "For(", "for", TOKEN_WORD, "(", 1},
        {NORMAL, "iff(", "iff", TOKEN_CALL, "(", 0},
        {NORMAL, "name:", "name:", TOKEN_CALL, "", 0},
        {NORMAL, "x:(", "x", TOKEN_CALL, ":(", 0},
        {NORMAL, "- ", "-", TOKEN_WORD, " ", 0},
        {NORMAL, "+]", "+", TOKEN_WORD, "]", 0},
        {NORMAL, "-5", "-5", TOKEN_NUMBER, "", 0},
        {NORMAL, "-x", nullptr, TOKEN_STRING, "-x", 0},
        {NORMAL, "a+ b", "a+", TOKEN_WORD, " b", 0},
        {NORMAL, "a+b", "a", TOKEN_WORD, "+b", 0},
        {NORMAL, "'ab\\'c' d", "'ab\\'c'", TOKEN_STRING, " d", 0},
        {NORMAL, "\"A\\\\\" b", "\"A\\\\\"", TOKEN_STRING, " b", 0},
        {NORMAL, "\"it's\" x", "\"it's\"", TOKEN_STRING, " x", 0},
        {NORMAL, "'open", "'open", TOKEN_STRING, "", 0},
        {NORMAL, "\"\"", "\"\"", TOKEN_STRING, "", 0},
        {NORMAL, "a.b", "a.b", TOKEN_WORD, "", 0},
        {BARE_NOATVAR, "a.b", "a", TOKEN_WORD, ".b", 0},
        {BARE_JS, "a.b", "a", TOKEN_WORD, ".b", 0},
        {BARE_NOATVAR, "1.5", "1.5", TOKEN_NUMBER, "", 0},
        {BARE_NOATVAR, "a1.5", "a1", TOKEN_WORD, ".5", 0},
        {BARE_NOATVAR, "1.2.3", "1.2", TOKEN_NUMBER, ".3", 0},
        {NORMAL, "000", "0", TOKEN_NUMBER, "", 0},
        {NORMAL, "00.5", "0.5", TOKEN_NUMBER, "", 0},
        {NORMAL, "2.0", "2.", TOKEN_NUMBER, "", 0},
        {NORMAL, "100.00", "100.", TOKEN_NUMBER, "", 0},
        {NORMAL, ".50", ".5", TOKEN_NUMBER, "", 0},
        {NORMAL, "-.50", "-.5", TOKEN_NUMBER, "", 0},
        // Digits that would all go leave one zero, as "0.0" and "-0.0" keep
        // theirs: before the point, or before the exponent.
        {NORMAL, "0.0", "0.", TOKEN_NUMBER, "", 0},
        {NORMAL, "-0.0", "-0.", TOKEN_NUMBER, "", 0},
        {NORMAL, ".0", "0.", TOKEN_NUMBER, "", 0},
        {NORMAL, ".000", "0.", TOKEN_NUMBER, "", 0},
        {NORMAL, "-.0", "-0.", TOKEN_NUMBER, "", 0},
        {NORMAL, "0.", "0.", TOKEN_NUMBER, "", 0},
        {NORMAL, "-0.", "-0.", TOKEN_NUMBER, "", 0},
        {NORMAL, "000.00", "0.", TOKEN_NUMBER, "", 0},
        {NORMAL, ".0cm", "0.", TOKEN_NUMBER, "cm", 0},
        {NORMAL, ".0)", "0.", TOKEN_NUMBER, ")", 0},
        {BARE_NOATVAR, ".0", "0.", TOKEN_NUMBER, "", 0},
        {NORMAL, "0e5", "0e5", TOKEN_NUMBER, "", 0},
        {NORMAL, "00E-5", "0E-5", TOKEN_NUMBER, "", 0},
        {NORMAL, "0x0.0", "0x0.", TOKEN_NUMBER, "", 0},
        {NORMAL, "0x.0", "0x0.", TOKEN_NUMBER, "", 0},
        {NORMAL, "0x00.", "0x0.", TOKEN_NUMBER, "", 0},
        // Spellings that had no digit to lose, or keep one, stay as they were.
        {NORMAL, ".", ".", TOKEN_NUMBER, "", 0},
        {NORMAL, "-.", "-.", TOKEN_NUMBER, "", 0},
        {NORMAL, ".e5", ".e5", TOKEN_NUMBER, "", 0},
        {NORMAL, ".0e5", ".0e5", TOKEN_NUMBER, "", 0},
        {NORMAL, "-0e5", "-0e5", TOKEN_NUMBER, "", 0},
        {NORMAL, "0x0.5", "0x.5", TOKEN_NUMBER, "", 0},
        {NORMAL, "0x", "0x", TOKEN_NUMBER, "", 0},
        {NORMAL, "-00.0", "-00.", TOKEN_NUMBER, "", 0},
        {NORMAL, "0x0", "0x0", TOKEN_NUMBER, "", 0},
        {NORMAL, "0x000", "0x0", TOKEN_NUMBER, "", 0},
        {NORMAL, "1.500e2", "1.500e2", TOKEN_NUMBER, "", 0},
        {NORMAL, "0xAbC", "0xAbC", TOKEN_NUMBER, "", 0},
        {NORMAL, "0x1e5", "0x1e5", TOKEN_NUMBER, "", 0},
        {NORMAL, "5cm2", "5", TOKEN_NUMBER, "cm2", 0},
        {NORMAL, "1.2.3", "1.2.3", TOKEN_NUMBER, "", 0},
        {NORMAL, "5(", "5", TOKEN_CALL, "(", 0},
        {NORMAL, "007:(", "007", TOKEN_CALL, ":(", 0},
        {NORMAL, "{ ", "{", TOKEN_WORD, " ", 0},
        {NORMAL, "}", "}", TOKEN_WORD, "", 0},
        {NORMAL, "{x", nullptr, TOKEN_STRING, "{x", 0},
        {NORMAL, "Hello World", "hello", TOKEN_WORD, " World", 0},
        {NORMAL, "C:\\Dir\\F_1", "c:\\dir\\f_1", TOKEN_CALL, "", 0},
        {NORMAL,
         "a\xe9"
         "b",
         "a", TOKEN_WORD,
         "\xe9"
         "b",
         0},
        {NORMAL, "", nullptr, TOKEN_STRING, "", 0},
        {NORMAL, "  x", nullptr, TOKEN_STRING, "  x", 0},
    };
    for (const Row &row : rows) {
        // The mode is set per row. "a.b" is one word in normal mode but stops at the point in both
        // bare modes. "1.2.3" is one number normally but "1.2" in bare mode.
        SetMode(row.mode);
        std::string where = std::string(ModeName(row.mode)) + " [" + row.input + "]";
        // The input is copied with its terminator into a buffer the cursor can walk.
        std::vector<char> text(row.input, row.input + strlen(row.input) + 1);
        char *cursor = text.data();
        // Set to 7 first, so an expected 0 shows that GetToken writes the flag on every path. It
        // is 1 only for if, while or for right before "(".
        uint8_t control = 7;
        zrtoken token = GetToken(&cursor, &control);
        if (row.text) {
            ASSERT_NE(token.Text(), nullptr) << where;
            EXPECT_STREQ(token.Text(), row.text) << where;
        } else {
            EXPECT_EQ(token.Text(), nullptr) << where;
            // An empty token, as for a leading blank or the empty text, leaves the cursor where it
            // was.
            EXPECT_EQ(cursor, text.data()) << where;
        }
        EXPECT_EQ(token.kind, row.kind) << where;
        EXPECT_STREQ(cursor, row.left) << where;
        EXPECT_EQ(control, row.control) << where;
    }
}

// A null cursor, or a null pointer to the cursor, gives the empty token of kind TOKEN_STRING. The
// flag pointer may be null.
TEST_F(LexerTest, GetTokenNullCursor) {
    char *none = nullptr;
    zrtoken token = GetToken(&none, nullptr);
    EXPECT_EQ(token.Text(), nullptr);
    EXPECT_EQ(token.kind, (uint32_t)TOKEN_STRING);
    EXPECT_EQ(GetToken(nullptr, nullptr).Text(), nullptr);
}

// Reading a statement's operands one after another leaves nothing behind.
TEST_F(LexerTest, GetTokenWalksAStatement) {
    // The operands come back as "text", the quoted string with its quotes and blank, "50" without
    // its zeros, and "x:" whole. The loop stops at the empty token with the cursor on the
    // terminator.
    char text[] = "Text \"a b\" 0050 x:";
    char *cursor = text;
    std::vector<std::string> seen;
    for (;;) {
        // Blanks are passed over before each operand, since GetToken returns the empty token on a
        // leading blank.
        SkipBlanksAndComments(&cursor, true, false);
        zrtoken token = GetToken(&cursor, nullptr);
        if (!token.Text())
            break;
        seen.push_back(token.text);
    }
    EXPECT_EQ(seen, (std::vector<std::string>{"text", "\"a b\"", "50", "x:"}));
    EXPECT_STREQ(cursor, "");
}

// Each scanner returns a code and moves past what it matched, or returns 0 without moving. "!="
// and "<>" share a code, as do "<=" and "=<", and ">=" and "=>". For a point before a name, the
// binary scanner passes only the point. "length" alone, in any case, gives 3, other names give 52,
// and a name followed by "(" gives 57; ".5" is no operator. Units match only in lower case with no
// letter after them, so "cm2" is "cm" but "cmx" is nothing.
TEST_F(LexerTest, ScannerTable) {
    enum Scanner { PREFIX, BINARY, UNIT };
    struct Row {
        Scanner scanner;
        const char *input;
        int32_t code;
        int advance;
    } rows[] = {
        {BINARY, "!=", 22, 2},       {BINARY, "!x", 0, 0},
        {BINARY, "<>", 22, 2},       {BINARY, "=<", 10, 2},
        {BINARY, "=>", 9, 2},        {BINARY, "->", 3, 2},
        {BINARY, "-=", 59, 2},       {BINARY, "--", 56, 2},
        {BINARY, ":(", 35, 2},       {BINARY, ":x", 0, 0},
        {BINARY, ".length", 3, 1},   {BINARY, ".Length(", 57, 1},
        {BINARY, ".lengthx", 52, 1}, {BINARY, ".5", 0, 0},
        {BINARY, ".LENGTH", 3, 1},   {BINARY, ".b", 52, 1},
        {BINARY, ".f(", 57, 1},      {BINARY, ".", 52, 1},
        {BINARY, "$", 32, 1},        {BINARY, "%", 19, 1},
        {BINARY, "&&", 13, 2},       {BINARY, "&", 2, 1},
        {BINARY, "(", 24, 1},        {BINARY, ")", 6, 1},
        {BINARY, "*", 20, 1},        {BINARY, "++", 55, 2},
        {BINARY, "+=", 58, 2},       {BINARY, "+", 1, 1},
        {BINARY, "-", 33, 1},        {BINARY, "/", 7, 1},
        {BINARY, "<<", 29, 2},       {BINARY, "<=", 10, 2},
        {BINARY, "<", 12, 1},        {BINARY, "==", 8, 2},
        {BINARY, "=", 28, 1},        {BINARY, ">>", 30, 2},
        {BINARY, ">=", 9, 2},        {BINARY, ">", 11, 1},
        {BINARY, "[", 23, 1},        {BINARY, "]", 5, 1},
        {BINARY, "^", 34, 1},        {BINARY, "{", 50, 1},
        {BINARY, "||", 15, 2},       {BINARY, "|", 26, 1},
        {BINARY, "}", 51, 1},        {BINARY, "x", 0, 0},
        {BINARY, "", 0, 0},          {BINARY, "@", 0, 0},
        {PREFIX, "++", 53, 2},       {PREFIX, "--", 54, 2},
        {PREFIX, "-", 21, 1},        {PREFIX, "(", 25, 1},
        {PREFIX, "@", 4, 1},         {PREFIX, "=", 0, 0},
        {PREFIX, "!", 14, 1},        {PREFIX, "#", 17, 1},
        {PREFIX, "$", 31, 1},        {PREFIX, "%", 18, 1},
        {PREFIX, "&", 43, 1},        {PREFIX, "*", 16, 1},
        {PREFIX, "+", 27, 1},        {PREFIX, "x", 0, 0},
        {PREFIX, "", 0, 0},          {UNIT, "cm", 39, 2},
        {UNIT, "cm2", 39, 2},        {UNIT, "cmX", 0, 0},
        {UNIT, "Cm", 0, 0},          {UNIT, "um", 37, 2},
        {UNIT, "in", 36, 2},         {UNIT, "cmx", 0, 0},
        {UNIT, "mm", 38, 2},         {UNIT, "pct", 40, 3},
        {UNIT, "pica", 42, 4},       {UNIT, "pixels", 44, 6},
        {UNIT, "pixelsx", 45, 7},    {UNIT, "pixelsy", 46, 7},
        {UNIT, "pt+1", 41, 2},       {UNIT, "size", 47, 4},
        {UNIT, "sizex", 48, 5},      {UNIT, "sizey)", 49, 5},
        {UNIT, "pixelsxy", 0, 0},    {UNIT, "", 0, 0},
        {UNIT, "5cm", 0, 0},         {UNIT, "abcdefghijklmnop", 0, 0},
    };
    for (const Row &row : rows) {
        std::vector<char> text(row.input, row.input + strlen(row.input) + 1);
        char *cursor = text.data();
        int32_t code = row.scanner == PREFIX   ? ScanPrefixOperator(&cursor)
                       : row.scanner == BINARY ? ScanBinaryOperator(&cursor)
                                               : ScanUnitSuffix(&cursor);
        EXPECT_EQ(code, row.code) << row.scanner << " [" << row.input << "]";
        EXPECT_EQ(cursor - text.data(), row.advance) << row.scanner << " [" << row.input << "]";
    }
    // Null cursors give 0, and the unit scanner also takes a null pointer to the cursor.
    char *none = nullptr;
    EXPECT_EQ(ScanPrefixOperator(&none), 0);
    EXPECT_EQ(ScanBinaryOperator(&none), 0);
    EXPECT_EQ(ScanUnitSuffix(&none), 0);
    EXPECT_EQ(ScanUnitSuffix(nullptr), 0);
}

// The unit dictionary lives in the store: the per-file reset drops it and
// a second store still finds the words.
TEST_F(LexerTest, UnitWordsInANewStore) {
    // The first scan fills the first slot of UnitWordTable. Once the store is freed and made
    // again, the reset leaves that slot null, and a later scan still finds "pixelsy", so the table
    // is filled again when needed.
    char first[] = "cm";
    char *cursor = first;
    EXPECT_EQ(ScanUnitSuffix(&cursor), 39);
    EXPECT_NE(UnitWordTable[0], nullptr);
    ZR_ItemsFree();
    ZR_ItemsInit(0);
    ResetCompilerState();
    EXPECT_EQ(UnitWordTable[0], nullptr);
    char second[] = "pixelsy";
    cursor = second;
    EXPECT_EQ(ScanUnitSuffix(&cursor), 46);
}

// IsNumeric takes digits with at most one point and one leading minus, so a lone "-" or "." passes
// but "1-2", "--1" and "1.2.3" fail. IsFloatText also needs the point. An identifier starts with a
// letter or underscore and holds only ASCII letters, digits and underscores. The assignment test
// takes "=", "==", "=<", "+=" and "-=" but not "<=". Every predicate answers false for null.
TEST_F(LexerTest, PredicateTable) {
    enum Predicate { NUMERIC, FLOAT, IDENTIFIER, ASSIGN };
    struct Row {
        Predicate predicate;
        const char *text;
        bool result;
    } rows[] = {
        {NUMERIC, "12", true},        {NUMERIC, "-", true},      {NUMERIC, ".", true},
        {NUMERIC, "-1.5", true},      {NUMERIC, "1.2.3", false}, {NUMERIC, "1-2", false},
        {NUMERIC, "", false},         {NUMERIC, nullptr, false}, {NUMERIC, "1a", false},
        {NUMERIC, "--1", false},      {FLOAT, "1.5", true},      {FLOAT, "15", false},
        {FLOAT, ".", true},           {FLOAT, nullptr, false},   {FLOAT, "1.2.3", false},
        {IDENTIFIER, "_a1", true},    {IDENTIFIER, "1a", false}, {IDENTIFIER, "", false},
        {IDENTIFIER, "a-b", false},   {IDENTIFIER, "Ab_", true}, {IDENTIFIER, "a\xe9", false},
        {IDENTIFIER, nullptr, false}, {ASSIGN, "=", true},       {ASSIGN, "==", true},
        {ASSIGN, "=<", true},         {ASSIGN, "+=", true},      {ASSIGN, "-=", true},
        {ASSIGN, "<=", false},        {ASSIGN, "+", false},      {ASSIGN, "", false},
        {ASSIGN, nullptr, false},
    };
    for (const Row &row : rows) {
        bool result = row.predicate == NUMERIC      ? IsNumeric(row.text)
                      : row.predicate == FLOAT      ? IsFloatText(row.text)
                      : row.predicate == IDENTIFIER ? IsIdentifier(row.text)
                                                    : IsAssignOperator(row.text);
        EXPECT_EQ(result, row.result)
            << row.predicate << " [" << (row.text ? row.text : "null") << "]";
    }

    // IsControlWord compares exactly length characters in any case. "if" with length 3 takes in
    // the terminator and fails, while "fOr(" with length 3 is "for".
    struct ControlRow {
        const char *text;
        size_t length;
        bool result;
    } controls[] = {
        {"IF", 2, true},      {"iff", 3, false}, {"While", 5, true}, {"for", 3, true},
        {"whilex", 6, false}, {"if", 3, false},  {"f", 1, false},    {"fOr(", 3, true},
    };
    for (const ControlRow &row : controls)
        EXPECT_EQ(IsControlWord(row.text, row.length), row.result) << row.text << " " << row.length;
}

// Comments are overwritten with spaces in the buffer, keeping their line ends, so each row checks
// the whole text afterwards. With advance set, blanks and comments are passed, and the answer says
// whether the cursor moved. With lookahead alone, the cursor moves to an assignment sign such as
// "=", "==" or "-=", past a "//" comment and its line end, and the answer is false. Before "+" or
// a ";" comment it stays and answers true. Before a word it answers false.
TEST_F(LexerTest, SkipBlanksAndCommentsTable) {
    struct Row {
        const char *text;
        bool advance, lookahead;
        bool result;
        int moved;
        const char *after; // the whole text afterwards
    } rows[] = {
        {"   = 5", false, true, false, 3, "   = 5"},
        {"   + 5", false, true, true, 0, "   + 5"},
        {"   ; note", false, true, true, 0, "         "},
        {"==", false, true, false, 0, "=="},
        {"x", false, true, false, 0, "x"},
        {" // c\r\n-= 1", false, true, false, 7, "     \r\n-= 1"},
        {"  x", true, false, true, 2, "  x"},
        {"x", true, false, false, 0, "x"},
        {"\t; a\r\n; b\nx", true, false, true, 10, "\t   \r\n   \nx"},
        {"  = 5", true, true, true, 2, "  = 5"},
        {"a/b", true, false, false, 0, "a/b"},
        {"  ; x", false, false, false, 0, "  ; x"},
        {"", true, true, false, 0, ""},
    };
    for (const Row &row : rows) {
        std::vector<char> text(row.text, row.text + strlen(row.text) + 1);
        char *cursor = text.data();
        EXPECT_EQ(SkipBlanksAndComments(&cursor, row.advance, row.lookahead), row.result)
            << row.text;
        EXPECT_EQ(cursor - text.data(), row.moved) << row.text;
        EXPECT_STREQ(text.data(), row.after) << row.text;
    }
    char *none = nullptr;
    EXPECT_FALSE(SkipBlanksAndComments(&none, true, true));
}

// Bare mode holds when the at-variable flag is 0, or when the name ends in ".js" in any case, even
// a name that is only ".js". "js" and ".jsx" do not count. The add operator's command name follows
// the mode.
TEST_F(LexerTest, BareVariableModeTable) {
    struct Row {
        const char *sourceName;
        uint8_t atvar;
        bool bare;
    } rows[] = {
        {"C:\\s\\demo.JS", 1, true},
        {".js", 1, true},
        {"js", 1, false},
        {"C:\\s\\demo.zrs", 1, false},
        {"C:\\s\\demo.zrs", 0, true},
        {"", 1, false},
        {"a.jsx", 1, false},
    };
    for (const Row &row : rows) {
        g_State.atVarFlag = row.atvar;
        SetCurrentSourceName(row.sourceName);
        EXPECT_EQ(IsBareVariableMode(), row.bare) << row.sourceName << " atvar " << (int)row.atvar;
        EXPECT_STREQ(OperatorCommandName(OP_ADD), row.bare ? "addcat" : "add") << row.sourceName;
    }
}

} // namespace
