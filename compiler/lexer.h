// The lexer: operand tokens, blanks and comments, operators with their
// precedence and commands, unit words, keyword lookup and bare-variable mode.
// Every function works on the writable statement text through a cursor that
// it moves past what was read.
#ifndef ZR_COMPILER_LEXER_H
#define ZR_COMPILER_LEXER_H

#include <cstddef>
#include <cstdint>
#include <string>

#include "compiler/commands.h"
#include "compiler/token.h"

// On while the current source name ends in ".js" or the atvar flag is 0:
// plain words are variables, '.' ends a word and is the member operator,
// binary '+' is "addcat", and ';' inside parentheses is no comment.
// Worked out on every call: a merged file switches it for its own lines.
bool IsBareVariableMode(void);

// Reads one operand token: a string (kind 5, quotes kept), a number (4), a
// word (1) or a call name (2, a word before '(' or with ':'). Moves the
// cursor past it; gives the empty token and leaves the cursor when nothing
// fits. *controlWord is set when the token is "if", "for" or "while"
// directly followed by '('.
zrtoken GetToken(char **cursor, uint8_t *controlWord);

// Steps over blanks, TABs, CR and LF; blanks out ';' and "//" comments in
// place. See the definition for the advance/lookahead forms.
bool SkipBlanksAndComments(char **text, bool advance, bool lookahead);

// "=" (also "==", "=<", "=>"), "+=" or "-=" at the start of text.
bool IsAssignOperator(const char *text);
// "if", "for" or "while" in any case, of exactly that length.
bool IsControlWord(const char *text, size_t length);
bool IsIdentifier(const char *text);
// Digits and at most one '.', with a leading '-' or '.' allowed.
bool IsNumeric(const char *text);
// IsNumeric with a '.'.
bool IsFloatText(const char *text);

// The command number of a statement or member word, or 0. Lower-cases the
// word in place (not a word over 32 characters, which is never a command),
// and rewrites "next"/"endloop" inside a WHILE to "endwhile" and "centre"/
// "colour" to "center"/"color" when that names a command. "var" at the
// start of a statement is "local". "endloop" or "next" without an open
// loop ends the compile.
zrcommand LookupKeyword(std::string &word, uint8_t atStatementStart);
// The command a lower-case word names, "centre" and "colour" read as
// "center" and "color" (the rewrite is stored back in word when it names a
// command); 0 for none.
zrcommand LookupCommandSpelling(std::string &word);
// "ele_" + text.
zrcommand LookupEleCommand(const std::string &text);
// "var_" + text, after "loop" is replaced by the innermost loop's index
// variable (the replacement is stored back in text).
zrcommand LookupVarCommand(std::string &text);

// Operator codes 1..59; 0 is no operator.
enum {
    OP_NONE = 0,
    OP_ADD = 1,
    OP_MEMBER_ELE = 3, // "->" and ".length"
    OP_AT = 4,
    OP_CLOSE_INDEX = 5, // ']'
    OP_CLOSE_PAREN = 6, // ')'
    OP_INDEX = 23,      // '[' after an operand
    OP_CALL = 24,       // '(' after an operand
    OP_PAREN = 25,      // '(' as an operand
    OP_ASSIGN = 28,
    OP_LABEL_INDEX = 35, // ":("
    OP_ATTRIBUTE = 50,   // '{' after an operand
    OP_CLOSE_ATTRIBUTE = 51,
    OP_MEMBER_READ = 52, // ".name"
    OP_METHOD_CALL = 57, // ".name("
    OP_CODES = 60,
};

// Each moves the cursor past the operator it finds (past the '.' only for
// the member forms) and returns its code; 0 leaves the cursor.
int32_t ScanPrefixOperator(char **cursor);
int32_t ScanBinaryOperator(char **cursor);
int32_t ScanUnitSuffix(char **cursor);

// Smaller binds tighter; 999999 for code 0, 0 for a code outside the table.
int32_t OperatorPriority(int32_t code);
bool OperatorBindsTighter(int32_t a, int32_t b);
// Negative: operands written last to first.
int32_t OperatorOperandCount(int32_t code);
// The command the listing calls, "" for a call (the called word is the
// command) or null where the expression compiler writes none.
const char *OperatorCommandName(int32_t code);

// The unit words by slot, 1..13. Slot 0 caches the lookup dictionary in the
// current item store and must be cleared with the command table's.
#define ZR_UNIT_WORD_SLOTS 14
extern const char *UnitWordTable[ZR_UNIT_WORD_SLOTS];

#endif
