// Files: the handle table, the last error's mapping from errno, the
// CreateFileA family and the stdio open wrapper.
#include <fcntl.h>
#include <pthread.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "platform/crt.h"
#include "platform/internal.h"

namespace {

// Guards g_handles; every lookup, insertion and removal takes it.
pthread_mutex_t g_handleLock = PTHREAD_MUTEX_INITIALIZER;
// Indexed by slot. A freed slot stays in the vector, marked ZR_HANDLE_FREE, for reuse, so the
// vector never shrinks.
std::vector<zrhandleentry> g_handles;

// Slot i holds handle value 4 * (i + 1); anything else was not issued.
bool SlotOf(HANDLE handle, size_t *slot) {
    // Handle 12 gives slot 2. The upper bound is not checked here; callers compare the slot with
    // the table size under the lock.
    uintptr_t value = reinterpret_cast<uintptr_t>(handle);
    if (value == 0 || value % 4 != 0)
        return false;
    *slot = value / 4 - 1;
    return true;
}

// Fails with a code of the layer's own, with a matching errno for stdio
// callers.
int Fail(DWORD code) {
    // Sets both the last error and errno, so Win32 and stdio callers each see a failure. Any code
    // not listed becomes ENOENT. It returns -1 so that open paths can return it in place of a
    // descriptor.
    SetLastError(code);
    switch (code) {
    case ERROR_ACCESS_DENIED:
        errno = EACCES;
        break;
    case ERROR_FILE_EXISTS:
        errno = EEXIST;
        break;
    case ERROR_INVALID_NAME:
    case ERROR_INVALID_PARAMETER:
        errno = EINVAL;
        break;
    default:
        errno = ENOENT;
        break;
    }
    return -1;
}

// Sets errno to agree with a last error that an earlier layer step chose.
int FailWithLastError() {
    // Used after PlatformToHost or PlatformResolveExisting has failed and already chosen the last
    // error.
    return Fail(GetLastError());
}

// errno is set again after the last error is chosen, because PlatformSetErrorFromErrno may run
// stat, which can overwrite it.
int FailFromErrno(int error, const std::string &host) {
    PlatformSetErrorFromErrno(error, host.c_str());
    errno = error;
    return -1;
}

} // namespace

// existsCode lets each caller choose what EEXIST becomes. Any errno not listed becomes
// ERROR_GEN_FAILURE.
DWORD PlatformErrorFromErrno(int error, DWORD existsCode) {
    switch (error) {
    case 0:
        return ERROR_SUCCESS;
    case ENOENT:
        return ERROR_FILE_NOT_FOUND;
    case ENOTDIR:
        return ERROR_PATH_NOT_FOUND;
    case EACCES:
    case EPERM:
    case EISDIR:
    case EROFS:
        return ERROR_ACCESS_DENIED;
    case EBADF:
        return ERROR_INVALID_HANDLE;
    case EMFILE:
        return ERROR_TOO_MANY_OPEN_FILES;
    case EEXIST:
        return existsCode;
    case ENOTEMPTY:
        return ERROR_DIR_NOT_EMPTY;
    case EXDEV:
        return ERROR_NOT_SAME_DEVICE;
    case EINVAL:
        return ERROR_INVALID_PARAMETER;
    case ENOSPC:
        return ERROR_DISK_FULL;
    case ENAMETOOLONG:
        return ERROR_FILENAME_EXCED_RANGE;
    default:
        return ERROR_GEN_FAILURE;
    }
}

void PlatformSetErrorFromErrno(int error, const char *hostPath) {
    DWORD code = PlatformErrorFromErrno(error);
    // Splits ENOENT the Win32 way. For "/a/b/c" with /a/b absent or not a folder the code becomes
    // ERROR_PATH_NOT_FOUND; a name directly under the root checks "/" as its parent.
    if (error == ENOENT && hostPath) {
        std::string parent(hostPath);
        size_t slash = parent.rfind('/');
        parent = slash == 0 || slash == std::string::npos ? "/" : parent.substr(0, slash);
        struct stat st;
        if (stat(parent.c_str(), &st) != 0 || !S_ISDIR(st.st_mode))
            code = ERROR_PATH_NOT_FOUND;
    }
    SetLastError(code);
}

