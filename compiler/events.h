// The event and media statements: WHEN / ENDWHEN, WITH / ENDWITH, LAYER,
// SOUND, FOREVER and DELAY, the WAIT family, INPUT and INPUTLINE, and the
// IMAGEFADE statements. The player waits without blocking through the idle
// jumps _idlegoto, _idleif, _idleifnot and _idleifless.
#ifndef ZR_COMPILER_EVENTS_H
#define ZR_COMPILER_EVENTS_H

#include <cstdint>

#include "compiler/commands.h"
#include "compiler/token.h"
#include "runtime/zrruntime.h"

// The WHEN event words; slot 0 caches their dictionary in the current item
// store and is dropped at every file start.
#define ZR_WHEN_EVENTS 34
extern char *WhenEventTable[ZR_WHEN_EVENTS];

// A sub-keyword of LAYER or SOUND: its command and how many words it takes
// (-1: up to the next sub-keyword).
struct zrsubcommand {
    zrcommand command;
    int32_t argumentCount;
};
#define ZR_LAYER_SUBCOMMANDS 51
#define ZR_SOUND_SUBCOMMANDS 11
// The words sorted in byte order from slot 1 (searched by halving), slot 0
// the empty text; beside each word its command and argument count.
extern const char *const LayerSubcommandTable[ZR_LAYER_SUBCOMMANDS];
extern const zrsubcommand LayerSubcommands[ZR_LAYER_SUBCOMMANDS];
extern const char *const SoundSubcommandTable[ZR_SOUND_SUBCOMMANDS];
extern const zrsubcommand SoundSubcommands[ZR_SOUND_SUBCOMMANDS];

// Statement compilers: (output, arguments, count) -> 0; each frees the
// arguments it was given.
int32_t CompileWhen(char **output, zrtoken *args, int32_t count);
int32_t CompileWith(char **output, zrtoken *args, int32_t count, uint8_t *flags);
int32_t CompileLayer(char **output, zrtoken *args, int32_t count);
int32_t CompileSound(char **output, zrtoken *args, int32_t count);
// FOREVER, and DELAY with or without a time.
int32_t CompileForever(char **output, zrtoken *args, int32_t count);
int32_t CompileWait(char **output, zrtoken *args, int32_t count);
int32_t CompileWaitKey(char **output, zrtoken *args, int32_t count);
int32_t CompileWaitMouse(char **output, zrtoken *args, int32_t count);
int32_t CompileMouseFlush(char **output, zrtoken *args, int32_t count);
int32_t CompileWaitCommon(char **output, zrtoken *args, int32_t count, zrcommand flag);
int32_t CompileInput(char **output, zrtoken *args, int32_t count, uint32_t isLine);
int32_t CompileImageFade(char **output, zrtoken *args, int32_t count, uint32_t isXY);

// ENDWHEN and ENDWITH, also the "}" of their blocks.
void CompileEndWhen(char **output);
void CompileEndWith(char **output);
void CloseWhenBlock(char **output, uint8_t elseFollows);
void CloseWithBlock(char **output, uint8_t elseFollows);

// The flags the WAIT family clears before it waits.
bool IsWaitFlagCommand(zrcommand command);
// A time in seconds as tenths: one number folded, else a multiply call.
void EmitTenths(char **output, zrtoken *args, int32_t count);
void EmitLayerShowChanges(char **output, const zrtoken &name);

#endif
