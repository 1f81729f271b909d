// The player hooks the runtime library calls. The compiler has no player
// around it: no instance and no player object ever exists, so every hook
// takes its neutral path. Sleeping, waiting and ending the process are in
// hooks_shared.cpp.
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "platform/win32.h"
#include "runtime/zrruntime.h"

// Both error hooks read none of their arguments and return at once, so a code or text the runtime
// reports through them leaves no trace here.
void StubRuntimeError(zrinstance *instance, int32_t code) {
    (void)instance;
    (void)code;
}

void StubRuntimeErrorValue(zrinstance *instance, int32_t code, const char *text) {
    (void)instance;
    (void)code;
    (void)text;
}

// The script-free and vars-changed hooks do nothing: with no instance there is no player state to
// clear or refresh.
void StubScriptFreeHook(zrinstance *instance) {
    (void)instance;
}
void StubVarsChangedHook(zrinstance *instance) {
    (void)instance;
}

// The callers release what they get back, so the name comes with one more
// reference.
zrvalue StubResolveVarName(zrinstance *instance, zrvalue name) {
    (void)instance;
    // The name resolves to itself, the added reference being the one the caller gives up later.
    return ZR_ItemAddRef(name);
}

// No native getter exists, so every name answers 0.
uint64_t StubNativeGetter(zrvalue name) {
    (void)name;
    return 0;
}

// Every value reports address 0.
uint64_t StubMemoryAddress(zrvalue value) {
    (void)value;
    return 0;
}

bool StubMeasureValue(zrinstance *instance, zrvalue *value, double *result) {
    (void)instance;
    (void)value;
    (void)result;
    // False with neither *value nor *result written, so a caller gets no measurement.
    return false;
}

zrcolor *StubIndexedColor(zrcolor *result, uint32_t index) {
    (void)index;
    // The index is ignored: a given result buffer is filled with zero bytes whatever colour was
    // asked, and a null result comes back null with nothing written.
    if (result)
        memset(result, 0, sizeof *result);
    return result;
}

// The free hooks for each kind of handle release nothing: no image, font, layer, sound or other
// player object is ever made here, so none is left to free.
void StubFreeInstance(zrvalue handle) {
    (void)handle;
}
void StubFreeProgram(void *data) {
    (void)data;
}
void StubFreeImage(zrvalue handle) {
    (void)handle;
}
void StubFreeFont(zrvalue handle) {
    (void)handle;
}
void StubFreeLayer(zrvalue handle) {
    (void)handle;
}
void StubFreeWhen(void *data) {
    (void)data;
}
void StubFreeHotspot(zrvalue handle) {
    (void)handle;
}
void StubFreeInput(zrvalue handle) {
    (void)handle;
}
void StubFreeImageFade(zrvalue handle) {
    (void)handle;
}
void StubFreeSound(zrvalue handle) {
    (void)handle;
}
void StubFreeDatabase(zrvalue handle) {
    (void)handle;
}
void StubFreeScrollbox(zrvalue handle) {
    (void)handle;
}
void StubFreeWeb(zrvalue handle) {
    (void)handle;
}
// The item-store and array free hooks likewise take no action.
void StubItemsFreeHook(uint64_t zero) {
    (void)zero;
}
void StubArrayFreeHook(void *arrayRecord) {
    (void)arrayRecord;
}

// No owner link is kept: attaching and detaching record nothing.
void StubOwnerAttach(zrinstance *instance, void *ownerLink) {
    (void)instance;
    (void)ownerLink;
}

void StubOwnerDetach(void *ownerLink) {
    (void)ownerLink;
}

// The special-stream close hooks have no underlying stream to close.
void StubSpecialCloseA(zrinstance *instance) {
    (void)instance;
}
void StubSpecialCloseB(zrinstance *instance) {
    (void)instance;
}
void StubSpecialCloseC(void *underlying) {
    (void)underlying;
}

int64_t StubSpecialReadAB(void *underlying, void *buffer, int64_t count) {
    (void)underlying;
    (void)buffer;
    (void)count;
    // Reads, writes and seeks on the special streams all answer 0, whatever count, buffer, offset
    // or origin is passed.
    return 0;
}

int64_t StubSpecialReadC(zrinstance *owner, void *underlying, void *buffer, int64_t count) {
    (void)owner;
    (void)underlying;
    (void)buffer;
    (void)count;
    return 0;
}

int64_t StubSpecialWriteAB(void *underlying, const void *data, int64_t count) {
    (void)underlying;
    (void)data;
    (void)count;
    return 0;
}

int64_t StubSpecialWriteC(zrinstance *owner, void *underlying, const void *data, int64_t count) {
    (void)owner;
    (void)underlying;
    (void)data;
    (void)count;
    return 0;
}

int64_t StubSpecialSeekAB(void *underlying, int64_t offset, int32_t origin, int64_t absolute) {
    (void)underlying;
    (void)offset;
    (void)origin;
    (void)absolute;
    return 0;
}

int64_t StubSpecialSeekC(zrinstance *owner, void *underlying, int64_t offset, int32_t origin,
                         int64_t absolute) {
    (void)owner;
    (void)underlying;
    (void)offset;
    (void)origin;
    (void)absolute;
    return 0;
}

// A memory buffer is never resized here: the size asked for is dropped.
void StubMembufResize(void *underlying, int64_t size) {
    (void)underlying;
    (void)size;
}

// No name belongs to a player source here.
bool StubSource1Test(const char *name) {
    (void)name;
    // Each test answers false, so no name is taken by a player source.
    return false;
}

bool StubSource2Test(const char *name) {
    (void)name;
    return false;
}

bool StubSource3Test(const char *name) {
    (void)name;
    return false;
}

bool StubSource5Refuse(const char *name) {
    (void)name;
    // The refusal tests answer false as well, so no name is refused by a player source either.
    return false;
}

bool StubSource7Refuse(const char *name) {
    (void)name;
    return false;
}

// The openers answer the integer 0 (no handle), which their callers tell
// apart from the null handle.
zrvalue StubSource1Open(zrinstance *instance, const char *name, uint8_t read, uint8_t write) {
    (void)instance, (void)name, (void)read, (void)write;
    return ZR_ZeroValue();
}

zrvalue StubSource2Open(zrinstance *instance, const char *name, uint8_t read, uint8_t write) {
    (void)instance, (void)name, (void)read, (void)write;
    return ZR_ZeroValue();
}

zrvalue StubSource3Open(zrinstance *instance, const char *name, uint8_t read, uint8_t write,
                        uint32_t port) {
    (void)instance, (void)name, (void)read, (void)write, (void)port;
    // The port is read by nothing, like the other arguments of the openers.
    return ZR_ZeroValue();
}

zrvalue StubSource4Open(zrinstance *instance, const char *name, uint8_t read, uint8_t write) {
    (void)instance, (void)name, (void)read, (void)write;
    return ZR_ZeroValue();
}

zrvalue StubSource6Open(zrinstance *instance, const char *name, uint8_t read, uint8_t write) {
    (void)instance, (void)name, (void)read, (void)write;
    return ZR_ZeroValue();
}

// The compiler registers no instances.
zrinstance *StubInstanceFromId(uint64_t id) {
    (void)id;
    // Every id yields null, so any lookup of an instance by id finds none.
    return nullptr;
}

// Shutdown has nothing of a player to stop.
void StubShutdownHook(void) {}