HANDLE PlatformHandleAdd(zrhandlekind kind, int fd, void *object) {
    pthread_mutex_lock(&g_handleLock);
    size_t slot = 0;
    // The first free slot is reused before the table grows. The handle value is (slot + 1) * 4, so
    // slot 0 gives 4 and no handle is ever 0. The descriptor itself is not checked.
    while (slot < g_handles.size() && g_handles[slot].kind != ZR_HANDLE_FREE)
        ++slot;
    if (slot == g_handles.size())
        g_handles.push_back(zrhandleentry{ZR_HANDLE_FREE, -1, nullptr});
    g_handles[slot] = zrhandleentry{kind, fd, object};
    pthread_mutex_unlock(&g_handleLock);
    return reinterpret_cast<HANDLE>(static_cast<uintptr_t>((slot + 1) * 4));
}

bool PlatformHandleGet(HANDLE handle, zrhandlekind kind, zrhandleentry *out) {
    size_t slot;
    if (!SlotOf(handle, &slot))
        return false;
    pthread_mutex_lock(&g_handleLock);
    // The entry is copied out only when its kind matches, so a handle cannot be used as another
    // kind. The entry stays in the table.
    bool found = slot < g_handles.size() && g_handles[slot].kind == kind;
    if (found)
        *out = g_handles[slot];
    pthread_mutex_unlock(&g_handleLock);
    return found;
}

bool PlatformHandleTake(HANDLE handle, zrhandlekind kind, zrhandleentry *out) {
    size_t slot;
    if (!SlotOf(handle, &slot))
        return false;
    pthread_mutex_lock(&g_handleLock);
    // The slot is read and freed under one lock, so two concurrent closes cannot both get the same
    // descriptor. The caller then owns the descriptor.
    bool found = slot < g_handles.size() && g_handles[slot].kind == kind;
    if (found) {
        *out = g_handles[slot];
        g_handles[slot] = zrhandleentry{ZR_HANDLE_FREE, -1, nullptr};
    }
    pthread_mutex_unlock(&g_handleLock);
    return found;
}

DWORD PlatformAttributes(const struct stat &st, const std::string &name) {
    // A folder is marked directory and anything else archive. Read-only comes from the owner write
    // bit alone. A dot name other than "." and ".." is hidden, so ".profile" gives archive plus
    // hidden.
    DWORD attributes = S_ISDIR(st.st_mode) ? FILE_ATTRIBUTE_DIRECTORY : FILE_ATTRIBUTE_ARCHIVE;
    if (!(st.st_mode & S_IWUSR))
        attributes |= FILE_ATTRIBUTE_READONLY;
    if (!name.empty() && name[0] == '.' && name != "." && name != "..")
        attributes |= FILE_ATTRIBUTE_HIDDEN;
    return attributes;
}

