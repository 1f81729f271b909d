// Source reader: loading with the scriptreplace and scriptmerge directives,
// and the statement splitter.
#ifndef ZR_COMPILER_SOURCE_H
#define ZR_COMPILER_SOURCE_H

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "compiler/dynarray.h"

struct zrregex;

struct zrreplacerule {
    char *pattern;
    char *replacement;
    zrregex *compiled;   // null when the pattern does not compile
    int64_t appliedUpTo; // buffer offset this rule has been applied up to
};

// Reads the opened source file (closing it), applies the directives and
// appends merged files. sourceDirectory is the source path up to and
// including its last '\' (else its last ':'), or empty. The buffer is a
// private-heap block followed by a zero byte; the caller frees it.
// Merge counts start again with every call. mergedPaths, when given,
// receives the path of every file merged.
// Opens a file the compiler reads (a source, a merged file, a response
// file). A device is no input: a name the layer knows for a device (on
// Windows, CON, PRN, AUX, NUL, COM1-9, LPT1-9, CONIN$, CONOUT$ with any
// extension; elsewhere none) is not opened at all, since on Windows opening
// one may wait for ever, and an open file that is a character or block
// device is closed again; *device then says so. Pipes are read as files are.
FILE *OpenInputFile(const char *path, bool *device);

void LoadSource(FILE *file, const char *sourcePath, const char *sourceDirectory, char **bufferOut,
                int64_t *lengthOut, std::vector<std::string> *mergedPaths = nullptr);

// Runs the rules over the text each has not yet covered.
void ApplyScriptReplace(zrreplacerule *rules, int32_t ruleCount, char **buffer, int64_t *length);

// Reads one directive field from text[position..length): blanks and TABs
// skipped, then a quoted field (either quote; ends at the same quote, which
// is consumed, or at CR, LF, TAB or the end) or a plain one (ends at a blank,
// ';', CR, LF, TAB or the end). Returns the position after it.
int64_t ReadDirectiveField(const char *text, int64_t length, int64_t position, std::string *field);

// Appends the replacement text with its "$" forms expanded for one match of
// subject (ovector pairs and result count as RegexMatch gives them). Text
// that would take out past limit elements stops the compile with "Source
// Too Large" before it is added.
void ExpandReplacement(DynamicArray<char> *out, const char *replacement, const char *subject,
                       const int64_t *ovector, int resultCount, int64_t limit = INT64_MAX);

// The longest source text, directives applied and files merged: far past
// what an 8 MB listing can come from.
#define ZR_MAX_SOURCE_LENGTH (256 * 1024 * 1024)

// The next statement from *position on (a private-heap text the caller frees
// with ZR_MemFree), or null at the end of the buffer.
char *GetNextStatement(char **position, int32_t *firstLine, int32_t *lineCounter);

// As GetNextStatement, but the text is the splitter's own: it may be changed
// in place and stays valid until the next call; the caller frees nothing.
char *GetNextStatementShared(char **position, int32_t *firstLine, int32_t *lineCounter);

// The file whose lines the splitter is reading.
void SetCurrentSourceName(const char *name);
const char *CurrentSourceName(void);

#endif
