// The Win32 subset the system calls, declared with Win32 names, types and
// semantics. On Windows this header is <windows.h> (platform/windows/); on
// other hosts the calls are implemented over POSIX in this folder. Paths passed in are Windows-form
// text ("C:\w\demo.zrs"); translation to host paths happens inside the layer.
#ifndef ZR_PLATFORM_WIN32_H
#define ZR_PLATFORM_WIN32_H

#ifdef _WIN32
// A Windows build: the real API (platform/windows/).
#include "platform/windows/win32_real.h"
#else

#include <cstddef>
#include <cstdint>

typedef uint32_t DWORD;
typedef uint32_t ULONG;
typedef uint32_t UINT;
typedef int32_t LONG;
typedef int32_t BOOL;
typedef uint8_t BYTE;
typedef uint16_t WORD;
typedef void *HANDLE;
typedef void *HWND;
typedef void *LPVOID;
typedef void *PVOID;
typedef const void *LPCVOID;
typedef char CHAR;
typedef char *LPSTR;
typedef const char *LPCSTR;
typedef DWORD *LPDWORD;
typedef size_t SIZE_T;
typedef int64_t LONGLONG;
typedef uint16_t WCHAR;
typedef WCHAR *LPWSTR;

static_assert(sizeof(DWORD) == 4 && sizeof(LONG) == 4 && sizeof(BOOL) == 4, "Win32 widths");
static_assert(sizeof(WORD) == 2 && sizeof(HANDLE) == sizeof(void *), "Win32 widths");

#ifndef TRUE
#define TRUE 1
#endif
#ifndef FALSE
#define FALSE 0
#endif
// Calling convention of the API's functions (the host's own here).
#define WINAPI
#define MAX_PATH 260
#define INVALID_HANDLE_VALUE ((HANDLE)(intptr_t)-1)
#define INVALID_FILE_ATTRIBUTES ((DWORD)0xFFFFFFFF)

// Error codes (GetLastError).
#define ERROR_SUCCESS 0
#define ERROR_INVALID_FUNCTION 1
#define ERROR_FILE_NOT_FOUND 2
#define ERROR_PATH_NOT_FOUND 3
#define ERROR_TOO_MANY_OPEN_FILES 4
#define ERROR_ACCESS_DENIED 5
#define ERROR_INVALID_HANDLE 6
#define ERROR_NOT_ENOUGH_MEMORY 8
#define ERROR_NOT_SAME_DEVICE 17
#define ERROR_NO_MORE_FILES 18
#define ERROR_GEN_FAILURE 31
#define ERROR_BAD_NETPATH 53
#define ERROR_FILE_EXISTS 80
#define ERROR_INVALID_PARAMETER 87
#define ERROR_NEGATIVE_SEEK 131
#define ERROR_DISK_FULL 112
#define ERROR_INSUFFICIENT_BUFFER 122
#define ERROR_INVALID_NAME 123
#define ERROR_DIR_NOT_EMPTY 145
#define ERROR_ALREADY_EXISTS 183
#define ERROR_FILENAME_EXCED_RANGE 206
#define ERROR_MOD_NOT_FOUND 126
#define ERROR_NOT_SUPPORTED 50
#define ERROR_BAD_EXE_FORMAT 193
#define ERROR_ENVVAR_NOT_FOUND 203
#define ERROR_DIRECTORY 267
#define ERROR_UNABLE_TO_MOVE_REPLACEMENT 1176
#define ERROR_RESOURCE_DATA_NOT_FOUND 1812
#define ERROR_RESOURCE_TYPE_NOT_FOUND 1813
#define ERROR_RESOURCE_NAME_NOT_FOUND 1814

// CreateFileA
#define GENERIC_READ 0x80000000u
#define GENERIC_WRITE 0x40000000u
#define FILE_SHARE_READ 0x1u
#define FILE_SHARE_WRITE 0x2u
#define FILE_SHARE_DELETE 0x4u
#define CREATE_NEW 1
#define CREATE_ALWAYS 2
#define OPEN_EXISTING 3
#define OPEN_ALWAYS 4
#define TRUNCATE_EXISTING 5
#define FILE_ATTRIBUTE_READONLY 0x01u
#define FILE_ATTRIBUTE_HIDDEN 0x02u
#define FILE_ATTRIBUTE_DIRECTORY 0x10u
#define FILE_ATTRIBUTE_ARCHIVE 0x20u
#define FILE_ATTRIBUTE_NORMAL 0x80u

