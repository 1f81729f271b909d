// What a file is rather than what it is called: its identity and final path
// through a handle, a replacing move, and fresh temporary files.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>

#include "platform/internal.h"

namespace {

BOOL FailWith(DWORD code) {
    SetLastError(code);
    return FALSE;
}

// The host path an open descriptor names, links followed.
bool DescriptorPath(int fd, std::string *host) {
    char link[64];
    snprintf(link, sizeof link, "/proc/self/fd/%d", fd);
    std::string buffer(256, '\0');
    for (;;) {
        ssize_t n = readlink(link, &buffer[0], buffer.size());
        if (n < 0) {
            PlatformSetErrorFromErrno(errno, link);
            return false;
        }
        if (size_t(n) < buffer.size()) {
            buffer.resize(size_t(n));
            break;
        }
        buffer.resize(buffer.size() * 2);
    }
    // A file removed since it was opened has no path any more.
    static const char kDeleted[] = " (deleted)";
    if (buffer.size() > sizeof kDeleted - 1 &&
        buffer.compare(buffer.size() - (sizeof kDeleted - 1), sizeof kDeleted - 1, kDeleted) == 0)
        return FailWith(ERROR_FILE_NOT_FOUND);
    *host = buffer;
    return true;
}

} // namespace

BOOL GetFileInformationByHandle(HANDLE file, LPBY_HANDLE_FILE_INFORMATION info) {
    zrhandleentry entry;
    if (!PlatformHandleGet(file, ZR_HANDLE_FILE, &entry) || info == nullptr)
        return FailWith(ERROR_INVALID_HANDLE);
    struct stat st;
    if (fstat(entry.fd, &st) != 0) {
        SetLastError(PlatformErrorFromErrno(errno));
        return FALSE;
    }
    std::string host;
    std::string last;
    if (DescriptorPath(entry.fd, &host))
        last = host.substr(host.rfind('/') + 1);
    memset(info, 0, sizeof *info);
    info->dwFileAttributes = PlatformAttributes(st, last);
    info->ftCreationTime = PlatformFileTime(st.st_ctim);
    info->ftLastAccessTime = PlatformFileTime(st.st_atim);
    info->ftLastWriteTime = PlatformFileTime(st.st_mtim);
    // The device folded to the 32 bits of a volume serial number.
    uint64_t device = uint64_t(st.st_dev);
    info->dwVolumeSerialNumber = DWORD(device ^ (device >> 32));
    uint64_t size = S_ISDIR(st.st_mode) ? 0 : uint64_t(st.st_size);
    info->nFileSizeHigh = DWORD(size >> 32);
    info->nFileSizeLow = DWORD(size);
    info->nNumberOfLinks = DWORD(st.st_nlink);
    uint64_t index = uint64_t(st.st_ino);
    info->nFileIndexHigh = DWORD(index >> 32);
    info->nFileIndexLow = DWORD(index);
    return TRUE;
}

DWORD GetFileType(HANDLE file) {
    zrhandleentry entry;
    struct stat st;
    if (!PlatformHandleGet(file, ZR_HANDLE_FILE, &entry) || fstat(entry.fd, &st) != 0) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FILE_TYPE_UNKNOWN;
    }
    SetLastError(ERROR_SUCCESS);
    if (S_ISREG(st.st_mode) || S_ISDIR(st.st_mode))
        return FILE_TYPE_DISK;
    return S_ISCHR(st.st_mode) || S_ISBLK(st.st_mode) ? FILE_TYPE_CHAR : FILE_TYPE_PIPE;
}

DWORD GetFinalPathNameByHandleA(HANDLE file, LPSTR path, DWORD size, DWORD flags) {
    zrhandleentry entry;
    if (!PlatformHandleGet(file, ZR_HANDLE_FILE, &entry)) {
        SetLastError(ERROR_INVALID_HANDLE);
        return 0;
    }
    if (flags != 0) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    std::string host, program;
    if (!DescriptorPath(entry.fd, &host) || !PlatformHostToProgramChecked(host, &program))
        return 0;
    std::string name = "\\\\?\\" + program;
    if (path == nullptr || size <= name.size())
        return DWORD(name.size() + 1);
    memcpy(path, name.c_str(), name.size() + 1);
    return DWORD(name.size());
}

