// The Windows build's side of platform/win32.h: the real API, plus what the
// program needs of the layer that Windows lacks. Included through
// platform/win32.h only.
#ifndef ZR_PLATFORM_WINDOWS_WIN32_REAL_H
#define ZR_PLATFORM_WINDOWS_WIN32_REAL_H

#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>

#include <bcrypt.h>
#include <oleauto.h>

#include <cstddef>
#include <cstdint>

// <windows.h> leaves the status values to <ntstatus.h>, which clashes with
// it; these are the ones the layer's callers use.
#ifndef STATUS_SUCCESS
#define STATUS_SUCCESS ((NTSTATUS)0x00000000)
#endif
#ifndef STATUS_UNSUCCESSFUL
#define STATUS_UNSUCCESSFUL ((NTSTATUS)0xC0000001)
#endif
#ifndef STATUS_INVALID_PARAMETER
#define STATUS_INVALID_PARAMETER ((NTSTATUS)0xC000000D)
#endif

// The arguments are already in program form on Windows: nothing to do.
void PlatformConvertArgs(int *argc, char ***argv);

// Folder listings are the system's own business on Windows: nothing to do.
void PlatformKeepFolderListings(bool keep);

// The calls below go through the layer, so that tests can stand in for the
// clock, the heap, the generator and the box (platform/testing.h), and so
// that a command line runs without a shell as on every build. Each passes
// straight to the real call while no stand-in is set. Inside the layer the
// real call is reached as (Name)(...).
int PlatformMessageBoxA(HWND owner, LPCSTR text, LPCSTR caption, UINT type);
#define MessageBoxA(owner, text, caption, type) PlatformMessageBoxA(owner, text, caption, type)

LPVOID PlatformHeapAlloc(HANDLE heap, DWORD flags, SIZE_T bytes);
LPVOID PlatformHeapReAlloc(HANDLE heap, DWORD flags, LPVOID mem, SIZE_T bytes);
BOOL PlatformHeapFree(HANDLE heap, DWORD flags, LPVOID mem);
BOOL PlatformHeapDestroy(HANDLE heap);
#define HeapAlloc(heap, flags, bytes) PlatformHeapAlloc(heap, flags, bytes)
#define HeapReAlloc(heap, flags, mem, bytes) PlatformHeapReAlloc(heap, flags, mem, bytes)
#define HeapFree(heap, flags, mem) PlatformHeapFree(heap, flags, mem)
#define HeapDestroy(heap) PlatformHeapDestroy(heap)

BOOL PlatformQueryPerformanceFrequency(LARGE_INTEGER *frequency);
BOOL PlatformQueryPerformanceCounter(LARGE_INTEGER *count);
void PlatformGetLocalTime(SYSTEMTIME *time);
void PlatformGetSystemTime(SYSTEMTIME *time);
#define QueryPerformanceFrequency(frequency) PlatformQueryPerformanceFrequency(frequency)
#define QueryPerformanceCounter(count) PlatformQueryPerformanceCounter(count)
#define GetLocalTime(time) PlatformGetLocalTime(time)
#define GetSystemTime(time) PlatformGetSystemTime(time)

NTSTATUS PlatformBCryptGenRandom(BCRYPT_ALG_HANDLE algorithm, PUCHAR buffer, ULONG length,
                                 ULONG flags);
#define BCryptGenRandom(algorithm, buffer, length, flags)                                          \
    PlatformBCryptGenRandom(algorithm, buffer, length, flags)

void PlatformEnterCriticalSection(CRITICAL_SECTION *section);
void PlatformLeaveCriticalSection(CRITICAL_SECTION *section);
#define EnterCriticalSection(section) PlatformEnterCriticalSection(section)
#define LeaveCriticalSection(section) PlatformLeaveCriticalSection(section)

// Only "cmd /c PROG ARGS [>LOG]" with PROG a full path, split by the layer
// and started directly (no interpreter), as on every build; anything else
// fails with 50 before anything happens.
BOOL PlatformCreateProcessA(LPCSTR applicationName, LPSTR commandLine,
                            LPSECURITY_ATTRIBUTES processAttributes,
                            LPSECURITY_ATTRIBUTES threadAttributes, BOOL inheritHandles,
                            DWORD creationFlags, LPVOID environment, LPCSTR currentDirectory,
                            LPSTARTUPINFOA startupInfo, LPPROCESS_INFORMATION processInformation);
#define CreateProcessA(app, line, pa, ta, inherit, flags, env, dir, si, pi)                        \
    PlatformCreateProcessA(app, line, pa, ta, inherit, flags, env, dir, si, pi)

#endif