int PlatformOpenFile(const char *path, bool read, bool write, DWORD disposition, int extraFlags,
                     bool *existed) {
    // Returns a host descriptor, or -1 with both the last error and errno set. existed becomes
    // true only when an entry that was already there is opened.
    if (existed)
        *existed = false;
    // Needs read or write access and a disposition from CREATE_NEW through TRUNCATE_EXISTING;
    // TRUNCATE_EXISTING also needs write access.
    if ((!read && !write) || disposition < CREATE_NEW || disposition > TRUNCATE_EXISTING ||
        (disposition == TRUNCATE_EXISTING && !write))
        return Fail(ERROR_INVALID_PARAMETER);
    zrhostpath target;
    if (!PlatformToHost(path, &target))
        return FailWithLastError();
    // A trailing separator on the root itself is not treated as folder-only.
    bool folderOnly = target.folderOnly && !target.parts.empty();

    int access = read && write ? O_RDWR : write ? O_WRONLY : O_RDONLY;
    bool mayCreate =
        disposition == CREATE_NEW || disposition == CREATE_ALWAYS || disposition == OPEN_ALWAYS;
    bool truncate = disposition == CREATE_ALWAYS || disposition == TRUNCATE_EXISTING;

    // A second pass covers an entry that appears or vanishes between the
    // lookup and the open.
    for (int pass = 0; pass < 2; ++pass) {
        std::string host;
        size_t missing;
        // missing is the index of the first absent part, or SIZE_MAX when every part exists.
        PlatformResolve(target, &host, &missing);
        if (missing != SIZE_MAX) {
            // Only the last part may be absent, and only for a disposition that creates. For
            // "a\b\c" with b absent, PlatformResolveExisting runs only to set the right last
            // error.
            if (!mayCreate || missing + 1 != target.parts.size()) {
                PlatformResolveExisting(target, &host);
                return FailWithLastError();
            }
            // "name\" never makes a file.
            if (folderOnly)
                return Fail(ERROR_INVALID_NAME);
            // Made by this very call: never refused, whatever the umask.
            int fd = -1;
            // O_EXCL makes a concurrent creator show up as EEXIST; on the first pass the loop then
            // treats the entry as existing.
            PlatformFolderChange({{host, true}}, [&] {
                fd = open(host.c_str(),
                          access | O_CREAT | O_EXCL | O_CLOEXEC | O_NOCTTY | extraFlags, 0666);
                return fd >= 0;
            });
            if (fd >= 0)
                return fd;
            if (errno == EEXIST && pass == 0)
                continue;
            return FailFromErrno(errno, host);
        }
        // CREATE_NEW never opens an entry that is already there.
        if (disposition == CREATE_NEW)
            return Fail(ERROR_FILE_EXISTS);

        // Win32 refusals, checked before anything is opened for writing.
        struct stat st;
        // When stat fails, these checks are skipped and the open below reports the error.
        if (stat(host.c_str(), &st) == 0) {
            if (S_ISDIR(st.st_mode))
                return Fail(ERROR_ACCESS_DENIED);
            // Only a folder takes a trailing separator.
            if (folderOnly)
                return Fail(ERROR_INVALID_NAME);
            if (write && !(st.st_mode & S_IWUSR))
                return Fail(ERROR_ACCESS_DENIED);
        }
        // O_NONBLOCK only so that a FIFO cannot hang the open.
        int fd = open(host.c_str(), access | O_CLOEXEC | O_NOCTTY | O_NONBLOCK | extraFlags);
        if (fd < 0) {
            if (errno == ENOENT && mayCreate && pass == 0)
                continue;
            return FailFromErrno(errno, host);
        }
        // Checked again on the open descriptor, because the entry may have been replaced after the
        // stat above.
        if (fstat(fd, &st) != 0) {
            int error = errno;
            close(fd);
            return FailFromErrno(error, host);
        }
        if (S_ISDIR(st.st_mode) || (write && !(st.st_mode & S_IWUSR))) {
            close(fd);
            return Fail(ERROR_ACCESS_DENIED);
        }
        if (existed)
            *existed = true;
        // Clearing O_NONBLOCK makes later reads and writes block normally. Only regular files are
        // truncated, so a device or a FIFO opened with CREATE_ALWAYS keeps its contents.
        int flags = fcntl(fd, F_GETFL);
        if (flags == -1 || fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) == -1 ||
            (truncate && S_ISREG(st.st_mode) && ftruncate(fd, 0) != 0)) {
            int error = errno;
            close(fd);
            return FailFromErrno(error, host);
        }
        return fd;
    }
    // Both passes raced with another process changing the entry.
    return Fail(ERROR_GEN_FAILURE);
}

// share, security, flags and templateFile are ignored; access decides only read and write.
HANDLE CreateFileA(LPCSTR name, DWORD access, DWORD share, LPSECURITY_ATTRIBUTES security,
                   DWORD disposition, DWORD flags, HANDLE templateFile) {
    (void)share;
    (void)security;
    (void)flags;
    (void)templateFile;
    bool existed;
    int fd = PlatformOpenFile(name, (access & GENERIC_READ) != 0, (access & GENERIC_WRITE) != 0,
                              disposition, 0, &existed);
    if (fd < 0)
        return INVALID_HANDLE_VALUE;
    // As Win32 reports it: these two succeed on an existing entry with 183.
    if (disposition == CREATE_ALWAYS || disposition == OPEN_ALWAYS)
        SetLastError(existed ? ERROR_ALREADY_EXISTS : ERROR_SUCCESS);
    return PlatformHandleAdd(ZR_HANDLE_FILE, fd, nullptr);
}

// Loops until toRead bytes have arrived or the end of the file is reached, so a short count means
// the end. EINTR is retried, and on an error *read still reports the bytes already stored.
BOOL ReadFile(HANDLE file, LPVOID buffer, DWORD toRead, LPDWORD read, LPOVERLAPPED overlapped) {
    (void)overlapped;
    if (read)
        *read = 0;
    zrhandleentry entry;
    if (!PlatformHandleGet(file, ZR_HANDLE_FILE, &entry)) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    char *out = static_cast<char *>(buffer);
    DWORD done = 0;
    while (done < toRead) {
        ssize_t n = ::read(entry.fd, out + done, toRead - done);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            SetLastError(PlatformErrorFromErrno(errno));
            if (read)
                *read = done;
            return FALSE;
        }
        if (n == 0)
            break;
        done += static_cast<DWORD>(n);
    }
    if (read)
        *read = done;
    return TRUE;
}

