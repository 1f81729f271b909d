// The player hooks as runtime tests link them: the program's neutral
// behaviour, plus a record of the calls that tests read back.
#ifndef ZR_TESTS_RUNTIME_RECORDING_HOOKS_H
#define ZR_TESTS_RUNTIME_RECORDING_HOOKS_H

#include <cstdint>
#include <string>
#include <vector>

struct RecordedCall {
    std::string hook;  // the hook's name
    uint64_t argument; // its handle, pointer or count argument (0 when it has none)
    int32_t code;      // StubRuntimeError, StubRuntimeErrorValue: the code
    std::string text;  // StubRuntimeErrorValue, file-name hooks: the text
};

// Called after each recorded call of a release hook (the StubFree* hooks and
// StubItemsFreeHook), on the caller's thread; NULL removes it.
typedef void (*RecordingHooksCallback)(const RecordedCall &call);
void RecordingHooksSetCallback(RecordingHooksCallback callback);

// Forgets every call recorded so far and restores the neutral answers below
// (the callback stays).
void RecordingHooksReset();

// What the special-source read, write and seek hooks return (0, the
// program's answer, until set), so that tests can follow a FILE's position
// through the player's sources.
void RecordingHooksSetSpecialResult(int64_t result);
// What StubSource4Open returns for the next open (then 0 again), so that a
// test can hand an open a value the player made.
void RecordingHooksSetSource4Result(uint64_t value);
// The calls since the last reset, in order.
std::vector<RecordedCall> RecordedCalls();
// How many calls of that hook since the last reset.
size_t RecordedCount(const char *hook);
// The codes given to StubRuntimeError and StubRuntimeErrorValue, in order.
std::vector<int32_t> RecordedErrorCodes();

// What StubNativeGetter returns for a STRING with that text, and what
// StubMemoryAddress returns for that handle (0 for anything not registered).
void RecordingHooksSetNativeGetter(const char *nameText, uint64_t function);
void RecordingHooksSetMemoryAddress(uint64_t handle, uint64_t address);
// Forgets the getters and addresses registered so far.
void RecordingHooksClearRegistrations();

#endif
