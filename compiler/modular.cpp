// Used-command flags, and the modular player build (not available yet: the
// build refuses clearly rather than producing a player).
#include "compiler/modular.h"

#include "compiler/driver.h"

uint8_t UsedCommands[ZR_COMMAND_SLOTS];
bool NoLineRecords = false;

void MarkCommandUsed(int32_t command)
{
    if (command >= 0 && command < ZR_COMMAND_SLOTS)
        UsedCommands[command] = 1;
}

void PrepareModularBuild(void) { ReportFatal("Modular Build Not Available", nullptr); }

void BuildModularPlayer(void) { ReportFatal("Modular Build Not Available", nullptr); }