// Loops until every byte is written, retrying EINTR. On failure *written reports the bytes that
// reached the file.
BOOL WriteFile(HANDLE file, LPCVOID buffer, DWORD toWrite, LPDWORD written,
               LPOVERLAPPED overlapped) {
    (void)overlapped;
    if (written)
        *written = 0;
    zrhandleentry entry;
    if (!PlatformHandleGet(file, ZR_HANDLE_FILE, &entry)) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    const char *in = static_cast<const char *>(buffer);
    DWORD done = 0;
    while (done < toWrite) {
        ssize_t n = ::write(entry.fd, in + done, toWrite - done);
        if (n <= 0) {
            if (n < 0 && errno == EINTR)
                continue;
            // A write that makes no progress would loop for ever.
            SetLastError(n == 0 ? ERROR_DISK_FULL : PlatformErrorFromErrno(errno));
            if (written)
                *written = done;
            return FALSE;
        }
        done += static_cast<DWORD>(n);
    }
    if (written)
        *written = done;
    return TRUE;
}

// Tries the file table first, then process handles; any other value is an invalid handle.
BOOL CloseHandle(HANDLE handle) {
    zrhandleentry entry;
    if (!PlatformHandleTake(handle, ZR_HANDLE_FILE, &entry)) {
        if (PlatformCloseProcessHandle(handle))
            return TRUE;
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    // Linux releases the descriptor even when close reports an error.
    if (close(entry.fd) != 0 && errno != EINTR) {
        SetLastError(PlatformErrorFromErrno(errno));
        return FALSE;
    }
    return TRUE;
}

// Follows a link where it can, and otherwise reports the link itself, as AttributeRecord does.
DWORD GetFileAttributesA(LPCSTR name) {
    zrhostpath target;
    std::string host;
    if (!PlatformToHost(name, &target) || !PlatformResolveExisting(target, &host))
        return INVALID_FILE_ATTRIBUTES;
    struct stat st;
    if (stat(host.c_str(), &st) != 0 && lstat(host.c_str(), &st) != 0) {
        PlatformSetErrorFromErrno(errno, host.c_str());
        return INVALID_FILE_ATTRIBUTES;
    }
    std::string last = target.parts.empty() ? std::string() : host.substr(host.rfind('/') + 1);
    return PlatformAttributes(st, last);
}

FILE *PlatformFopen(const char *path, const char *mode) {
    // r opens an existing file for reading, w creates or truncates, and a opens or creates with
    // O_APPEND. '+' grants both read and write, and 'x' with w only turns the disposition into
    // CREATE_NEW; b and t are accepted and ignored, so "wx+" opens read-write with CREATE_NEW.
    bool read = false, write = false, plus = false, exclusive = false;
    DWORD disposition = 0;
    int extra = 0;
    switch (mode ? mode[0] : '\0') {
    case 'r':
        read = true;
        disposition = OPEN_EXISTING;
        break;
    case 'w':
        write = true;
        disposition = CREATE_ALWAYS;
        break;
    case 'a':
        write = true;
        disposition = OPEN_ALWAYS;
        extra = O_APPEND;
        break;
    default:
        Fail(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    for (const char *m = mode + 1; *m; ++m) {
        if (*m == '+')
            plus = true;
        else if (*m == 'x')
            exclusive = true;
        else if (*m != 'b' && *m != 't') {
            Fail(ERROR_INVALID_PARAMETER);
            return nullptr;
        }
    }
    if (plus)
        read = write = true;
    if (exclusive) {
        if (mode[0] != 'w') {
            Fail(ERROR_INVALID_PARAMETER);
            return nullptr;
        }
        disposition = CREATE_NEW;
    }
    int fd = PlatformOpenFile(path, read, write, disposition, extra);
    if (fd < 0)
        return nullptr;
    // The open already created or truncated; fdopen only picks the access.
    const char *fdMode = mode[0] == 'r'   ? (plus ? "r+" : "r")
                         : mode[0] == 'w' ? (plus ? "w+" : "w")
                                          : (plus ? "a+" : "a");
    // On failure the descriptor is closed and errno is restored after the last error is set.
    FILE *file = fdopen(fd, fdMode);
    if (!file) {
        int error = errno;
        close(fd);
        SetLastError(PlatformErrorFromErrno(error));
        errno = error;
    }
    return file;
}

bool PlatformFileIsDevice(FILE *file) {
    struct stat st;
    // True only for character or block devices; a null file gives false.
    return file && fstat(fileno(file), &st) == 0 && (S_ISCHR(st.st_mode) || S_ISBLK(st.st_mode));
}

// Device names are Windows's: here a device is known only once opened.
bool PlatformNameIsDevice(const char *path) {
    (void)path;
    // Always false, whatever the name.
    return false;
}
