// The listing writer: appends words of the listing language at a cursor,
// never past the current output limit.
#ifndef ZR_COMPILER_WRITER_H
#define ZR_COMPILER_WRITER_H

#include <cstdint>

#include "compiler/token.h"

// The buffer being written: its start, its limit and the name used when a
// text does not fit ("listing", "statement").
struct zroutput {
    char *start;
    char *limit;
    const char *name;
};

// Makes target the current output and returns the previous one, so a
// compile level can restore it.
zroutput SetOutputTarget(const zroutput &target);
zroutput CurrentOutputTarget(void);
void SetOutputLimit(char *end);

void PutChar(char **cursor, char c);
void PutStr(char **cursor, const char *text);
void PutSpace(char **cursor);
void PutWord(char **cursor, const char *text);
void PutQuoted(char **cursor, const char *text);
void PutInt(char **cursor, int32_t value);
void PutIntWord(char **cursor, int32_t value);

// The token's text as it stands; in bare-variable mode a word is a variable
// read ("true"/"false" become 1/0) with no blank after its ")". A word that is
// a lone brace stops the compile ("Misplaced brace").
void PutTokenText(char **cursor, const zrtoken &token);
void PutTokenWord(char **cursor, const zrtoken &token);
// text, the decimal number, a blank: a generated label such as _else12.
void PutNumberedWord(char **cursor, const char *text, int32_t number);
// "%f" (six decimals), whole for any double.
void PutFloat(char **cursor, double value);
void PutFloatWord(char **cursor, double value);

// "(" or "{", counted as an open tail.
void OpenTail(char **cursor);
void OpenBlockTail(char **cursor);
int32_t OpenTailCount(void);

// The command word and a blank, marking the command used. With number 0 the
// name is looked up; an unknown name is written as given, a null name
// writes nothing.
void EmitCommandWord(char **cursor, const char *name, int32_t number);
void EmitCommandIdx(char **cursor, int32_t number);
// The command word, then ")" in place of the blank before it, and a blank;
// "Command without tail" when no tail is open.
void EmitCommandClose(char **cursor, const char *name, int32_t number);
void EmitCommandCloseIdx(char **cursor, int32_t number);
void CloseBlockTail(char **cursor);

// (var_<name>) when var_<name> is a command, else (<name> atref); a blank after.
void EmitVariableRef(char **cursor, const char *name);
// A generated label definition: prefix<n> _label.
void EmitLabelDef(char **cursor, const char *prefix, int32_t number);

// Whether a text needs the quoted form of PutQuoted.
bool NeedsQuoting(const char *text);

#endif
