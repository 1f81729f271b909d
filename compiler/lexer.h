// Lexer pieces shared by the source reader and the statement compiler.
#ifndef ZR_COMPILER_LEXER_H
#define ZR_COMPILER_LEXER_H

#include <cstdint>
#include <string>

#include "compiler/commands.h"

// 1 = "atvar" (the default), 0 = "noatvar"; carries over from file to file.
extern uint8_t g_AtVarFlag;

// On while the current source name ends in ".js" or the atvar flag is 0:
// plain words are variables and ';' inside parentheses is no comment.
bool IsBareVariableMode(void);

// Steps over blanks, TABs, CR and LF; blanks out ';' and "//" comments in
// place. See the definition for the advance/lookahead forms.
bool SkipBlanksAndComments(char **text, bool advance, bool lookahead);

bool IsAssignOperator(const char *text);

// The command number of a word, lower-cased (and possibly rewritten) in
// place; 0 when it is no command or longer than 32 characters.
zrcommand LookupKeyword(std::string &word, uint8_t atStatementStart);

#endif
