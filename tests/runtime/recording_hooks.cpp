// The player hooks of the runtime tests: the compiler's neutral behaviour,
// recorded. Sleeping, waiting, the zero value and the process-ending calls
// are the program's own (compiler/hooks_shared.cpp), not recorded.
#include "recording_hooks.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <mutex>

#include "platform/win32.h"
#include "runtime/zrruntime.h"

namespace {

// Guards the call record and both registration maps.
std::mutex recordMutex;
// Every recorded call, in call order, since the last RecordingHooksReset.
std::vector<RecordedCall> calls;
// Null until a test sets one, and RecordingHooksReset leaves it in place.
RecordingHooksCallback releaseCallback;
// Returned by each special read, write and seek stub; RecordingHooksReset puts it back to 0.
int64_t specialResult;
// A one-shot answer for StubSource4Open: the open that uses it sets it back to 0.
zrvalue source4Result;
// Keyed by the STRING's text, so two name items with the same bytes get the same function.
std::map<std::string, uint64_t> nativeGetters;
// Keyed by the exact value word, so only the word that was registered is found.
std::map<uint64_t, uint64_t> memoryAddresses;

// Appends one call under the lock. A null text is stored as an empty string, and the text is
// copied, so the caller's buffer need not outlive the call.
void Record(const char *hook, uint64_t argument, int32_t code = 0, const char *text = nullptr) {
    std::lock_guard<std::mutex> guard(recordMutex);
    calls.push_back({hook, argument, code, text ? text : ""});
}

// A release hook: recorded, then shown to the test's callback (outside the
// record's lock, so the callback may use the store and the record).
void RecordRelease(const char *hook, uint64_t argument) {
    // Record has already released the lock when the callback runs, so a callback that records or
    // reads the record does not deadlock.
    Record(hook, argument);
    // The callback gets a fresh RecordedCall with code 0 and empty text, not the stored entry.
    if (RecordingHooksCallback callback = releaseCallback)
        callback({hook, argument, 0, ""});
}

uint64_t Address(const void *p) {
    // A null pointer records as 0, the same argument as hooks that have none.
    return uint64_t(uintptr_t(p));
}

} // namespace

void RecordingHooksSetCallback(RecordingHooksCallback callback) {
    // Replaces any earlier callback; null turns the notification off.
    releaseCallback = callback;
}

void RecordingHooksSetNativeGetter(const char *nameText, uint64_t function) {
    std::lock_guard<std::mutex> guard(recordMutex);
    // A second registration of the same text replaces the first.
    nativeGetters[nameText] = function;
}

void RecordingHooksSetMemoryAddress(uint64_t handle, uint64_t address) {
    std::lock_guard<std::mutex> guard(recordMutex);
    // A second registration of the same handle replaces the first.
    memoryAddresses[handle] = address;
}

void RecordingHooksClearRegistrations() {
    std::lock_guard<std::mutex> guard(recordMutex);
    // Leaves the recorded calls, the callback and the two set answers as they are.
    nativeGetters.clear();
    memoryAddresses.clear();
}

void RecordingHooksReset() {
    std::lock_guard<std::mutex> guard(recordMutex);
    // Leaves the callback and the registered getters and addresses;
    // RecordingHooksClearRegistrations forgets those.
    calls.clear();
    specialResult = 0;
    source4Result = 0;
}

void RecordingHooksSetSpecialResult(int64_t result) {
    specialResult = result;
}

void RecordingHooksSetSource4Result(uint64_t value) {
    source4Result = value;
}

std::vector<RecordedCall> RecordedCalls() {
    std::lock_guard<std::mutex> guard(recordMutex);
    // Returns a copy, so later calls do not change what the test already holds.
    return calls;
}

size_t RecordedCount(const char *hook) {
    std::lock_guard<std::mutex> guard(recordMutex);
    size_t n = 0;
    // Compares the text of the names, so any pointer to the same name counts; an unknown name
    // gives 0.
    for (const RecordedCall &call : calls)
        n += call.hook == hook;
    return n;
}

std::vector<int32_t> RecordedErrorCodes() {
    std::lock_guard<std::mutex> guard(recordMutex);
    std::vector<int32_t> codes;
    // Both error hooks are kept in record order; calls of other hooks are skipped.
    for (const RecordedCall &call : calls)
        if (call.hook == "StubRuntimeError" || call.hook == "StubRuntimeErrorValue")
            codes.push_back(call.code);
    return codes;
}

void StubRuntimeError(zrinstance *instance, int32_t code) {
    // A null instance records argument 0, and its code is still kept.
    Record("StubRuntimeError", Address(instance), code);
}

