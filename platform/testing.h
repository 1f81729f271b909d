// Seams for tests only. Nothing in the program calls these.
#ifndef ZR_PLATFORM_TESTING_H
#define ZR_PLATFORM_TESTING_H

#include <cstdint>

#include "platform/win32.h"

// Sets the host folder of a drive letter (either case); NULL unmaps it.
// The folder is made canonical (realpath) when it exists.
void PlatformSetDriveRoot(char letter, const char *hostFolder);

// Restores the drive map the program starts with (C: from the build setting,
// Z: = "/").
void PlatformResetDriveMap(void);

// Replaces the writer of MessageBoxA's frame (NULL restores standard error).
typedef void (*PlatformMessageBoxWriter)(const char *text, const char *caption);
void PlatformSetMessageBoxWriter(PlatformMessageBoxWriter writer);

// Called on every Enter and Leave of a critical section (entering true or
// false); NULL removes it.
typedef void (*PlatformLockTrace)(const void *section, bool entering);
void PlatformSetLockTrace(PlatformLockTrace trace);

// A stand-in for the counter and the wall clock. While one is set,
// QueryPerformanceFrequency, QueryPerformanceCounter, GetLocalTime and
// GetSystemTime answer from it. The layer reads through the pointer on every
// call, so the caller keeps the record alive and may change it in place to
// move time on. NULL restores the real clock.
struct PlatformFakeClock {
    int64_t frequency; // ticks per second
    int64_t counter;
    SYSTEMTIME local;
    SYSTEMTIME utc;
};
void PlatformSetFakeClock(const PlatformFakeClock *clock);

// Makes heap allocations fail: after skip more successful HeapAlloc or
// HeapReAlloc calls (any heap, any thread) the next count calls return NULL.
// (0, 0) turns the switch off.
void PlatformFailHeapAllocations(unsigned long skip, unsigned long count);

// HeapAlloc and HeapReAlloc calls so far, so that a test can aim the switch
// at the call after a known stretch of work.
unsigned long PlatformHeapCallCount(void);
// The most bytes the private heaps held at once since the last reset (the
// reset starts from what they hold now).
uint64_t PlatformHeapPeakBytes(void);
void PlatformHeapResetPeak(void);

// A stand-in for the operating system's generator. While one is set,
// BCryptGenRandom (for a valid call) answers from it: with fail, it returns
// STATUS_UNSUCCESSFUL and writes nothing; otherwise it fills the buffer with
// pattern repeated from its first byte on each call (zero bytes when the
// pattern is empty). requested adds up the lengths asked for. The layer
// reads through the pointer on every call; NULL restores the real generator.
struct PlatformFakeRandom {
    const uint8_t *pattern;
    size_t patternLength;
    bool fail;
    uint64_t requested;
};
void PlatformSetFakeRandom(PlatformFakeRandom *source);

#endif
