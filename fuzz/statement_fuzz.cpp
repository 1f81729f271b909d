// libFuzzer target over the statement compiler: the input is a script of
// statements, one per line, compiled in order with the rest of the input as
// the following source text. A fatal report is an answer, not a failure;
// everything else must give code without trailing blanks whose brackets pair
// up. The first byte picks the mode: bit 0 set is bare-variable mode.
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "compiler/compilestate.h"
#include "compiler/lexer.h"
#include "compiler/statement.h"
#include "compiler/testing.h"
#include "compiler/writer.h"
#include "fuzz/fuzz_check.h"
#include "runtime/zrascii.h"
#include "runtime/zrruntime.h"

namespace {

// Inputs per item store: interned names pile up in one store otherwise.
const int INPUTS_PER_STORE = 256;
int s_Inputs;

// Whether the statement ends up as compiled code only: no raw listing text
// after its label and braces, and no quote (a string left open runs to the
// end of the statement and may hold brackets).
bool IsCompiledStatement(std::string text) {
    if (text.find_first_of("\"'") != std::string::npos)
        return false;
    char *p = &text[0];
    SkipBlanksAndComments(&p, true, false);
    char *run = p;
    while (ZR_IsAsciiWordChar(*run))
        run++;
    if (run != p && (ZR_IsAsciiLetter(*p) || *p == '_') && run[0] == ':' && run[1] != '(') {
        p = run + 1;
        SkipBlanksAndComments(&p, true, false);
    }
    // The statement compiler takes the opening braces first, then the
    // closing ones; a "{" after a "}" starts a raw listing line.
    while (*p == '{') {
        p++;
        SkipBlanksAndComments(&p, true, false);
    }
    while (*p == '}') {
        p++;
        SkipBlanksAndComments(&p, true, false);
    }
    return !*p || ZR_IsAsciiLetter(*p) || *p == '_' || *p == '.' || *p == '+' || *p == '-';
}

bool Balanced(const char *code) {
    std::vector<char> open;
    for (const char *p = code; *p; p++) {
        if (*p == '(' || *p == '{') {
            open.push_back(*p);
        } else if (*p == ')' || *p == '}') {
            if (open.empty() || open.back() != (*p == ')' ? '(' : '{'))
                return false;
            open.pop_back();
        }
    }
    return open.empty();
}

void NewRun() {
    if (s_Inputs++ % INPUTS_PER_STORE == 0) {
        ZR_ItemsFree();
        ZR_ItemsInit(0);
    }
    ResetCompilerRun();
    ResetCompilerState();
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***) {
    SetFatalCapture(true);
    ZR_ItemsInit(0);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    if (size == 0)
        return 0;
    NewRun();
    uint8_t atVar = (data[0] & 1) ? 0 : 1;
    std::string source((const char *)data + 1, size - 1);
    source = source.substr(0, strlen(source.c_str()));
    size_t start = 0;
    // Code stored from one statement can come out with a later one (a FOR
    // header's increment at its NEXT), so once a quote has been seen the
    // brackets of later code are no longer checked either.
    bool quoteSeen = false;
    try {
        while (start <= source.size()) {
            g_State.atVarFlag = atVar;
            size_t end = source.find('\n', start);
            if (end == std::string::npos)
                end = source.size();
            std::string statement = source.substr(start, end - start);
            const char *following = source.c_str() + end;
            bool compiled = IsCompiledStatement(statement);
            quoteSeen = quoteSeen || statement.find_first_of("\"'") != std::string::npos;
            char *code = CompileStatement(&statement[0], following);
            size_t n = strlen(code);
            CHECK(n == 0 || (code[n - 1] != ' ' && code[n - 1] != '\t'));
            if (OpenTailCount() == 0 && compiled && !quoteSeen)
                CHECK(Balanced(code));
            ZR_MemFree(code);
            // A tail left open is the driver's error; the next statement
            // starts without it.
            g_State.openTails = 0;
            start = end + 1;
        }
    } catch (const zrfatalerror &error) {
        CHECK(!error.message.empty());
    }
    return 0;
}
