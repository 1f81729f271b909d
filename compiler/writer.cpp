// The listing writer. Every function appends at a cursor and never writes
// at or past the current output limit; a text that does not fit ends the
// compile ("Output Overflow", naming the buffer) rather than vanishing.
#include "compiler/writer.h"

#include <cstring>

#include "compiler/commands.h"
#include "compiler/driver.h"
#include "compiler/modular.h"
#include "platform/crt.h"

static zroutput s_Output = {nullptr, nullptr, "listing"};
static int32_t s_OpenTails = 0;

zroutput SetOutputTarget(const zroutput &target)
{
    zroutput previous = s_Output;
    s_Output = target;
    return previous;
}

zroutput CurrentOutputTarget(void) { return s_Output; }

void SetOutputLimit(char *end) { s_Output.limit = end; }

// The room left before the limit, for a text of n bytes at the cursor.
static bool Fits(const char *cursor, size_t n)
{
    return cursor && s_Output.limit && n < (size_t)(s_Output.limit - cursor);
}

[[noreturn]] static void Overflow(void)
{
    ReportFatal("Output Overflow", s_Output.name ? s_Output.name : "listing");
}

void PutChar(char **cursor, char c)
{
    if (!Fits(*cursor, 1))
        Overflow();
    *(*cursor)++ = c;
}

void PutStr(char **cursor, const char *text)
{
    if (!text || !*text)
        return;
    size_t n = strlen(text);
    if (!Fits(*cursor, n))
        Overflow();
    memcpy(*cursor, text, n);
    *cursor += n;
}

void PutSpace(char **cursor)
{
    PutChar(cursor, ' ');
    **cursor = 0;
}

void PutWord(char **cursor, const char *text)
{
    PutStr(cursor, text);
    PutSpace(cursor);
}

// Quoting covers every byte the encoder would otherwise read as a word
// break, a string start or a comment, not only blanks and escapes.
bool NeedsQuoting(const char *text)
{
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

void PutQuoted(char **cursor, const char *text)
{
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

void PutInt(char **cursor, int32_t value)
{
    char text[16];
    _itoa(value, text, 10);
    PutStr(cursor, text);
}

void PutIntWord(char **cursor, int32_t value)
{
    PutInt(cursor, value);
    PutSpace(cursor);
}

int32_t OpenTailCount(void) { return s_OpenTails; }

void EmitCommandIdx(char **cursor, int32_t number)
{
    if (number <= 0 || number >= ZR_COMMAND_SLOTS)
        return;
    MarkCommandUsed(number);
    PutWord(cursor, CommandTable[number]);
}

void ResetCompilerState(void)
{
    // Only the open-tail count exists so far; the statement compilers add
    // their stacks and counters here.
    CommandTable[0] = nullptr;
    s_OpenTails = 0;
}
