// Used-command flags and the modular player build.
#ifndef ZR_COMPILER_MODULAR_H
#define ZR_COMPILER_MODULAR_H

#include <cstdint>

#include "compiler/commands.h"

extern uint8_t UsedCommands[ZR_COMMAND_SLOTS];
extern bool NoLineRecords;

void MarkCommandUsed(int32_t command);
void PrepareModularBuild(void);
void BuildModularPlayer(void);

#endif