// SetFilePointer, GetFileSize
#define FILE_BEGIN 0
#define FILE_CURRENT 1
#define FILE_END 2
#define INVALID_SET_FILE_POINTER ((DWORD)0xFFFFFFFF)
#define INVALID_FILE_SIZE ((DWORD)0xFFFFFFFF)

// Heap
#define HEAP_NO_SERIALIZE 0x1u
#define HEAP_ZERO_MEMORY 0x8u

// MessageBoxA
#define MB_OK 0x0u
#define IDOK 1

struct SECURITY_ATTRIBUTES;
typedef SECURITY_ATTRIBUTES *LPSECURITY_ATTRIBUTES;
struct OVERLAPPED;
typedef OVERLAPPED *LPOVERLAPPED;

union LARGE_INTEGER {
    struct {
        DWORD LowPart;
        LONG HighPart;
    } u;
    LONGLONG QuadPart;
};
typedef LARGE_INTEGER *PLARGE_INTEGER;

// Wall-clock time in fields; wDayOfWeek counts from Sunday = 0.
struct SYSTEMTIME {
    WORD wYear;
    WORD wMonth;
    WORD wDayOfWeek;
    WORD wDay;
    WORD wHour;
    WORD wMinute;
    WORD wSecond;
    WORD wMilliseconds;
};
typedef SYSTEMTIME *LPSYSTEMTIME;

struct FILETIME {
    DWORD dwLowDateTime;
    DWORD dwHighDateTime;
};

struct WIN32_FIND_DATAA {
    DWORD dwFileAttributes;
    FILETIME ftCreationTime;
    FILETIME ftLastAccessTime;
    FILETIME ftLastWriteTime;
    DWORD nFileSizeHigh;
    DWORD nFileSizeLow;
    DWORD dwReserved0;
    DWORD dwReserved1;
    CHAR cFileName[MAX_PATH];
    CHAR cAlternateFileName[14];
};
typedef WIN32_FIND_DATAA *LPWIN32_FIND_DATAA;

enum GET_FILEEX_INFO_LEVELS { GetFileExInfoStandard = 0, GetFileExMaxInfoLevel = 1 };

struct WIN32_FILE_ATTRIBUTE_DATA {
    DWORD dwFileAttributes;
    FILETIME ftCreationTime;
    FILETIME ftLastAccessTime;
    FILETIME ftLastWriteTime;
    DWORD nFileSizeHigh;
    DWORD nFileSizeLow;
};
typedef WIN32_FILE_ATTRIBUTE_DATA *LPWIN32_FILE_ATTRIBUTE_DATA;
typedef const WCHAR *LPCWSTR;

// A critical section: a recursive mutex; a Leave by a thread that does not
// own it does nothing. The host's mutex lives in the opaque bytes (see
// platform/sync.cpp).
struct CRITICAL_SECTION {
    alignas(std::max_align_t) unsigned char mutex[64];
    int initialised;
};
typedef CRITICAL_SECTION *LPCRITICAL_SECTION;

// Last error (thread-local).
DWORD GetLastError(void);
void SetLastError(DWORD code);

// Files.
HANDLE CreateFileA(LPCSTR name, DWORD access, DWORD share, LPSECURITY_ATTRIBUTES security,
                   DWORD disposition, DWORD flags, HANDLE templateFile);
BOOL ReadFile(HANDLE file, LPVOID buffer, DWORD toRead, LPDWORD read, LPOVERLAPPED overlapped);
BOOL WriteFile(HANDLE file, LPCVOID buffer, DWORD toWrite, LPDWORD written,
               LPOVERLAPPED overlapped);
