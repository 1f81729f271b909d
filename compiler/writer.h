// The listing writer: appends words of the listing language at a cursor,
// never past the current output limit.
#ifndef ZR_COMPILER_WRITER_H
#define ZR_COMPILER_WRITER_H

#include <cstdint>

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

int32_t OpenTailCount(void);
void EmitCommandIdx(char **cursor, int32_t number);

// Whether a text needs the quoted form of PutQuoted.
bool NeedsQuoting(const char *text);

// Per-file reset of the compiler state.
void ResetCompilerState(void);

#endif
