// The statement compiler: one statement text to its listing code, the
// dispatcher over the statement word, the assignment and declaration
// statements, and the argument routines the other statement compilers share.
#ifndef ZR_COMPILER_STATEMENT_H
#define ZR_COMPILER_STATEMENT_H

#include <cstdint>
#include <string>
#include <vector>

#include "compiler/commands.h"
#include "compiler/token.h"

// Compiles statement (changed in place: comments are blanked, label and
// function names lower-cased) and returns its code as a private-heap text
// without trailing blanks or TABs, possibly empty; the caller frees it.
// following is the source text after the statement, only read (to see
// whether an ELSE follows a "}"), or null.
char *CompileStatement(char *statement, const char *following);

// As CompileStatement, but the code is a text of its own kept from one call
// to the next: valid until the next call, and the caller frees nothing.
const char *CompileStatementShared(char *statement, const char *following);

// Dispatches one statement on its word. args holds count arguments and at
// least one slot more; args[count] becomes the empty token. flags holds one
// assignment flag per argument (and a spare). following may be null.
void CompileStatementWords(std::string &word, char **output, std::vector<zrtoken> &args,
                           int32_t count, std::vector<uint8_t> &flags, const char *following);

// Statement compilers: (output, arguments, count) -> 0. Each frees the
// arguments it was given.
int32_t CompileSet(char **output, zrtoken *args, int32_t count);
int32_t CompileLocal(char **output, zrtoken *args, int32_t count);
int32_t CompileGlobal(char **output, zrtoken *args, int32_t count);
int32_t CompileDeclare(char **output, zrtoken *args, int32_t count);
int32_t CompileScriptOptions(char **output, zrtoken *args, int32_t count);
int32_t CompileReturn(char **output, zrtoken *args, int32_t count);
int32_t CompileDelete(char **output, zrtoken *args, int32_t count);
int32_t CompileWindowUpdate(char **output, zrtoken *args, int32_t count);
int32_t CompileInc(char **output, zrtoken *args, int32_t count);
int32_t CompileDec(char **output, zrtoken *args, int32_t count);

// The compiler of a keyword statement, one of three shapes: compile takes
// the arguments; compileForm takes them and the form given beside it; close
// takes none (the END keywords: the dispatcher has refused arguments, or
// frees the "if" of "end if"). An empty row is a keyword the dispatcher
// handles itself (or through the generic call form).
struct zrkeywordcompiler {
    int32_t (*compile)(char **output, zrtoken *args, int32_t count);
    int32_t (*compileForm)(char **output, zrtoken *args, int32_t count, uint32_t form);
    uint32_t form;
    void (*close)(char **output);
};
// By command number from ZR_FIRST_KEYWORD.
extern const zrkeywordcompiler KeywordCompilers[ZR_LAST_KEYWORD - ZR_FIRST_KEYWORD + 1];

// Shared argument routines.
void EmitArgsReverse(char **output, zrtoken *args, int32_t count);
void EmitArgsReverseWords(char **output, zrtoken *args, int32_t count);
void EmitArgsAlternate(char **output, zrtoken *args, int32_t count);
void RemoveFirstArg(zrtoken *args, int32_t *count);
void TakeTrailingBrace(zrtoken *args, int32_t *count, uint32_t blockKind);
void ConvertOnOffWords(zrtoken *token);
void ElseIfToIf(std::string &word, std::vector<zrtoken> &args, int32_t *count);
bool CommandHasResult(int32_t command);

// Whether text begins with the word "else" or "elseif" on its own (no
// letter, digit or "_" after it); anyCase also accepts upper case.
bool IsElseWord(const char *text, bool anyCase);
// The same after the blanks and comments at the start of text, which is
// only read.
bool ElseFollows(const char *text, bool anyCase);
// After a "}" that starts a statement: the rest of the statement (blanks and
// comments skipped) decides; only an empty rest looks at the following
// source text.
bool ElseFollowsBrace(const char *rest, const char *following);

// The SCRIPTOPTIONS names; slot 0 holds the lookup cache of the current
// item store and is dropped with the other caches at every file start.
extern char *ScriptOptionsTable[3];

#endif
