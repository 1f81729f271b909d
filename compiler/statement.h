// The statement compiler: one statement text to its listing code.
#ifndef ZR_COMPILER_STATEMENT_H
#define ZR_COMPILER_STATEMENT_H

// Compiles S (changed in place: comments are blanked) and returns its code as
// a private-heap text, possibly empty. following is the source text after the
// statement.
char *CompileStatement(char *statement, const char *following);

#endif
