// The runtime command names that the item store registers first.
#ifndef ZR_RUNTIME_ZRCOMMANDNAMES_H
#define ZR_RUNTIME_ZRCOMMANDNAMES_H

#define ZR_RUNTIME_COMMAND_COUNT 1490

// Slot n holds the name of command n (1..1,490); slot 0 is null.
extern const char *const RuntimeCommandTable[ZR_RUNTIME_COMMAND_COUNT + 1];

#endif