BOOL CloseHandle(HANDLE handle);
DWORD GetFileAttributesA(LPCSTR name);
// The distance is (*distanceHigh << 32) | distanceLow, or distanceLow sign-
// extended when distanceHigh is NULL. Returns the new position's low word
// (its high word in *distanceHigh), or INVALID_SET_FILE_POINTER with the last
// error set: 131 for a target before the start (*distanceHigh unchanged), 87
// for an unknown method.
DWORD SetFilePointer(HANDLE file, LONG distanceLow, LONG *distanceHigh, DWORD method);
BOOL SetFilePointerEx(HANDLE file, LARGE_INTEGER distance, PLARGE_INTEGER newPosition,
                      DWORD method);
// The file ends at its current position (which may lengthen it).
BOOL SetEndOfFile(HANDLE file);
// The low word of the length (the high word in *sizeHigh when given), or
// INVALID_FILE_SIZE with the last error set.
DWORD GetFileSize(HANDLE file, LPDWORD sizeHigh);
BOOL GetFileSizeEx(HANDLE file, PLARGE_INTEGER size);
// Only GetFileExInfoStandard. A folder reports size 0. The W form takes the
// name's Windows-1252 form; a unit the code page lacks makes the name invalid.
BOOL GetFileAttributesExA(LPCSTR name, GET_FILEEX_INFO_LEVELS level, LPVOID info);
BOOL GetFileAttributesExW(LPCWSTR name, GET_FILEEX_INFO_LEVELS level, LPVOID info);
// Deleting and moving. DeleteFileA refuses folders and read-only files (5).
// MoveFileA never replaces an existing entry (183); a rename that changes only
// the case of the name goes ahead.
BOOL DeleteFileA(LPCSTR name);
BOOL MoveFileA(LPCSTR from, LPCSTR to);
// MOVEFILE_REPLACE_EXISTING replaces a file of the new name in one step (a
// folder or a read-only file there is refused with 5); without it, as
// MoveFileA.
#define MOVEFILE_REPLACE_EXISTING 0x1u
BOOL MoveFileExA(LPCSTR from, LPCSTR to, DWORD flags);
// Puts the file replacement in place of the existing file replaced, which
// lends it its attributes: here its mode and, where the process may give
// them, its owner and group. No backup (its name must be NULL), flags
// ignored. Fails with 2 or 3 when replaced is not there, 5 when it is no
// plain file or is read-only, 1176 when the move itself fails (replaced
// then stays as it was).
BOOL ReplaceFileA(LPCSTR replaced, LPCSTR replacement, LPCSTR backup, DWORD flags, LPVOID exclude,
                  LPVOID reserved);
// With unique 0: creates an empty file "<path>\<prefix, 3 characters><hex>.TMP"
// of a name not taken, writes its name to tempFileName (MAX_PATH bytes) and
// returns the number; 0 with the last error set when none can be made.
UINT GetTempFileNameA(LPCSTR path, LPCSTR prefix, UINT unique, LPSTR tempFileName);

// What a handle's file is: its volume and index name the file whatever the
// path or link it was opened by.
struct BY_HANDLE_FILE_INFORMATION {
    DWORD dwFileAttributes;
    FILETIME ftCreationTime;
    FILETIME ftLastAccessTime;
    FILETIME ftLastWriteTime;
    DWORD dwVolumeSerialNumber;
    DWORD nFileSizeHigh;
    DWORD nFileSizeLow;
    DWORD nNumberOfLinks;
    DWORD nFileIndexHigh;
    DWORD nFileIndexLow;
};
typedef BY_HANDLE_FILE_INFORMATION *LPBY_HANDLE_FILE_INFORMATION;
BOOL GetFileInformationByHandle(HANDLE file, LPBY_HANDLE_FILE_INFORMATION info);
// A file or folder is FILE_TYPE_DISK, a device FILE_TYPE_CHAR, a pipe or
// socket FILE_TYPE_PIPE; FILE_TYPE_UNKNOWN with error 6 for no handle.
#define FILE_TYPE_UNKNOWN 0x0u
#define FILE_TYPE_DISK 0x1u
#define FILE_TYPE_CHAR 0x2u
#define FILE_TYPE_PIPE 0x3u
DWORD GetFileType(HANDLE file);
// The path of the file a handle is open on, links followed, as
// "\\?\C:\..." (flags 0 only), a form the file calls take as well; the
// length written without the zero byte, or the size needed with it when size
// is too small, or 0 with the last error.
DWORD GetFinalPathNameByHandleA(HANDLE file, LPSTR path, DWORD size, DWORD flags);

