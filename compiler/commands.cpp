// The command table. Slots 1 to 1,490 are the runtime commands in the item
// store's registration order; the rest are the punctuation words and the
// statement keywords. The numbers are fixed: never reorder.
#include "compiler/commands.h"

#include "runtime/zrcommandnames.h"

const char *CommandTable[ZR_COMMAND_SLOTS] = {
    nullptr,
    ZR_RUNTIME_COMMAND_NAMES,
    ".", "{", "}",
    "beginloop", "break", "continue", "delay", "dllload32", "dllsetup32", "else", "end",
    "endif", "endloop", "endwhen", "endwhile", "endwith", "for", "forever", "function",
    "gosub", "goto", "if", "imagefade", "imagefadeat", "imagefadexy", "input", "inputline",
    "layer", "layerwait", "mouseflush", "msgbox", "next", "option", "return", "sound",
    "soundwait", "until", "wait", "waitkey", "waitmessage", "waitmouse", "when", "while",
    "with",
};

