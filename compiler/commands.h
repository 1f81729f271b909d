// The command table: every word compiled code can name, at a fixed number.
#ifndef ZR_COMPILER_COMMANDS_H
#define ZR_COMPILER_COMMANDS_H

#include <cstdint>

typedef int32_t zrcommand;

#define ZR_COMMAND_SLOTS 1535

// Slot 0 holds the lookup cache (null until the item store can hold it);
// slots 1..1,490 the runtime commands, then ".", "{", "}" and the keywords.
extern const char *CommandTable[ZR_COMMAND_SLOTS];

enum {
    CMD_CALL = 1,
    CMD_GOTO = 2,
    CMD_LABEL = 9,
    CMD_LINE = 10,
    CMD_TAIL = 13,
    CMD_ADD = 16,
    CMD_ARRAY = 31,
    CMD_ATREF = 65,
    CMD_SCRIPTMERGE = 720,
    CMD_SCRIPTREPLACE = 722,
    CMD_SET = 733,
    CMD_XOR = 1490,
    CMD_DOT = 1491,
    CMD_OPENBRACE = 1492,
    CMD_CLOSEBRACE = 1493,
    CMD_WITH = 1534,
};

#endif
