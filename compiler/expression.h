// The expression compiler: one infix expression of the script language to
// postfix listing text, by an operator stack and an item stack per level.
#ifndef ZR_COMPILER_EXPRESSION_H
#define ZR_COMPILER_EXPRESSION_H

#include <cstdint>

#include "compiler/token.h"

// At most this many CompileExpression calls are active at once; brackets and
// argument lists each open one more.
#define ZR_EXPRESSION_NESTING 256
// The operator and item stacks refuse their 2,048th entry.
#define ZR_EXPRESSION_STACK 2048
// An expression's text buffer, with room for the terminating zero.
#define ZR_EXPRESSION_TEXT 65534

// Compiles one expression at *cursor and moves the cursor past it. nested 0:
// a statement argument, where a blank ends the expression unless an
// assignment operator follows; nested 1: blanks are skipped. *assignFlag is 1
// when the last reduction was an assignment. Gives the empty token when
// nothing was read. *lastOperator, when asked for, is the operator code of
// the reduction that made the result (a call, an assignment, ...), 0 for an
// operand that stands as read.
zrtoken CompileExpression(char **cursor, uint8_t nested, uint8_t *assignFlag,
                          int32_t *lastOperator = nullptr);

// Whether the operator assigns: "=", "+=" or "-=".
bool IsAssignmentOperator(int32_t code);

// Whether an expression that ends in this operator's reduction does
// something of its own as a statement: an assignment, "++" or "--", or a
// call.
bool IsActionOperator(int32_t code);

// Text where no expression can start or go on, left after an expression
// (x > 5 ends the argument x at ">"): dropping it would compile something
// other than what the script says, so it is refused, shown without its
// trailing blanks.
[[noreturn]] void RefuseLeftOverText(const char *text);

// Compiles text as one bracketed-level expression and writes its result at
// *output, with no blank after it; text left after it is refused.
void EmitExpressionText(char **output, const char *text);

// 1: every operand is written as a plain name; -1: the target is a plain
// name, the rest are written as tokens; 0: all are written as tokens.
int32_t OperatorOperandMode(int32_t code);

// Drops trailing blanks and TABs in place.
void TrimRight(char *text);

// Active CompileExpression calls (tests).
int32_t ExpressionDepth(void);

#endif
