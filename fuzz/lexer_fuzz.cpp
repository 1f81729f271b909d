// libFuzzer target over the lexer: reads a statement text the way the
// expression compiler does (blanks, an operand token, operators) and checks
// what every reader promises about its cursor and its result. The first byte
// picks the mode: bit 0 set is bare-variable mode.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "compiler/compilestate.h"
#include "compiler/lexer.h"
#include "compiler/source.h"
#include "compiler/testing.h"
#include "fuzz/fuzz_check.h"
#include "runtime/zrruntime.h"

namespace {

// An operator scanner either leaves the cursor or moves it by one or two
// characters, and its code is one of the table's.
void CheckOperator(int32_t code, const char *before, const char *after) {
    if (code == 0) {
        CHECK(after == before);
        return;
    }
    CHECK(code > 0 && code < OP_CODES);
    CHECK(after - before >= 1 && after - before <= 15);
    CHECK(OperatorPriority(code) != 0 || code == 27 || code == 31);
    (void)OperatorCommandName(code);
}

void CheckWord(const zrtoken &token) {
    // Statement words and member names go through the keyword lookup; the
    // only fatal reports it can raise are about loops.
    std::string word = token.text;
    try {
        (void)LookupKeyword(word, 1);
        (void)LookupEleCommand(token.text);
        std::string name = token.text;
        (void)LookupVarCommand(name);
    } catch (const zrfatalerror &error) {
        CHECK(error.message == "endloop without beginloop" ||
              error.message == "Use of @LOOP with no loop");
    }
}

void CheckToken(const zrtoken &token, const char *before, const char *after, uint8_t control) {
    if (!token.Text()) {
        CHECK(after == before);
        CHECK(token.kind == TOKEN_STRING);
        CHECK(!control);
        return;
    }
    size_t taken = (size_t)(after - before);
    CHECK(taken >= 1);
    CHECK(token.text.size() <= taken);
    CHECK(!token.text.empty());
    CHECK(token.kind == TOKEN_WORD || token.kind == TOKEN_CALL || token.kind == TOKEN_NUMBER ||
          token.kind == TOKEN_STRING);
    if (token.kind == TOKEN_STRING) {
        CHECK(token.text.size() == taken);
        CHECK(token.text[0] == '"' || token.text[0] == '\'');
        return;
    }
    if (control) {
        CHECK(token.kind == TOKEN_WORD && *after == '(');
        CHECK(token.text == "if" || token.text == "for" || token.text == "while");
    }
    for (char c : token.text)
        CHECK(token.kind != TOKEN_WORD || !(c >= 'A' && c <= 'Z'));
    (void)IsNumeric(token.Text());
    (void)IsFloatText(token.Text());
    (void)IsIdentifier(token.Text());
    if (token.kind == TOKEN_WORD || token.kind == TOKEN_CALL)
        CheckWord(token);
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***) {
    SetFatalCapture(true);
    ZR_ItemsInit(0);
    ResetCompilerState();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    if (size == 0)
        return 0;
    g_State.atVarFlag = (data[0] & 1) ? 0 : 1;
    std::vector<char> buffer(data + 1, data + size);
    buffer.push_back('\0');
    char *text = buffer.data();
    char *end = text + strlen(text);

    // The read-only lookahead first, on the untouched text.
    char *ahead = text;
    bool skipped = SkipBlanksAndComments(&ahead, false, true);
    CHECK(ahead == text || (!skipped && IsAssignOperator(ahead)));

    char *cursor = text;
    while (*cursor) {
        char *start = cursor;
        SkipBlanksAndComments(&cursor, true, false);
        CHECK(cursor >= start && cursor <= end);

        char *before = cursor;
        uint8_t control = 0;
        zrtoken token = GetToken(&cursor, &control);
        CHECK(cursor >= before && cursor <= end);
        CheckToken(token, before, cursor, control);

        before = cursor;
        int32_t code = ScanUnitSuffix(&cursor);
        CheckOperator(code, before, cursor);
        before = cursor;
        code = ScanBinaryOperator(&cursor);
        CheckOperator(code, before, cursor);
        before = cursor;
        code = ScanPrefixOperator(&cursor);
        CheckOperator(code, before, cursor);
        CHECK(cursor <= end);

        if (cursor == start)
            cursor++; // a character nothing reads: step over it
    }
    return 0;
}
