// Private interfaces shared by the POSIX implementation of the layer. Nothing
// outside platform/ includes this; what the layer's tests check directly is
// in platform/testing.h.
#ifndef ZR_PLATFORM_INTERNAL_H
#define ZR_PLATFORM_INTERNAL_H

#include <cstdint>
#include <ctime>
#include <functional>
#include <initializer_list>
#include <string>
#include <sys/stat.h>
#include <vector>

#include "platform/resources.h"
#include "platform/testing.h"
#include "platform/win32.h"

// Weak, so an executable built without a generated table still links; it
// then has no resources and no version block.
extern const zrprogramtable PlatformProgramTable __attribute__((weak));

// The running program's table, or null.
inline const zrprogramtable *PlatformProgram() {
    return &PlatformProgramTable;
}

// ---- Text ----------------------------------------------------------------

// The fixed Windows-1252 case tables.
struct zrcasetables {
    unsigned char lower[256];
    unsigned char upper[256];
};
extern const zrcasetables kPlatformCase;

// A copy of text folded through the lower table.
std::string PlatformFoldLower(const std::string &text);

// The Windows-1252 byte of one UTF-16 unit, or -1 when the code page has none.
int PlatformNarrowUnit1252(WCHAR unit);

// Zero-terminated UTF-16 text in Windows-1252; false when a unit has no byte
// in the code page.
bool PlatformNarrow1252(const WCHAR *text, std::string *out);

// ---- Paths ---------------------------------------------------------------

// Drops the dots and blanks that end a file name, as Win32 does with the
// last component of a path ("a.txt. " is "a.txt").
void PlatformTrimName(std::string *name);

// Resolves path without regard to case. On return *host holds the resolved
// components followed by the unresolved ones as given, and *missing the index
// of the first component that does not exist (SIZE_MAX when all exist).
void PlatformResolve(const zrhostpath &path, std::string *host, size_t *missing);

// Resolves an existing entry; false with the last error set (2 when only the
// last component is missing, 3 when a parent is).
bool PlatformResolveExisting(const zrhostpath &path, std::string *host);

// ---- Folder listings -----------------------------------------------------

// Calls visit with each name of a host folder ("." and ".." left out), from
// the folder's kept listing while listings are kept
// (PlatformKeepFolderListings); false with errno set when the folder cannot
// be read. visit must not call back into the layer's listings.
bool PlatformFolderNames(const std::string &folder,
                         const std::function<void(const std::string &)> &visit);

// The first name, in byte order, of a host folder whose fold
// (PlatformFoldLower) is folded; false when there is none or the folder
// cannot be read.
bool PlatformFolderFind(const std::string &folder, const std::string &folded, std::string *name);

// An entry, by host path, that a change makes (added) or removes.
struct zrfolderedit {
    std::string path;
    bool added;
};

// Runs change, a call that makes or removes the entries given and returns
// whether it succeeded (errno set when not); a kept listing of their
// folders that was right before the change is right after it. Returns what
// change returned, errno as change left it.
bool PlatformFolderChange(std::initializer_list<zrfolderedit> edits,
                          const std::function<bool()> &change);

// ---- Errors --------------------------------------------------------------

// Sets the last error from errno; ENOENT becomes 3 when the parent folder of
// hostPath is missing.
void PlatformSetErrorFromErrno(int error, const char *hostPath);

// ---- Handles -------------------------------------------------------------

enum zrhandlekind {
    ZR_HANDLE_FREE = 0,
    ZR_HANDLE_FILE,
    ZR_HANDLE_FIND,
    ZR_HANDLE_PROCESS,
    ZR_HANDLE_THREAD,
    ZR_HANDLE_MODULE
};

struct zrhandleentry {
    zrhandlekind kind;
    int fd;
    void *object;
};

// Adds an entry; the value is a non-zero multiple of 4, the lowest free slot.
HANDLE PlatformHandleAdd(zrhandlekind kind, int fd, void *object);

// Looks an entry of the given kind up; false for any value not issued.
bool PlatformHandleGet(HANDLE handle, zrhandlekind kind, zrhandleentry *out);

// Removes an entry of the given kind and returns it; false as above.
bool PlatformHandleTake(HANDLE handle, zrhandlekind kind, zrhandleentry *out);

// ---- Files ---------------------------------------------------------------

// Opens a Windows-form path as CreateFileA does (dispositions CREATE_NEW to
// TRUNCATE_EXISTING). extraFlags is or-ed into the open flags (O_APPEND).
// Returns the descriptor, or -1 with the last error and errno set. *existed
// tells whether an existing entry was opened.
int PlatformOpenFile(const char *path, bool read, bool write, DWORD disposition, int extraFlags,
                     bool *existed = nullptr);

// Win32 attribute bits of a host entry; name is its last component.
DWORD PlatformAttributes(const struct stat &st, const std::string &name);
// A host time as a FILETIME: 100-nanosecond intervals since 1601-01-01.
FILETIME PlatformFileTime(const struct timespec &t);

// ---- Processes -----------------------------------------------------------

// Closes a process or thread handle; false when the value is neither.
bool PlatformCloseProcessHandle(HANDLE handle);

#endif
