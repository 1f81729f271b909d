// The command table: every word compiled code can name, at a fixed number.
#ifndef ZR_COMPILER_COMMANDS_H
#define ZR_COMPILER_COMMANDS_H

#include <cstdint>

#include "runtime/zrruntime.h"

typedef int32_t zrcommand;

#define ZR_COMMAND_SLOTS 1535

// Slot 0 holds the lookup cache (null until the first lookup of a file);
// slots 1..1,490 the runtime commands, then ".", "{", "}" and the keywords.
// The names are read-only; only slot 0 is ever written.
extern const char *CommandTable[ZR_COMMAND_SLOTS];

// The table as the name-table lookup takes it (it writes slot 0 only).
inline zrnametable CommandNameTable(void) {
    return const_cast<zrnametable>(CommandTable);
}

// Method names of the object notation and the commands they stand for;
// searched in order, the first match wins.
struct zrmethodalias {
    const char *method;
    const char *command;
};
#define ZR_METHOD_ALIASES 40
extern const zrmethodalias MethodAliasTable[ZR_METHOD_ALIASES];

// The number of a command name, 0 when the name is no command. "object" in
// any case means "array"; "method_<m>" goes through the aliases; names are
// otherwise matched exactly.
zrcommand LookupCommand(const char *name);

// Binary search over a table sorted in byte order whose slot 0 holds the
// empty text: the slot of the name, or 0 (also for a null name).
int32_t FindNameSorted(const char *name, const char *const *table, int32_t n);

// Lower-cases A-Z in place; other bytes stay.
void StrLower(char *text);

enum {
    CMD_CALL = 1,
    CMD_GOTO = 2,
    CMD_LABEL = 9,
    CMD_LINE = 10,
    CMD_RETURN = 12,
    CMD_TAIL = 13,
    CMD_ADD = 16,
    CMD_ARRAY = 31,
    CMD_ATREF = 65,
    CMD_DLLLOAD = 162,
    CMD_DLLSETUP = 164,
    CMD_MESSAGEBOX = 628,
    CMD_SCRIPTMERGE = 720,
    CMD_SCRIPTREPLACE = 722,
    CMD_SET = 733,
    CMD_XOR = 1490,
    CMD_DOT = 1491,
    CMD_OPENBRACE = 1492,
    CMD_CLOSEBRACE = 1493,
    CMD_DLLLOAD32 = 1498,
    CMD_DLLSETUP32 = 1499,
    CMD_MSGBOX = 1521,
    CMD_WITH = 1534,
};

#endif
