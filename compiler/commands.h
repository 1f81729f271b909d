// The command table: every word compiled code can name, at a fixed number.
#ifndef ZR_COMPILER_COMMANDS_H
#define ZR_COMPILER_COMMANDS_H

#include <cstdint>

#include "runtime/zrruntime.h"

// Signed so that 0 can mean no command: LookupCommand and FindNameSorted return 0 for an unknown
// name. Valid numbers run from 1 to ZR_COMMAND_SLOTS - 1, and each one indexes CommandTable and
// g_State.usedCommands directly.
typedef int32_t zrcommand;

#define ZR_COMMAND_SLOTS 1535

// Slot 0 holds the lookup cache (null until the first lookup of a file);
// slots 1..1,490 the runtime commands, then ".", "{", "}" and the keywords.
// The names are read-only; only slot 0 is ever written.
extern const char *CommandTable[ZR_COMMAND_SLOTS];

// The table as the name-table lookup takes it (it writes slot 0 only).
inline zrnametable CommandNameTable(void) {
    // The cast turns CommandTable into the lookup's table type so slot 0 can be written through
    // it. CommandSlot passes this view, with the compile-time text index, to
    // ZR_NameTableLookupText, and ResetCompilerState clears slot 0 through the same view before
    // each file.
    return const_cast<zrnametable>(CommandTable);
}

// The command table's text index, made at compile time.
const zrnametextindex *CommandTextIndex(void);

// Method names of the object notation and the commands they stand for;
// searched in order, the first match wins.
struct zrmethodalias {
    // Compared with strcmp after LookupCommand skips the 7-byte "method_" prefix, so the match is
    // exact and case-sensitive. For example, "method_touppercase" matches "touppercase".
    const char *method;
    // Not used as a slot directly: LookupCommand is called again on this text, so it goes through
    // the same renames and dictionary lookup as any other name. For example, "method_length" gives
    // "ele_size", and the result is that command's slot.
    const char *command;
};
// Must equal the number of initializers in commands.cpp; an initializer list longer than this does
// not compile. LookupCommand scans every entry in order for each "method_" name, so the cost grows
// with this count.
#define ZR_METHOD_ALIASES 40
// Defined in commands.cpp; each entry's command text must name a slot in CommandTable, or the
// lookup returns 0 for that method.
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