BOOL MoveFileExA(LPCSTR from, LPCSTR to, DWORD flags) {
    if ((flags & MOVEFILE_REPLACE_EXISTING) == 0)
        return MoveFileA(from, to);
    zrhostpath destination;
    if (!PlatformToHost(to, &destination))
        return FALSE;
    if (destination.parts.empty())
        return FailWith(ERROR_ACCESS_DENIED);
    // The existing parents as found, the name as found or, when new, as
    // given.
    std::string found;
    size_t missing;
    PlatformResolve(destination, &found, &missing);
    if (missing != SIZE_MAX && missing + 1 < destination.parts.size())
        return FailWith(ERROR_PATH_NOT_FOUND);
    struct stat st;
    if (missing == SIZE_MAX) {
        // Something of that name is there: only a file (or a link) that may
        // be written is replaced, never a folder, a device or a pipe (the
        // read-only attribute holds for root too).
        if (lstat(found.c_str(), &st) != 0) {
            PlatformSetErrorFromErrno(errno, found.c_str());
            return FALSE;
        }
        if (!(S_ISREG(st.st_mode) || S_ISLNK(st.st_mode)) ||
            (S_ISREG(st.st_mode) && !(st.st_mode & S_IWUSR)))
            return FailWith(ERROR_ACCESS_DENIED);
    }
    zrhostpath source;
    std::string sourceHost;
    if (!PlatformToHost(from, &source) || !PlatformResolveExisting(source, &sourceHost))
        return FALSE;
    if (lstat(sourceHost.c_str(), &st) != 0) {
        PlatformSetErrorFromErrno(errno, sourceHost.c_str());
        return FALSE;
    }
    if (S_ISDIR(st.st_mode))
        return FailWith(ERROR_ACCESS_DENIED);
    // One rename either way: a file another process puts at a new name
    // meanwhile is replaced as an old one would be, never refused.
    if (!PlatformFolderChange({{sourceHost, false}, {found, true}},
                              [&] { return rename(sourceHost.c_str(), found.c_str()) == 0; })) {
        int error = errno;
        return FailWith(error == EXDEV ? ERROR_NOT_SAME_DEVICE : PlatformErrorFromErrno(error));
    }
    return TRUE;
}

BOOL ReplaceFileA(LPCSTR replaced, LPCSTR replacement, LPCSTR backup, DWORD flags, LPVOID exclude,
                  LPVOID reserved) {
    (void)flags;
    if (replaced == nullptr || replacement == nullptr || backup != nullptr || exclude != nullptr ||
        reserved != nullptr)
        return FailWith(ERROR_INVALID_PARAMETER);
    zrhostpath target, source;
    std::string targetHost, sourceHost;
    if (!PlatformToHost(replaced, &target) || !PlatformResolveExisting(target, &targetHost))
        return FALSE;
    if (!PlatformToHost(replacement, &source) || !PlatformResolveExisting(source, &sourceHost))
        return FALSE;
    // Only a plain file that may be written is replaced.
    struct stat old;
    if (lstat(targetHost.c_str(), &old) != 0) {
        PlatformSetErrorFromErrno(errno, targetHost.c_str());
        return FALSE;
    }
    if (!S_ISREG(old.st_mode) || !(old.st_mode & S_IWUSR))
        return FailWith(ERROR_ACCESS_DENIED);
    int fd = open(sourceHost.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
    if (fd < 0) {
        PlatformSetErrorFromErrno(errno, sourceHost.c_str());
        return FALSE;
    }
    // The new file takes the old one's owner and group where the process
    // may give them (the group alone where only it may), then its mode: a
    // change of owner clears the set-id bits.
    struct stat st;
    int error = 0;
    if (fstat(fd, &st) != 0)
        error = errno;
    else if (!S_ISREG(st.st_mode))
        error = EACCES;
    else if ((st.st_uid != old.st_uid || st.st_gid != old.st_gid) &&
             fchown(fd, old.st_uid, old.st_gid) != 0) {
        error = errno;
        if (error == EPERM || error == EINVAL) {
            error = 0;
            if (st.st_gid != old.st_gid && fchown(fd, (uid_t)-1, old.st_gid) != 0 &&
                errno != EPERM && errno != EINVAL)
                error = errno;
        }
    }
    if (error == 0 && fchmod(fd, old.st_mode & 07777) != 0)
        error = errno;
    close(fd);
    if (error != 0)
        return FailWith(PlatformErrorFromErrno(error));
    if (!PlatformFolderChange({{sourceHost, false}, {targetHost, true}},
                              [&] { return rename(sourceHost.c_str(), targetHost.c_str()) == 0; }))
        return FailWith(ERROR_UNABLE_TO_MOVE_REPLACEMENT);
    return TRUE;
}

UINT GetTempFileNameA(LPCSTR path, LPCSTR prefix, UINT unique, LPSTR tempFileName) {
    if (path == nullptr || tempFileName == nullptr || unique != 0) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    std::string folder = path;
    if (!folder.empty() && folder.back() != '\\')
        folder += '\\';
    std::string start = folder + std::string(prefix ? prefix : "").substr(0, 3);
    // Numbers from one that differs between processes, as Windows starts
    // from the clock.
    UINT first = UINT(getpid() ^ (uint32_t(time(nullptr)) << 4)) & 0xFFFFu;
    for (UINT step = 0; step < 0x10000u; step++) {
        UINT number = (first + step) & 0xFFFFu;
        if (number == 0)
            continue;
        char hex[8];
        snprintf(hex, sizeof hex, "%X", number);
        std::string name = start + hex + ".TMP";
        if (name.size() >= MAX_PATH) {
            SetLastError(ERROR_FILENAME_EXCED_RANGE);
            return 0;
        }
        int fd = PlatformOpenFile(name.c_str(), false, true, CREATE_NEW, 0);
        if (fd >= 0) {
            close(fd);
            memcpy(tempFileName, name.c_str(), name.size() + 1);
            return number;
        }
        DWORD error = GetLastError();
        if (error != ERROR_FILE_EXISTS && error != ERROR_ALREADY_EXISTS)
            return 0;
    }
    SetLastError(ERROR_FILE_EXISTS);
    return 0;
}