// Directory listing.
HANDLE FindFirstFileA(LPCSTR pattern, LPWIN32_FIND_DATAA data);
BOOL FindNextFileA(HANDLE find, LPWIN32_FIND_DATAA data);
BOOL FindClose(HANDLE find);

// Folders. CreateDirectoryA: 183 when the name exists in any case, 3 when
// its parent is missing. RemoveDirectoryA: 145 when not empty, 267 for a
// file. SetCurrentDirectoryA moves the current drive along.
BOOL CreateDirectoryA(LPCSTR name, LPSECURITY_ATTRIBUTES security);
BOOL RemoveDirectoryA(LPCSTR name);
BOOL SetCurrentDirectoryA(LPCSTR name);

// Current directory: returns the length written, or the size needed (with the
// zero byte) when n is too small, or 0 on failure (123 when a host folder's
// name holds a backslash, which no program path can hold; the paths of the
// program and of a handle's file likewise).
DWORD GetCurrentDirectoryA(DWORD n, LPSTR buffer);

// Heap.
HANDLE HeapCreate(DWORD options, SIZE_T initialSize, SIZE_T maximumSize);
LPVOID HeapAlloc(HANDLE heap, DWORD flags, SIZE_T bytes);
LPVOID HeapReAlloc(HANDLE heap, DWORD flags, LPVOID mem, SIZE_T bytes);
BOOL HeapFree(HANDLE heap, DWORD flags, LPVOID mem);
BOOL HeapDestroy(HANDLE heap);

// Zeroes n bytes at p in a way the optimiser may not remove, for secrets in
// memory that is about to die; returns p.
PVOID SecureZeroMemory(PVOID p, SIZE_T n);

// Random bytes from the operating system's generator (bcrypt). Only the
// system-preferred generator is offered: a null algorithm handle with
// BCRYPT_USE_SYSTEM_PREFERRED_RNG; anything else is STATUS_INVALID_PARAMETER
// with nothing written. STATUS_UNSUCCESSFUL when the generator cannot be
// read; the buffer's contents are then unspecified.
typedef LONG NTSTATUS;
typedef void *BCRYPT_ALG_HANDLE;
typedef unsigned char UCHAR;
typedef UCHAR *PUCHAR;
#define STATUS_SUCCESS ((NTSTATUS)0x00000000)
#define STATUS_UNSUCCESSFUL ((NTSTATUS)0xC0000001u)
#define STATUS_INVALID_PARAMETER ((NTSTATUS)0xC000000Du)
#define BCRYPT_USE_SYSTEM_PREFERRED_RNG 0x00000002u
#define BCRYPT_SUCCESS(status) (((NTSTATUS)(status)) >= 0)
NTSTATUS BCryptGenRandom(BCRYPT_ALG_HANDLE algorithm, PUCHAR buffer, ULONG length, ULONG flags);

// Critical sections and sleeping.
void InitializeCriticalSection(LPCRITICAL_SECTION section);
void EnterCriticalSection(LPCRITICAL_SECTION section);
void LeaveCriticalSection(LPCRITICAL_SECTION section);
void DeleteCriticalSection(LPCRITICAL_SECTION section);
void Sleep(DWORD milliseconds);

// Time. The performance counter runs at 1,000,000,000 ticks per second
// (a monotonic clock in nanoseconds). GetLocalTime and GetSystemTime give the
// wall clock in the host's time zone (read once, at the first call) and in
// UTC; a leap second reads as second 59.
BOOL QueryPerformanceFrequency(PLARGE_INTEGER frequency);
BOOL QueryPerformanceCounter(PLARGE_INTEGER count);
void GetLocalTime(LPSYSTEMTIME time);
void GetSystemTime(LPSYSTEMTIME time);

