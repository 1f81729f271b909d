// The loop statements: BEGINLOOP and FOR in the keyword form, the FOR
// headers (init; condition; next) and (name in collection), NEXT / ENDLOOP
// and the "}" of a loop block. WHILE shares the loop stack and its ids.
#ifndef ZR_COMPILER_LOOPS_H
#define ZR_COMPILER_LOOPS_H

#include <cstddef>
#include <cstdint>
#include <vector>

#include "compiler/compilestate.h"
#include "compiler/token.h"

// The forms of CompileBeginLoop.
enum : uint32_t {
    LOOP_FORM_KEYWORDS = 1,   // BEGINLOOP / FOR with keywords and positional values
    LOOP_FORM_THREE_PART = 2, // FOR (init; condition; next)
    LOOP_FORM_IN = 3,         // FOR (name in collection)
};

// One step of a FOR header pattern.
enum : uint8_t {
    HS_CHAR,     // the byte c
    HS_LETTER,   // the lower-case letter c in either case
    HS_BLANK,    // one blank (\s: space, TAB, LF, VT, FF, CR)
    HS_ANY,      // one byte other than LF (.)
    HS_BLANKS,   // \s*, greedy
    HS_ANY_LAZY, // .*?, lazy
    HS_OPEN,     // group c starts
    HS_CLOSE,    // group c ends
    HS_END,
};
struct zrheaderstep {
    uint8_t op;
    char c;
};

// A FOR header pattern: its regular expression (caseless, LF the newline)
// and the same as steps, which are matched with the regular expression's
// own choices and captures in time linear in the text.
struct zrheaderpattern {
    const char *pattern;
    const zrheaderstep *steps;
};

// The header patterns, in the order they are numbered: 1 (name in
// collection), 2 (the same with a trailing "{"), 3 (three parts), 4 (three
// parts and "{").
#define ZR_FOR_PATTERNS 4
extern const zrheaderpattern ForHeaderPatterns[ZR_FOR_PATTERNS];

// Runs the pattern unanchored over the whole of text. On a match, appends
// one string token (kind 5, the captured bytes) per group, stores the
// offset where the match begins in *matchStart and the one where it ends
// in *matchEnd when given, and returns the number of groups; 0 for no
// match.
int32_t RegexArgs(const char *text, std::vector<zrtoken> &args, const zrheaderpattern &pattern,
                  size_t *matchStart = nullptr, size_t *matchEnd = nullptr);

// Opens a loop: (output, arguments, count, form) -> 0. Frees the arguments.
int32_t CompileBeginLoop(char **output, zrtoken *args, int32_t count, uint32_t form);

// The text after the word FOR: compiles it as a header form (three parts
// tried first, then name in collection) and returns true, or returns false
// when no header pattern matches and the keyword form applies.
bool CompileForHeader(const char *text, char **output);

// Closes the innermost loop (NEXT, ENDLOOP, the "}" of a loop block).
// Fatal "endloop without beginloop" when no loop is open or the innermost
// one is a WHILE.
void CompileEndLoop(char **output);

// Block closer of the loop kind (4).
void CloseLoopBlock(char **output, uint8_t elseFollows);

// Operand stores. SetLoopOperand keeps `present`; TakeLoopOperand sets it
// and leaves the empty token in the caller's slot. Both read the number:
// isNumber/isFloat by the numeric-text tests, value by strtod, intValue by
// strtoll saturated to 32 bits.
void SetLoopOperand(zrloopoperand *operand, zrtoken token);
void TakeLoopOperand(zrloopoperand *operand, zrtoken *token);

#endif
