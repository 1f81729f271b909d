// Seams for tests and test tools only: nothing in the program calls the
// first part. The second part is pieces of the layer itself that its tests
// check directly.
#ifndef ZR_PLATFORM_TESTING_H
#define ZR_PLATFORM_TESTING_H

#include <cstdint>
#include <string>
#include <vector>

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

// Folders the layer has read (listed) so far, for its case-blind lookups
// and FindFirstFileA, so that a test can count what a run reads.
unsigned long PlatformFolderReads(void);

// The running program's file as a host path; false when it cannot be found.
bool PlatformProgramHostPath(std::string *path);

// For test programs whose standard output is compared byte for byte: no
// newline translation there (Windows text mode); nothing to do elsewhere.
void PlatformBinaryStandardOutput(void);

// For a test program started by the layer under a program path (argv[0],
// "D:\folder\name"): makes that path's folder the one the program lies in.
// Where the layer keeps a drive map, the path's drive is mapped so; on
// Windows, whose drives are real, the two must already agree. False with
// the reason when they cannot.
bool PlatformPlaceProgramPath(const std::string &programPath, std::string *why);

// ---- Pieces of the layer its tests check ---------------------------------

// A program path translated to the host: the drive's host folder and the
// folded components below it.
struct zrhostpath {
    std::string root;
    std::vector<std::string> parts;
    // The program path ended in a separator: it names a folder, never a file.
    bool folderOnly = false;
};

// "root/part/part"; parts[0, count) only when count is given.
std::string PlatformJoinHost(const zrhostpath &path, size_t count = SIZE_MAX);

// Program path to host; "\\?\X:\..." is taken as "X:\...". On failure
// returns false with the last error set (53 UNC, 3 unmapped drive or no
// current directory, 123 invalid name or a current directory of a name the
// program form cannot hold).
// allowWildcardsInLast lets '*' and '?' through in the last component.
bool PlatformToHost(const char *path, zrhostpath *out, bool allowWildcardsInLast = false);

// Host path to program form: absolute paths become "C:\..." under C:'s
// folder, else "Z:\..."; '/' becomes '\' in either case.
std::string PlatformHostToProgram(const std::string &host);
// The same for a path the layer hands out (the current directory, a final
// path, the program's path): false with the last error 123 when a name of
// the converted part holds a backslash, which the program form cannot hold.
bool PlatformHostToProgramChecked(const std::string &host, std::string *program);

// The host folder of a drive letter; false when unmapped.
bool PlatformDriveRoot(char letter, std::string *root);

// errno to Win32 error code. The EEXIST code differs per call (80 for opens,
// 183 for moving and making folders).
DWORD PlatformErrorFromErrno(int error, DWORD existsCode = ERROR_FILE_EXISTS);

// A "cmd /c" line taken apart: the program word, the argument vector (the
// program word first, every word as written with its quotes removed) and the
// redirection target, if any.
struct zrcommandline {
    std::string program;
    std::vector<std::string> argv;
    bool redirected;
    std::string output;
};

// Splits a command line as the layer runs it; false (error 50) for anything
// outside the accepted form.
bool PlatformParseCommandLine(const char *line, zrcommandline *out);

#endif