// File times. Local conversions use the host's UTC offset at that instant
// (the target applies today's bias to every time). FileTimeToSystemTime
// fails for values of 2^63 or more; SystemTimeToFileTime validates every
// field but the day of the week. SetFileTime cannot set the creation time.
BOOL FileTimeToSystemTime(const FILETIME *fileTime, LPSYSTEMTIME systemTime);
BOOL SystemTimeToFileTime(const SYSTEMTIME *systemTime, FILETIME *fileTime);
BOOL FileTimeToLocalFileTime(const FILETIME *fileTime, FILETIME *localFileTime);
BOOL LocalFileTimeToFileTime(const FILETIME *localFileTime, FILETIME *fileTime);
BOOL SetFileTime(HANDLE file, const FILETIME *creation, const FILETIME *access,
                 const FILETIME *write);

// User interface: the box goes to standard error in a fixed frame.
int MessageBoxA(HWND owner, LPCSTR text, LPCSTR caption, UINT type);

// Fonts: the program loads none, so removing a memory font only reports
// success.
BOOL RemoveFontMemResourceEx(HANDLE fontHandle);

// Modules and resources. Modules load as data only (LOAD_LIBRARY_AS_DATAFILE):
// the file is read whole; missing 126, not a PE file 193. A bare name without
// '.' gets ".dll" and is looked for beside the program, then in the current
// folder. Names and types are numbers or text ("#12" is 12; text compares
// without case); the first language is taken; 1813/1814 when absent. The
// null module is the running program, whose resources are the table the
// build compiles into each executable (platform/resources.h); an executable
// built without one has none (1813).
typedef void *HMODULE;
typedef void *HRSRC;
typedef void *HGLOBAL;
#define LOAD_LIBRARY_AS_DATAFILE 0x2u
#define MAKEINTRESOURCEA(n) ((LPCSTR)(uintptr_t)(WORD)(n))
#define IS_INTRESOURCE(p) (((uintptr_t)(p) >> 16) == 0)
HMODULE LoadLibraryExA(LPCSTR fileName, HANDLE file, DWORD flags);
BOOL FreeLibrary(HMODULE module);
HRSRC FindResourceA(HMODULE module, LPCSTR name, LPCSTR type);
DWORD SizeofResource(HMODULE module, HRSRC resource);
HGLOBAL LoadResource(HMODULE module, HRSRC resource);
LPVOID LockResource(HGLOBAL data);

// Module file names and version information. GetModuleFileNameA(NULL) gives
// the program's own path; a data module has none (126). Version blocks come
// from a module file's RT_VERSION resource 1; for the running program's own
// file, from the version compiled into it (platform/resources.h). None: 0
// with 1813. VerQueryValueA answers the root "\\" only.
DWORD GetModuleFileNameA(HMODULE module, LPSTR buffer, DWORD size);
DWORD GetFileVersionInfoSizeA(LPCSTR path, LPDWORD handle);
BOOL GetFileVersionInfoA(LPCSTR path, DWORD handle, DWORD size, LPVOID data);
BOOL VerQueryValueA(LPCVOID block, LPCSTR subBlock, LPVOID *value, UINT *length);
struct VS_FIXEDFILEINFO {
    DWORD dwSignature;
    DWORD dwStrucVersion;
    DWORD dwFileVersionMS;
    DWORD dwFileVersionLS;
    DWORD dwProductVersionMS;
    DWORD dwProductVersionLS;
    DWORD dwFileFlagsMask;
    DWORD dwFileFlags;
    DWORD dwFileOS;
    DWORD dwFileType;
    DWORD dwFileSubtype;
    DWORD dwFileDateMS;
    DWORD dwFileDateLS;
};
// An automation VARIANT of our own: the type, three reserved words and an
// 8-byte value whose first four bytes hold a VT_I4.
#define VT_EMPTY 0
#define VT_I4 3
struct VARIANT {
    uint16_t vt;
    uint16_t wReserved1;
    uint16_t wReserved2;
    uint16_t wReserved3;
    union {
        int32_t lVal;
        int64_t llVal;
    };
};
void VariantInit(VARIANT *variant);

