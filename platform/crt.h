// C-runtime extras of the Windows runtime library that POSIX lacks, plus the
// stdio open wrapper that goes through the layer's path translation.
#ifndef ZR_PLATFORM_CRT_H
#define ZR_PLATFORM_CRT_H

#include <cstdint>
#include <cstdio>
#include <ctime>

#include "platform/win32.h"

#ifdef _WIN32
// The Windows runtime library has these itself.
#include <cstdlib>
#include <cstring>
#include <io.h>
#else
#define _A_NORMAL 0x00u
#define _A_RDONLY 0x01u
#define _A_HIDDEN 0x02u
#define _A_SUBDIR 0x10u
#define _A_ARCH 0x20u

struct _finddata_t {
    unsigned attrib;
    int64_t time_create;
    int64_t time_access;
    int64_t time_write;
    uint64_t size;
    char name[260];
};

// Directory listing in the order of FindFirstFileA. _findfirst returns the
// handle or -1 (errno ENOENT); _findnext returns 0 or -1.
intptr_t _findfirst(const char *pattern, _finddata_t *data);
int _findnext(intptr_t handle, _finddata_t *data);
int _findclose(intptr_t handle);

// Decimal with '-' for negatives in radix 10; other radices print the value
// unsigned.
char *_itoa(int value, char *buffer, int radix);

// Compares at most n bytes, folding ASCII A-Z to lower case only.
int _strnicmp(const char *a, const char *b, size_t n);
#endif

// fopen over the layer: Windows-form path, case-insensitive lookup of
// existing names, directories refused, read-only emulated. 'b' and 't' are
// ignored (no newline translation, on Windows too). NULL on failure, errno and last error set.
FILE *PlatformFopen(const char *path, const char *mode);

// Whether an open file is a device (a character or block device; Windows:
// FILE_TYPE_CHAR). Pipes and files are not.
bool PlatformFileIsDevice(FILE *file);

// Whether a path names a device by its name alone, before anything is
// opened. On Windows the names kept for devices (CON, PRN, AUX, NUL, COM1-9,
// LPT1-9, CONIN$, CONOUT$: the last name up to its first dot, blanks before
// the dot dropped, any case) are devices in every folder, and opening one
// may wait for ever. Elsewhere they are ordinary names and no name is a
// device: false.
bool PlatformNameIsDevice(const char *path);

// The host folder of drive C:, a build setting. Each executable links one
// definition (a generated one-line source), so a second build of the program
// with another C: does not rebuild this library.
extern const char PlatformCRootSetting[];

// qsort's contract as a stable merge sort: the comparator sees elements at
// their own addresses (it may rewrite them) and the order is applied at the
// end, so an inconsistent comparator leaves a permutation, never a write
// outside the array.
void PlatformQsort(void *base, size_t n, size_t size, int (*compare)(const void *, const void *));

#endif
