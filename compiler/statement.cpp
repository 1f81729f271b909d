// The statement compiler, as far as the language goes so far: raw listing
// lines and the two source directives. Any other statement is refused, never
// compiled into silently empty code.
#include "compiler/statement.h"

#include <cctype>
#include <cstring>

#include "compiler/driver.h"
#include "compiler/lexer.h"
#include "compiler/writer.h"
#include "platform/crt.h"
#include "runtime/zrruntime.h"

#define STATEMENT_OUTPUT_SIZE 65533

// One output buffer for the whole run, with a zero byte before it; only the
// bytes a statement wrote are cleared again, so a statement costs what it
// writes, not the buffer's size.
static char *s_Buffer;

static char *StatementOutput(void)
{
    if (!s_Buffer) {
        s_Buffer = (char *)ZR_MemAlloc(STATEMENT_OUTPUT_SIZE + 2);
        if (!s_Buffer)
            FatalOutOfMemory();
    }
    return s_Buffer + 1;
}

static bool IsWordChar(char c) { return isalnum((unsigned char)c) || c == '_'; }

// The directive words reach the compiler as statements; they write nothing.
static bool IsDirectiveStatement(char *text)
{
    char *end = text;
    while (IsWordChar(*end))
        end++;
    if (!ZR_IsBlankChar((unsigned char)*end))
        return false;
    char *after = end;
    SkipBlanksAndComments(&after, true, false);
    if (IsAssignOperator(after))
        return false;
    size_t n = (size_t)(end - text);
    return (n == 11 && _strnicmp(text, "scriptmerge", 11) == 0) ||
           (n == 13 && _strnicmp(text, "scriptreplace", 13) == 0);
}

static bool StartsStatementWord(char c)
{
    return isalpha((unsigned char)c) || c == '_' || c == '.' || c == '+' || c == '-' ||
           c == '{' || c == '}';
}

char *CompileStatement(char *statement, const char *following)
{
    (void)following;
    char *start = StatementOutput();
    zroutput previous = SetOutputTarget({start, start + STATEMENT_OUTPUT_SIZE, "statement"});
    char *cursor = start;

    char *text = statement;
    SkipBlanksAndComments(&text, true, false);
    if (*text) {
        if (!StartsStatementWord(*text))
            PutStr(&cursor, text);  // a raw listing line
        else if (!IsDirectiveStatement(text))
            ReportFatal("Unsupported Statement", statement);
    }

    char *written = cursor;
    while (cursor > start && (cursor[-1] == ' ' || cursor[-1] == '\t'))
        cursor--;
    char *code = ZR_MemStrNDup(start, (uint64_t)(cursor - start));
    memset(start, 0, (size_t)(written - start) + 1);
    SetOutputTarget(previous);
    if (!code)
        FatalOutOfMemory();
    return code;
}