// Processes. The only form accepted is "cmd /c PROG ARGS [>LOG]": no shell
// runs, the layer splits the line itself, PROG must be a full path and is
// looked for in its own folder only, and the layer does the redirection.
// Anything it does not emulate fails with 50 before anything happens.
#define NORMAL_PRIORITY_CLASS 0x20u
#define STARTF_USESHOWWINDOW 0x1u
#define STARTF_FORCEONFEEDBACK 0x40u
#define SW_MINIMIZE 6
#define INFINITE 0xFFFFFFFFu
#define WAIT_OBJECT_0 0u
#define WAIT_FAILED 0xFFFFFFFFu

struct STARTUPINFOA {
    DWORD cb;
    LPSTR lpReserved;
    LPSTR lpDesktop;
    LPSTR lpTitle;
    DWORD dwX;
    DWORD dwY;
    DWORD dwXSize;
    DWORD dwYSize;
    DWORD dwXCountChars;
    DWORD dwYCountChars;
    DWORD dwFillAttribute;
    DWORD dwFlags;
    WORD wShowWindow;
    WORD cbReserved2;
    BYTE *lpReserved2;
    HANDLE hStdInput;
    HANDLE hStdOutput;
    HANDLE hStdError;
};
typedef STARTUPINFOA *LPSTARTUPINFOA;

struct PROCESS_INFORMATION {
    HANDLE hProcess;
    HANDLE hThread;
    DWORD dwProcessId;
    DWORD dwThreadId;
};
typedef PROCESS_INFORMATION *LPPROCESS_INFORMATION;

static_assert(sizeof(STARTUPINFOA) == 104 && sizeof(PROCESS_INFORMATION) == 24, "Win32 layouts");

BOOL CreateProcessA(LPCSTR applicationName, LPSTR commandLine,
                    LPSECURITY_ATTRIBUTES processAttributes, LPSECURITY_ATTRIBUTES threadAttributes,
                    BOOL inheritHandles, DWORD creationFlags, LPVOID environment,
                    LPCSTR currentDirectory, LPSTARTUPINFOA startupInfo,
                    LPPROCESS_INFORMATION processInformation);
// Only INFINITE; a process or thread handle waits for its child.
DWORD WaitForSingleObject(HANDLE handle, DWORD milliseconds);

// The process environment with the Windows rules: the name compares without
// case; returns the value's length when it fits size (zero byte included),
// else the size needed with the buffer untouched; 0 (error 203) for a
// missing or empty value or a name that is empty or holds '='.
DWORD GetEnvironmentVariableA(LPCSTR name, LPSTR buffer, DWORD size);

// TRUE when the zero-terminated text at p (at most maxBytes of it) cannot be
// read in full; NULL is bad.
BOOL IsBadStringPtrA(LPCSTR text, uintptr_t maxBytes);

// Formats as vsnprintf does, with output capped at 1024 bytes (zero byte
// included) as Win32's wsprintfA is; returns the characters stored.
int wsprintfA(LPSTR out, LPCSTR format, ...);

// Windows-1252 case mapping, in place.
LPSTR CharLowerA(LPSTR text);
LPSTR CharUpperA(LPSTR text);
DWORD CharLowerBuffA(LPSTR text, DWORD length);

// The ANSI code page is Windows-1252.
#define CP_ACP 0

// Widens Windows-1252 text (code page CP_ACP or 1252), one UTF-16 unit per
// byte. srcLength -1 takes the
// text up to and including its zero byte. dstLength 0 asks for the unit
// count without writing. Returns the units written, or 0 with the last error
// set (87 for a NULL source, a zero length or another code page or flags, 122
// when dst is too small).
int MultiByteToWideChar(UINT codePage, DWORD flags, LPCSTR src, int srcLength, LPWSTR dst,
                        int dstLength);

// The process entry converts its arguments to program form before anything
// else (host '/' paths become "C:\..." or "Z:\..."). Nothing on Windows.
void PlatformConvertArgs(int *argc, char ***argv);

// For a program that is the only writer of the folders it works in while it
// runs (the compiler): from now on (keep true) each folder the layer reads
// is listed once and its listing reused, kept right for the entries the
// layer itself makes, renames and removes, and read again when the folder
// changes otherwise (its times, size or identity); false drops the listings
// and reads every folder afresh again, as a program starts. Nothing on
// Windows, whose own lookups need no listing.
void PlatformKeepFolderListings(bool keep);

#endif // _WIN32

#endif
