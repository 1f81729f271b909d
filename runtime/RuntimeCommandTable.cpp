// The runtime command names in command-number order. Slot 0 holds no name,
// so a name's slot is its command number; the item store interns slots 1 to
// 1,490 first, which makes item number and command number coincide.
#include "runtime/zrcommandnames.h"

const char *const RuntimeCommandTable[ZR_RUNTIME_COMMAND_COUNT + 1] = {
    nullptr,
    ZR_RUNTIME_COMMAND_NAMES,
};
