// The control-flow statements: IF / ELSE / ELSE IF / ENDIF, WHILE /
// ENDWHILE, UNTIL, CONTINUE, BREAK and GOTO, the end code of IF, ELSE and
// WHILE blocks, and the test a file's end makes on the per-file stacks.
#ifndef ZR_COMPILER_CONTROL_H
#define ZR_COMPILER_CONTROL_H

#include <cstdint>

#include "compiler/token.h"

// Statement compilers: (output, arguments, count) -> 0; each frees the
// arguments it was given.
int32_t CompileIf(char **output, zrtoken *args, int32_t count, uint32_t isElseIf);
int32_t CompileElse(char **output, zrtoken *args, int32_t count);
int32_t CompileWhile(char **output, zrtoken *args, int32_t count);
int32_t CompileUntil(char **output, zrtoken *args, int32_t count);
int32_t CompileContinue(char **output, zrtoken *args, int32_t count);
int32_t CompileBreak(char **output, zrtoken *args, int32_t count);
int32_t CompileGoto(char **output, zrtoken *args, int32_t count);
// ENDIF, "end if" and the "}" of an IF or ELSE block.
void CompileEndIf(char **output);
// ENDWHILE (also NEXT and ENDLOOP inside a WHILE) and the "}" of a WHILE.
void CompileEndWhile(char **output);
// prefix numbered with the id of the head of the innermost ELSE IF chain.
void EmitElseChainLabel(char **output, const char *prefix);

// Block closers of the brace-block kinds if (1), else (2) and while (6).
void CloseIfBlock(char **output, uint8_t elseFollows);
void CloseElseBlock(char **output, uint8_t elseFollows);
void CloseWhileBlock(char **output, uint8_t elseFollows);

// After a file's last statement: the IF, loop and WHEN stacks are emptied
// for the next file, so a construct still open there could never be closed
// and its jumps would lead nowhere. Fatal on the first one found, IF stack
// first.
void CheckFileEnd(void);
// After the last file of a run: functions and WITH blocks may span files,
// but at the run's end nothing can close them any more (a function's jump
// over its body would lead to a label never defined, a WITH would never be
// popped).
void CheckRunEnd(void);

#endif
