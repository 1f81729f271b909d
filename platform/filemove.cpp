// Deleting and moving files, with the Win32 refusals: read-only files do not
// go away, and a move never replaces what is already there.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>

#include "platform/internal.h"

namespace {

BOOL FailWith(DWORD code) {
    SetLastError(code);
    return FALSE;
}

BOOL FailFromErrno(int error, const std::string &host) {
    PlatformSetErrorFromErrno(error, host.c_str());
    return FALSE;
}

// Copies a regular file to a new entry (never over an existing one), keeping
// its mode and times, for a move across file systems.
bool CopyToNew(const std::string &from, const std::string &to, const struct stat &st) {
    int in = open(from.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY);
    if (in < 0)
        return false;
    int out = open(to.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOCTTY, 0600);
    if (out < 0) {
        int error = errno;
        close(in);
        errno = error;
        return false;
    }
    bool ok = true;
    char buffer[65536];
    for (;;) {
        ssize_t n = read(in, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            ok = n == 0;
            break;
        }
        for (ssize_t done = 0; ok && done < n;) {
            ssize_t w = write(out, buffer + done, static_cast<size_t>(n - done));
            if (w < 0 && errno == EINTR)
                continue;
            ok = w > 0;
            done += w > 0 ? w : 0;
        }
        if (!ok)
            break;
    }
    struct timespec times[2] = {st.st_atim, st.st_mtim};
    ok = ok && fchmod(out, st.st_mode & 07777) == 0 && futimens(out, times) == 0;
    int error = errno;
    ok = close(out) == 0 && ok;
    close(in);
    if (!ok) {
        unlink(to.c_str());
        errno = error ? error : EIO;
    }
    return ok;
}

// Moves an entry to a name that is not there, never over one: one rename
// where the file system can, else a new link or a copy, then the old name
// removed.
BOOL MoveEntry(const std::string &sourceHost, const std::string &targetHost,
               const struct stat &sourceStat) {
    if (renameat2(AT_FDCWD, sourceHost.c_str(), AT_FDCWD, targetHost.c_str(), RENAME_NOREPLACE) ==
        0)
        return TRUE;
    int error = errno;
    if (error == EINVAL || error == ENOSYS || error == ENOTSUP) {
        // A file system without the flag: a new link cannot replace anything.
        if (S_ISDIR(sourceStat.st_mode))
            return FailWith(ERROR_ACCESS_DENIED);
        if (link(sourceHost.c_str(), targetHost.c_str()) != 0) {
            int linkError = errno;
            return linkError == EEXIST ? FailWith(ERROR_ALREADY_EXISTS)
                                       : FailFromErrno(linkError, targetHost);
        }
        if (unlink(sourceHost.c_str()) != 0) {
            int unlinkError = errno;
            unlink(targetHost.c_str());
            return FailFromErrno(unlinkError, sourceHost);
        }
        return TRUE;
    }
    if (error == EXDEV) {
        if (!S_ISREG(sourceStat.st_mode))
            return FailWith(ERROR_NOT_SAME_DEVICE);
        if (!CopyToNew(sourceHost, targetHost, sourceStat))
            return errno == EEXIST ? FailWith(ERROR_ALREADY_EXISTS)
                                   : FailFromErrno(errno, targetHost);
        if (unlink(sourceHost.c_str()) != 0) {
            int unlinkError = errno;
            unlink(targetHost.c_str());
            return FailFromErrno(unlinkError, sourceHost);
        }
        return TRUE;
    }
    if (error == EEXIST)
        return FailWith(ERROR_ALREADY_EXISTS);
    return FailFromErrno(error, targetHost);
}

} // namespace

BOOL DeleteFileA(LPCSTR name) {
    zrhostpath target;
    std::string host;
    if (!PlatformToHost(name, &target) || !PlatformResolveExisting(target, &host))
        return FALSE;
    struct stat st;
    if (lstat(host.c_str(), &st) != 0)
        return FailFromErrno(errno, host);
    // The read-only attribute holds for root too.
    if (S_ISDIR(st.st_mode) || (!S_ISLNK(st.st_mode) && !(st.st_mode & S_IWUSR)))
        return FailWith(ERROR_ACCESS_DENIED);
    if (!PlatformFolderChange({{host, false}}, [&] { return unlink(host.c_str()) == 0; }))
        return FailFromErrno(errno, host);
    return TRUE;
}

BOOL MoveFileA(LPCSTR from, LPCSTR to) {
    zrhostpath source, destination;
    std::string sourceHost;
    if (!PlatformToHost(from, &source) || !PlatformResolveExisting(source, &sourceHost))
        return FALSE;
    if (!PlatformToHost(to, &destination))
        return FALSE;
    if (destination.parts.empty())
        return FailWith(ERROR_ACCESS_DENIED);
    struct stat sourceStat;
    if (lstat(sourceHost.c_str(), &sourceStat) != 0)
        return FailFromErrno(errno, sourceHost);

    std::string found;
    size_t missing;
    PlatformResolve(destination, &found, &missing);
    if (missing != SIZE_MAX && missing + 1 < destination.parts.size())
        return FailWith(ERROR_PATH_NOT_FOUND);
    // The existing parents as found, the new name as given.
    std::string folder = found.substr(0, found.rfind('/'));
    if (folder.empty())
        folder = "/";
    std::string targetHost = (folder == "/" ? "" : folder) + "/" + destination.parts.back();
    if (missing == SIZE_MAX) {
        // Something of that name exists: only the source itself may, for a
        // rename that changes the case of its name.
        struct stat st;
        if (lstat(found.c_str(), &st) != 0 || st.st_dev != sourceStat.st_dev ||
            st.st_ino != sourceStat.st_ino)
            return FailWith(ERROR_ALREADY_EXISTS);
        if (targetHost == sourceHost)
            return TRUE;
    }

    BOOL moved = FALSE;
    PlatformFolderChange({{sourceHost, false}, {targetHost, true}}, [&] {
        moved = MoveEntry(sourceHost, targetHost, sourceStat);
        return moved != FALSE;
    });
    return moved;
}