void StubRuntimeErrorValue(zrinstance *instance, int32_t code, const char *text) {
    Record("StubRuntimeErrorValue", Address(instance), code, text);
}

void StubScriptFreeHook(zrinstance *instance) {
    Record("StubScriptFreeHook", Address(instance));
}
void StubVarsChangedHook(zrinstance *instance) {
    Record("StubVarsChangedHook", Address(instance));
}

zrvalue StubResolveVarName(zrinstance *instance, zrvalue name) {
    (void)instance;
    // The name value itself is the recorded argument.
    Record("StubResolveVarName", name);
    // Hands back the name with one more reference, which the caller owns; for an integer the same
    // word comes back, as the hooks test checks.
    return ZR_ItemAddRef(name);
}

uint64_t StubNativeGetter(zrvalue name) {
    // Recorded before the lock below is taken, because Record takes the same mutex and std::mutex
    // is not recursive.
    Record("StubNativeGetter", name);
    // A non-STRING name never reaches the map and gets 0.
    const char *text = ZR_IsString(name) ? ZR_ItemData(name) : nullptr;
    std::lock_guard<std::mutex> guard(recordMutex);
    auto found = text ? nativeGetters.find(text) : nativeGetters.end();
    return found == nativeGetters.end() ? 0 : found->second;
}

uint64_t StubMemoryAddress(zrvalue value) {
    Record("StubMemoryAddress", value);
    // Taken after Record for the same reason as in StubNativeGetter.
    std::lock_guard<std::mutex> guard(recordMutex);
    // An unregistered handle gives 0.
    auto found = memoryAddresses.find(value);
    return found == memoryAddresses.end() ? 0 : found->second;
}

bool StubMeasureValue(zrinstance *instance, zrvalue *value, double *result) {
    (void)instance;
    (void)result;
    // A null value pointer records 0. The result is never written, so the caller's double keeps
    // what it held.
    Record("StubMeasureValue", value ? *value : 0);
    return false;
}

zrcolor *StubIndexedColor(zrcolor *result, uint32_t index) {
    // Records the palette index. The colour is cleared to zero bytes, and a null result is passed
    // straight back.
    Record("StubIndexedColor", index);
    if (result)
        memset(result, 0, sizeof *result);
    return result;
}

void StubFreeInstance(zrvalue handle) {
    // Shown to the release callback, like every other StubFree hook and StubItemsFreeHook.
    RecordRelease("StubFreeInstance", handle);
}
void StubFreeProgram(void *data) {
    // Release hooks that take a pointer record its address.
    RecordRelease("StubFreeProgram", Address(data));
}
void StubFreeImage(zrvalue handle) {
    RecordRelease("StubFreeImage", handle);
}
void StubFreeFont(zrvalue handle) {
    RecordRelease("StubFreeFont", handle);
}
void StubFreeLayer(zrvalue handle) {
    RecordRelease("StubFreeLayer", handle);
}
void StubFreeWhen(void *data) {
    RecordRelease("StubFreeWhen", Address(data));
}
void StubFreeHotspot(zrvalue handle) {
    RecordRelease("StubFreeHotspot", handle);
}
void StubFreeInput(zrvalue handle) {
    RecordRelease("StubFreeInput", handle);
}
void StubFreeImageFade(zrvalue handle) {
    RecordRelease("StubFreeImageFade", handle);
}
void StubFreeSound(zrvalue handle) {
    RecordRelease("StubFreeSound", handle);
}
void StubFreeDatabase(zrvalue handle) {
    RecordRelease("StubFreeDatabase", handle);
}
void StubFreeScrollbox(zrvalue handle) {
    RecordRelease("StubFreeScrollbox", handle);
}
void StubFreeWeb(zrvalue handle) {
    RecordRelease("StubFreeWeb", handle);
}
void StubItemsFreeHook(uint64_t zero) {
    RecordRelease("StubItemsFreeHook", zero);
}
void StubArrayFreeHook(void *arrayRecord) {
    // Recorded only: unlike the free hooks, it is not shown to the release callback.
    Record("StubArrayFreeHook", Address(arrayRecord));
}

void StubOwnerAttach(zrinstance *instance, void *ownerLink) {
    (void)instance;
    // Only the link's address is recorded, not the instance, so the attach and detach entries for
    // one link carry the same argument.
    Record("StubOwnerAttach", Address(ownerLink));
}

void StubOwnerDetach(void *ownerLink) {
    Record("StubOwnerDetach", Address(ownerLink));
}

