// The player hooks: the runtime library hands work to the program around it
// through these calls. The program defines them; the compiler's do nothing
// or return a neutral value, and tests link a recording set.
#ifndef ZR_RUNTIME_ZRHOOKS_H
#define ZR_RUNTIME_ZRHOOKS_H

#include "runtime/zrvalue.h"
#include <cstdint>

struct zrinstance;
struct zrcolor;

void StubRuntimeError(zrinstance *instance, int32_t code);
void StubRuntimeErrorValue(zrinstance *instance, int32_t code, const char *text);
void StubScriptFreeHook(zrinstance *instance);
void StubVarsChangedHook(zrinstance *instance);
zrvalue StubResolveVarName(zrinstance *instance, zrvalue name);
uint64_t StubNativeGetter(zrvalue name);
uint64_t StubMemoryAddress(zrvalue value);
bool StubMeasureValue(zrinstance *instance, zrvalue *value, double *result);
zrcolor *StubIndexedColor(zrcolor *result, uint32_t index);

void StubFreeInstance(zrvalue handle);
void StubFreeProgram(void *data);
void StubFreeImage(zrvalue handle);
void StubFreeFont(zrvalue handle);
void StubFreeLayer(zrvalue handle);
void StubFreeWhen(void *data);
void StubFreeHotspot(zrvalue handle);
void StubFreeInput(zrvalue handle);
void StubFreeImageFade(zrvalue handle);
void StubFreeSound(zrvalue handle);
void StubFreeDatabase(zrvalue handle);
void StubFreeScrollbox(zrvalue handle);
void StubFreeWeb(zrvalue handle);
void StubItemsFreeHook(uint64_t zero);
void StubArrayFreeHook(void *arrayRecord);
void StubOwnerAttach(zrinstance *instance, void *ownerLink);
void StubOwnerDetach(void *ownerLink);

void StubSpecialCloseA(zrinstance *instance);
void StubSpecialCloseB(zrinstance *instance);
void StubSpecialCloseC(void *underlying);
int64_t StubSpecialReadAB(void *underlying, void *buffer, int64_t count);
int64_t StubSpecialReadC(zrinstance *owner, void *underlying, void *buffer, int64_t count);
int64_t StubSpecialWriteAB(void *underlying, const void *data, int64_t count);
int64_t StubSpecialWriteC(zrinstance *owner, void *underlying, const void *data, int64_t count);
int64_t StubSpecialSeekAB(void *underlying, int64_t offset, int32_t origin, int64_t absolute);
int64_t StubSpecialSeekC(zrinstance *owner, void *underlying, int64_t offset, int32_t origin,
                         int64_t absolute);
void StubMembufResize(void *underlying, int64_t size);

bool StubSource1Test(const char *name);
bool StubSource2Test(const char *name);
bool StubSource3Test(const char *name);
bool StubSource5Refuse(const char *name);
bool StubSource7Refuse(const char *name);
zrvalue StubSource1Open(zrinstance *instance, const char *name, uint8_t read, uint8_t write);
zrvalue StubSource2Open(zrinstance *instance, const char *name, uint8_t read, uint8_t write);
zrvalue StubSource3Open(zrinstance *instance, const char *name, uint8_t read, uint8_t write,
                        uint32_t port);
zrvalue StubSource4Open(zrinstance *instance, const char *name, uint8_t read, uint8_t write);
zrvalue StubSource6Open(zrinstance *instance, const char *name, uint8_t read, uint8_t write);
// The instance the player registered under a number taken from an "INS:"
// name prefix, or null; a number is never used as an address.
zrinstance *StubInstanceFromId(uint64_t id);

void StubShutdownHook(void);
void SleepMs(uint32_t milliseconds);
zrvalue ZR_ZeroValue(void);
// Waits until the byte at flag, or the instance's wait field, is non-zero
// and returns that value. Both are written by other threads.
uint32_t WaitForFlag(zrinstance *instance, const uint8_t *flag);

// Ending the process from the runtime (exit code 3). The program defines
// both: the first for exhausted memory, the second for a state the library
// cannot continue from (named in one line on standard error).
[[noreturn]] void ZR_RuntimeOutOfMemory(void);
[[noreturn]] void ZR_RuntimeInternalError(const char *what);

#endif