// The command numbers the compiler names, each beside the name at its slot of
// CommandTable: CMD_ for the runtime commands and the punctuation words, KW_
// for the statement keywords. Every number is named here only; a test checks
// each against the table's text.
#define ZR_NAMED_COMMANDS(X)                                                                       \
    X(CMD_CALL, 1, "_call")                                                                        \
    X(CMD_GOTO, 2, "_goto")                                                                        \
    X(CMD_IDLEGOTO, 3, "_idlegoto")                                                                \
    X(CMD_IDLEIF, 4, "_idleif")                                                                    \
    X(CMD_IDLEIFLESS, 5, "_idleifless")                                                            \
    X(CMD_IDLEIFNOT, 6, "_idleifnot")                                                              \
    X(CMD_IF, 7, "_if")                                                                            \
    X(CMD_IFNOT, 8, "_ifnot")                                                                      \
    X(CMD_LABEL, 9, "_label")                                                                      \
    X(CMD_LINE, 10, "_line")                                                                       \
    X(CMD_RETURN, 12, "_return")                                                                   \
    X(CMD_TAIL, 13, "_tail")                                                                       \
    X(CMD_ADD, 16, "add")                                                                          \
    X(CMD_APPSHELL, 30, "appshell")                                                                \
    X(CMD_ARRAY, 31, "array")                                                                      \
    X(CMD_ARRAYLABEL, 43, "arraylabel")                                                            \
    X(CMD_ATREF, 65, "atref")                                                                      \
    X(CMD_DEC, 138, "dec")                                                                         \
    X(CMD_DECLARE, 139, "declare")                                                                 \
    X(CMD_DELETE, 140, "delete")                                                                   \
    X(CMD_DLLLOAD, 162, "dllload")                                                                 \
    X(CMD_DLLSETUP, 164, "dllsetup")                                                               \
    X(CMD_ELE_LAYERBUSY, 269, "ele_layerbusy")                                                     \
    X(CMD_ELE_SOUNDBUSY, 290, "ele_soundbusy")                                                     \
    X(CMD_FONT, 384, "font")                                                                       \
    X(CMD_FONTDEFINE, 389, "fontdefine")                                                           \
    X(CMD_FONTLOAD, 396, "fontload")                                                               \
    X(CMD_FREE, 402, "free")                                                                       \
    X(CMD_GLOBAL, 406, "global")                                                                   \
    X(CMD_HOTSPOT, 419, "hotspot")                                                                 \
    X(CMD_IMAGEFADEBEGIN, 441, "imagefadebegin")                                                   \
    X(CMD_IMAGEFADECHECK, 442, "imagefadecheck")                                                   \
    X(CMD_IMAGEFADEFREE, 444, "imagefadefree")                                                     \
    X(CMD_IMAGEFADEXYBEGIN, 446, "imagefadexybegin")                                               \
    X(CMD_INC, 500, "inc")                                                                         \
    X(CMD_INPUTBEGIN, 505, "inputbegin")                                                           \
    X(CMD_INPUTCHECK, 507, "inputcheck")                                                           \
    X(CMD_INPUTEND, 510, "inputend")                                                               \
    X(CMD_INPUTLINEBEGIN, 512, "inputlinebegin")                                                   \
    X(CMD_LAYERIMAGE, 537, "layerimage")                                                           \
    X(CMD_LAYERPOSITION, 546, "layerposition")                                                     \
    X(CMD_LAYERSHOWCHANGES, 556, "layershowchanges")                                               \
    X(CMD_LOCAL, 580, "local")                                                                     \
    X(CMD_MESSAGEBOX, 628, "messagebox")                                                           \
    X(CMD_MOUSEFLUSHCLICKS, 639, "mouseflushclicks")                                               \
    X(CMD_MULTIPLY, 646, "multiply")                                                               \
    X(CMD_NETOPENWEBPAGE, 652, "netopenwebpage")                                                   \
    X(CMD_SCRIPTMERGE, 720, "scriptmerge")                                                         \
    X(CMD_SCRIPTOPTIONS, 721, "scriptoptions")                                                     \
    X(CMD_SCRIPTREPLACE, 722, "scriptreplace")                                                     \
    X(CMD_SET, 733, "set")                                                                         \
    X(CMD_TEXT, 891, "text")                                                                       \
    X(CMD_TEXTLN, 903, "textln")                                                                   \
    X(CMD_TIMERINIT, 918, "timerinit")                                                             \
    X(CMD_VAR_KEYPRESSED, 1112, "var_keypressed")                                                  \
    X(CMD_VAR_MOUSEKEY, 1134, "var_mousekey")                                                      \
    X(CMD_VAR_MOUSEPRESSED, 1136, "var_mousepressed")                                              \
    X(CMD_VAR_MOUSEUP, 1137, "var_mouseup")                                                        \
    X(CMD_VAR_TEXTHTML, 1228, "var_texthtml")                                                      \
    X(CMD_WHENNEW, 1357, "whennew")                                                                \
    X(CMD_WHENRETURN, 1358, "whenreturn")                                                          \
    X(CMD_WINDOWUPDATE, 1397, "windowupdate")                                                      \
    X(CMD_WINFONT, 1411, "winfont")                                                                \
    X(CMD_WITHPOP, 1483, "withpop")                                                                \
    X(CMD_WITHPUSH, 1484, "withpush")                                                              \
    X(CMD_XOR, 1490, "xor")                                                                        \
    X(CMD_DOT, 1491, ".")                                                                          \
    X(CMD_OPENBRACE, 1492, "{")                                                                    \
    X(CMD_CLOSEBRACE, 1493, "}")                                                                   \
    X(KW_BEGINLOOP, 1494, "beginloop")                                                             \
    X(KW_DLLLOAD32, 1498, "dllload32")                                                             \
    X(KW_DLLSETUP32, 1499, "dllsetup32")                                                           \
    X(KW_ELSE, 1500, "else")                                                                       \
    X(KW_END, 1501, "end")                                                                         \
    X(KW_ENDIF, 1502, "endif")                                                                     \
    X(KW_ENDLOOP, 1503, "endloop")                                                                 \
    X(KW_ENDWHEN, 1504, "endwhen")                                                                 \
    X(KW_ENDWHILE, 1505, "endwhile")                                                               \
    X(KW_ENDWITH, 1506, "endwith")                                                                 \
    X(KW_FOR, 1507, "for")                                                                         \
    X(KW_FUNCTION, 1509, "function")                                                               \
    X(KW_GOSUB, 1510, "gosub")                                                                     \
    X(KW_IF, 1512, "if")                                                                           \
    X(KW_LAYERWAIT, 1519, "layerwait")                                                             \
    X(KW_MSGBOX, 1521, "msgbox")                                                                   \
    X(KW_NEXT, 1522, "next")                                                                       \
    X(KW_OPTION, 1523, "option")                                                                   \
    X(KW_RETURN, 1524, "return")                                                                   \
    X(KW_SOUNDWAIT, 1526, "soundwait")                                                             \
    X(KW_WAITMESSAGE, 1530, "waitmessage")                                                         \
    X(KW_WHEN, 1532, "when")                                                                       \
    X(KW_WHILE, 1533, "while")                                                                     \
    X(KW_WITH, 1534, "with")

// Each value must equal the slot of its text in CommandTable. For example, CMD_XOR = 1490 is the
// last runtime slot and CMD_DOT = 1491 the first punctuation word. LookupCommand never returns
// KW_DLLLOAD32, KW_DLLSETUP32 or KW_MSGBOX: it maps them to CMD_DLLLOAD (162), CMD_DLLSETUP (164)
// and CMD_MESSAGEBOX (628).
enum : zrcommand {
// Each triple becomes one enumerator and its text is dropped here. For example, X(CMD_SET, 733,
// "set") expands to CMD_SET = 733.
#define ZR_NAMED_COMMAND(name, number, text) name = number,
    ZR_NAMED_COMMANDS(ZR_NAMED_COMMAND)
#undef ZR_NAMED_COMMAND
};

// The statement keywords fill the slots after the punctuation words to the
// end of the table.
#define ZR_FIRST_KEYWORD KW_BEGINLOOP
// KW_WITH is 1534, the table's last slot (ZR_COMMAND_SLOTS - 1). A range test from
// ZR_FIRST_KEYWORD (1494) to here therefore covers all 41 keywords, including those with no name
// above, such as "break" at 1495 and "delay" at 1497.
#define ZR_LAST_KEYWORD KW_WITH

#endif