void StubSpecialCloseA(zrinstance *instance) {
    Record("StubSpecialCloseA", Address(instance));
}
void StubSpecialCloseB(zrinstance *instance) {
    Record("StubSpecialCloseB", Address(instance));
}
void StubSpecialCloseC(void *underlying) {
    Record("StubSpecialCloseC", Address(underlying));
}

int64_t StubSpecialReadAB(void *underlying, void *buffer, int64_t count) {
    (void)underlying, (void)buffer;
    // The count is recorded as its unsigned bits, so -1 reads back as 0xFFFFFFFFFFFFFFFF. Every
    // read, write and seek stub returns the same specialResult.
    Record("StubSpecialReadAB", uint64_t(count));
    return specialResult;
}

int64_t StubSpecialReadC(zrinstance *owner, void *underlying, void *buffer, int64_t count) {
    (void)owner, (void)underlying, (void)buffer;
    Record("StubSpecialReadC", uint64_t(count));
    return specialResult;
}

int64_t StubSpecialWriteAB(void *underlying, const void *data, int64_t count) {
    (void)underlying, (void)data;
    Record("StubSpecialWriteAB", uint64_t(count));
    return specialResult;
}

int64_t StubSpecialWriteC(zrinstance *owner, void *underlying, const void *data, int64_t count) {
    (void)owner, (void)underlying, (void)data;
    Record("StubSpecialWriteC", uint64_t(count));
    return specialResult;
}

int64_t StubSpecialSeekAB(void *underlying, int64_t offset, int32_t origin, int64_t absolute) {
    (void)underlying, (void)origin, (void)absolute;
    // Only the offset is recorded; origin and absolute are dropped.
    Record("StubSpecialSeekAB", uint64_t(offset));
    return specialResult;
}

int64_t StubSpecialSeekC(zrinstance *owner, void *underlying, int64_t offset, int32_t origin,
                         int64_t absolute) {
    (void)owner, (void)underlying, (void)origin, (void)absolute;
    Record("StubSpecialSeekC", uint64_t(offset));
    return specialResult;
}

void StubMembufResize(void *underlying, int64_t size) {
    (void)underlying;
    // The new size is recorded as its unsigned bits.
    Record("StubMembufResize", uint64_t(size));
}

bool StubSource1Test(const char *name) {
    // Each name-testing stub records the name as text with argument 0, and answers false.
    Record("StubSource1Test", 0, 0, name);
    return false;
}

bool StubSource2Test(const char *name) {
    Record("StubSource2Test", 0, 0, name);
    return false;
}

bool StubSource3Test(const char *name) {
    Record("StubSource3Test", 0, 0, name);
    return false;
}

bool StubSource5Refuse(const char *name) {
    Record("StubSource5Refuse", 0, 0, name);
    return false;
}

bool StubSource7Refuse(const char *name) {
    Record("StubSource7Refuse", 0, 0, name);
    return false;
}

zrvalue StubSource1Open(zrinstance *instance, const char *name, uint8_t read, uint8_t write) {
    (void)instance, (void)read, (void)write;
    Record("StubSource1Open", 0, 0, name);
    // The open gives the zero value for every name.
    return ZR_ZeroValue();
}

zrvalue StubSource2Open(zrinstance *instance, const char *name, uint8_t read, uint8_t write) {
    (void)instance, (void)read, (void)write;
    Record("StubSource2Open", 0, 0, name);
    return ZR_ZeroValue();
}

zrvalue StubSource3Open(zrinstance *instance, const char *name, uint8_t read, uint8_t write,
                        uint32_t port) {
    (void)instance, (void)read, (void)write;
    // The port is recorded as the argument and the name as text.
    Record("StubSource3Open", port, 0, name);
    return ZR_ZeroValue();
}

zrvalue StubSource4Open(zrinstance *instance, const char *name, uint8_t read, uint8_t write) {
    (void)instance, (void)read, (void)write;
    Record("StubSource4Open", 0, 0, name);
    // Takes the one-shot value and clears it, so only the first open after
    // RecordingHooksSetSource4Result sees it; a 0 falls back to the zero value.
    zrvalue result = source4Result;
    source4Result = 0;
    return result ? result : ZR_ZeroValue();
}

zrvalue StubSource6Open(zrinstance *instance, const char *name, uint8_t read, uint8_t write) {
    (void)instance, (void)read, (void)write;
    Record("StubSource6Open", 0, 0, name);
    return ZR_ZeroValue();
}

zrinstance *StubInstanceFromId(uint64_t id) {
    // No id maps to an instance here.
    Record("StubInstanceFromId", id);
    return nullptr;
}

void StubShutdownHook(void) {
    // Recorded with argument 0.
    Record("StubShutdownHook", 0);
}
