// Lexer pieces needed before the full lexer: bare-variable mode, comment
// skipping and the assignment-operator test.
#include "compiler/lexer.h"

#include <cstring>

#include "compiler/source.h"
#include "runtime/zrruntime.h"

uint8_t g_AtVarFlag = 1;

bool IsBareVariableMode(void)
{
    if (g_AtVarFlag == 0)
        return true;
    const char *name = CurrentSourceName();
    if (!name)
        return false;
    size_t n = strlen(name);
    // A name of three characters or fewer is compared whole.
    const char *tail = n > 3 ? name + n - 3 : name;
    return ZR_StrICmp(tail, ".js") == 0;
}

bool IsAssignOperator(const char *text)
{
    if (!text)
        return false;
    return text[0] == '=' || ((text[0] == '+' || text[0] == '-') && text[1] == '=');
}

bool SkipBlanksAndComments(char **text, bool advance, bool lookahead)
{
    if ((!advance && !lookahead) || !text || !*text)
        return false;
    char *p = *text;
    for (;;) {
        if (*p == ' ' || *p == '\t' || *p == '\r' || *p == '\n') {
            p++;
        } else if (*p == ';' || (p[0] == '/' && p[1] == '/')) {
            while (*p && *p != '\r' && *p != '\n')
                *p++ = ' ';
        } else {
            break;
        }
    }
    bool skipped = p != *text;
    if (advance) {
        *text = p;
        return skipped;
    }
    if (IsAssignOperator(p)) {
        *text = p;
        return false;
    }
    return skipped;
}
