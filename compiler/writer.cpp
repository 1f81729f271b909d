// The listing writer. Every function appends at a cursor and never writes
// at or past the current output limit; a text that does not fit ends the
// compile ("Output Overflow", naming the buffer) rather than vanishing.
#include "compiler/writer.h"

#include <cstdio>
#include <cstring>
#include <string>

#include "compiler/commands.h"
#include "compiler/compilestate.h"
#include "compiler/diagnostics.h"
#include "compiler/lexer.h"
#include "compiler/modular.h"
#include "platform/crt.h"
#include "runtime/zrruntime.h"

zroutput SetOutputTarget(const zroutput &target) {
    zroutput previous = g_State.output;
    g_State.output = target;
    return previous;
}

zroutput CurrentOutputTarget(void) {
    return g_State.output;
}

void SetOutputLimit(char *end) {
    g_State.output.limit = end;
}

// The room left before the limit, for a text of n bytes at the cursor.
static bool Fits(const char *cursor, size_t n) {
    return cursor && g_State.output.limit && n < (size_t)(g_State.output.limit - cursor);
}

[[noreturn]] static void Overflow(void) {
    ReportFatal("Output Overflow", g_State.output.name ? g_State.output.name : "listing");
}

void PutChar(char **cursor, char c) {
    if (!Fits(*cursor, 1))
        Overflow();
    *(*cursor)++ = c;
}

void PutStr(char **cursor, const char *text) {
    if (!text || !*text)
        return;
    size_t n = strlen(text);
    if (!Fits(*cursor, n))
        Overflow();
    memcpy(*cursor, text, n);
    *cursor += n;
}

void PutSpace(char **cursor) {
    PutChar(cursor, ' ');
    **cursor = 0;
}

void PutWord(char **cursor, const char *text) {
    PutStr(cursor, text);
    PutSpace(cursor);
}

// Quoting covers every byte the encoder would otherwise read as a word
// break, a string start or a comment, not only blanks and escapes.
bool NeedsQuoting(const char *text) {
    if (!text || text[0] == '"')
        return false;
    for (const unsigned char *p = (const unsigned char *)text; *p; p++) {
        unsigned char c = *p;
        if (c < 33 || c > 127 || c == '\\' || c == '"' || c == '(' || c == ')' || c == '{' ||
            c == '}' || c == ';' || c == '\'' || (c == '/' && p[1] == '/'))
            return true;
    }
    return false;
}

void PutQuoted(char **cursor, const char *text) {
    if (!text)
        return;
    size_t n = strlen(text);
    if (NeedsQuoting(text)) {
        // The whole quoted form must fit before anything is written.
        size_t quoted = n + 2;
        for (const char *p = text; *p; p++)
            if (*p == '"' || *p == '\\')
                quoted++;
        if (!Fits(*cursor, quoted))
            Overflow();
        *(*cursor)++ = '"';
        for (const char *p = text; *p; p++) {
            if (*p == '"' || *p == '\\')
                *(*cursor)++ = '\\';
            *(*cursor)++ = *p;
        }
        *(*cursor)++ = '"';
    } else if (n) {
        if (!Fits(*cursor, n))
            Overflow();
        memcpy(*cursor, text, n);
        *cursor += n;
    }
    if (!Fits(*cursor, 0))
        Overflow();
    **cursor = 0;
}

void PutInt(char **cursor, int32_t value) {
    char text[16];
    _itoa(value, text, 10);
    PutStr(cursor, text);
}

void PutIntWord(char **cursor, int32_t value) {
    PutInt(cursor, value);
    PutSpace(cursor);
}

void PutNumberedWord(char **cursor, const char *text, int32_t number) {
    PutStr(cursor, text);
    PutIntWord(cursor, number);
}

void PutFloat(char **cursor, double value) {
    // The longest "%f" text of a double (-DBL_MAX) is 317 bytes.
    char text[400];
    snprintf(text, sizeof text, "%f", value);
    PutStr(cursor, text);
}

void PutFloatWord(char **cursor, double value) {
    PutFloat(cursor, value);
    PutSpace(cursor);
}

void OpenTail(char **cursor) {
    PutChar(cursor, '(');
    g_State.openTails++;
}

void OpenBlockTail(char **cursor) {
    PutChar(cursor, '{');
    g_State.openTails++;
}

int32_t OpenTailCount(void) {
    return g_State.openTails;
}

void EmitCommandWord(char **cursor, const char *name, int32_t number) {
    if (number == 0) {
        if (!name)
            return;
        number = LookupCommand(name);
    }
    if (number < 0 || number >= ZR_COMMAND_SLOTS)
        ZR_RuntimeInternalError("command number out of range");
    MarkCommandUsed(number);
    PutWord(cursor, number ? CommandTable[number] : name);
}

void EmitCommandIdx(char **cursor, int32_t number) {
    EmitCommandWord(cursor, nullptr, number);
}

// Ends the innermost tail with ")" or "}", which takes the place of the
// blank before it; the look-back stays inside the current buffer.
static void CloseTail(char **cursor, char closer) {
    if (--g_State.openTails < 0) {
        g_State.openTails = 0;
        ReportFatal("Command without tail", nullptr);
    }
    if (g_State.output.start && *cursor > g_State.output.start && (*cursor)[-1] == ' ')
        (*cursor)--;
    PutChar(cursor, closer);
    PutSpace(cursor);
}

void EmitCommandClose(char **cursor, const char *name, int32_t number) {
    EmitCommandWord(cursor, name, number);
    CloseTail(cursor, ')');
}

void EmitCommandCloseIdx(char **cursor, int32_t number) {
    EmitCommandClose(cursor, nullptr, number);
}

void CloseBlockTail(char **cursor) {
    CloseTail(cursor, '}');
}

void EmitVariableRef(char **cursor, const char *name) {
    OpenTail(cursor);
    std::string word = "var_";
    word += name ? name : "";
    zrcommand command = LookupKeyword(word, 0);
    if (command) {
        EmitCommandCloseIdx(cursor, command);
    } else {
        PutWord(cursor, name);
        EmitCommandCloseIdx(cursor, CMD_ATREF);
    }
}

void EmitLabelDef(char **cursor, const char *prefix, int32_t number) {
    PutNumberedWord(cursor, prefix, number);
    EmitCommandIdx(cursor, CMD_LABEL);
}

void PutTokenText(char **cursor, const zrtoken &token) {
    const char *text = token.Text();
    if (token.kind == TOKEN_WORD && text) {
        // A lone brace as a word would read as _pop or _tail in the code.
        if ((text[0] == '{' || text[0] == '}') && text[1] == 0)
            ReportFatal("Misplaced brace", text);
        if (IsBareVariableMode()) {
            if (ZR_StrICmp(text, "true") == 0) {
                PutStr(cursor, "1");
            } else if (ZR_StrICmp(text, "false") == 0) {
                PutStr(cursor, "0");
            } else {
                EmitVariableRef(cursor, text);
                (*cursor)--;
                **cursor = 0;
            }
            return;
        }
    }
    PutStr(cursor, text);
}

void PutTokenWord(char **cursor, const zrtoken &token) {
    PutTokenText(cursor, token);
    PutSpace(cursor);
}
