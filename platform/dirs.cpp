// Folder calls: making, removing and entering folders.
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <string>

#include "platform/internal.h"

// The name is resolved against existing folders; missing is the index of the first part that does
// not exist, or SIZE_MAX when the whole path exists.
BOOL CreateDirectoryA(LPCSTR name, LPSECURITY_ATTRIBUTES security) {
    (void)security;
    zrhostpath target;
    if (!PlatformToHost(name, &target))
        return FALSE;
    std::string host;
    size_t missing;
    PlatformResolve(target, &host, &missing);
    if (missing == SIZE_MAX) {
        // Any case of an existing name counts as that name.
        SetLastError(ERROR_ALREADY_EXISTS);
        return FALSE;
    }
    // Only the last part may be missing: for C:\a\b with parts a and b, missing must be 1; if a is
    // absent too, missing is 0 and the call fails.
    if (missing + 1 != target.parts.size()) {
        SetLastError(ERROR_PATH_NOT_FOUND);
        return FALSE;
    }
    // mkdir's mode 0777 is further narrowed by the process umask.
    if (!PlatformFolderChange({{host, true}}, [&] { return mkdir(host.c_str(), 0777) == 0; })) {
        SetLastError(PlatformErrorFromErrno(errno, ERROR_ALREADY_EXISTS));
        return FALSE;
    }
    return TRUE;
}

BOOL RemoveDirectoryA(LPCSTR name) {
    zrhostpath target;
    std::string host;
    if (!PlatformToHost(name, &target) || !PlatformResolveExisting(target, &host))
        return FALSE;
    struct stat st;
    // lstat does not follow links, so a symbolic link to a folder is refused with ERROR_DIRECTORY
    // rather than removed.
    if (lstat(host.c_str(), &st) != 0) {
        PlatformSetErrorFromErrno(errno, host.c_str());
        return FALSE;
    }
    if (!S_ISDIR(st.st_mode)) {
        SetLastError(ERROR_DIRECTORY);
        return FALSE;
    }
    if (target.parts.empty()) {
        // A drive's root is never removed.
        SetLastError(ERROR_ACCESS_DENIED);
        return FALSE;
    }
    if (!PlatformFolderChange({{host, false}}, [&] { return rmdir(host.c_str()) == 0; })) {
        // Linux reports a non-empty folder as EEXIST on some file systems.
        SetLastError(errno == EEXIST ? DWORD(ERROR_DIR_NOT_EMPTY) : PlatformErrorFromErrno(errno));
        return FALSE;
    }
    return TRUE;
}

BOOL SetCurrentDirectoryA(LPCSTR name) {
    zrhostpath target;
    std::string host;
    if (!PlatformToHost(name, &target) || !PlatformResolveExisting(target, &host))
        return FALSE;
    struct stat st;
    // stat follows links, so unlike RemoveDirectoryA a link to a folder can be entered.
    if (stat(host.c_str(), &st) != 0) {
        PlatformSetErrorFromErrno(errno, host.c_str());
        return FALSE;
    }
    if (!S_ISDIR(st.st_mode)) {
        SetLastError(ERROR_DIRECTORY);
        return FALSE;
    }
    // chdir changes the working folder of the whole process.
    if (chdir(host.c_str()) != 0) {
        SetLastError(PlatformErrorFromErrno(errno));
        return FALSE;
    }
    return TRUE;
}
