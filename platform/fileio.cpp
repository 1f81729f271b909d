// Positioning, lengths and attribute records of files: SetFilePointer,
// SetEndOfFile, GetFileSize and GetFileAttributesEx.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "platform/internal.h"

namespace {

// Looks up only entries of the file kind, so a freed slot or a handle of another kind fails with
// ERROR_INVALID_HANDLE. The descriptor comes from a copy of the table entry and is used after the
// table lock is released.
bool FileDescriptor(HANDLE file, int *fd) {
    zrhandleentry entry;
    if (!PlatformHandleGet(file, ZR_HANDLE_FILE, &entry)) {
        SetLastError(ERROR_INVALID_HANDLE);
        return false;
    }
    *fd = entry.fd;
    return true;
}

// Reads errno, so it must run right after the failing host call; it returns false so that callers
// can return its result directly.
bool FailErrno() {
    SetLastError(PlatformErrorFromErrno(errno));
    return false;
}

// The new absolute position, or false with the last error set. The target is
// worked out here so that a seek before the start fails with Win32's code
// rather than the host's.
bool MovePointer(int fd, int64_t distance, DWORD method, int64_t *position) {
    // Stays 0 for FILE_BEGIN, so the distance there is itself the absolute target.
    int64_t from = 0;
    if (method == FILE_CURRENT) {
        off_t current = lseek(fd, 0, SEEK_CUR);
        if (current < 0)
            return FailErrno();
        from = current;
    } else if (method == FILE_END) {
        struct stat st;
        if (fstat(fd, &st) != 0)
            return FailErrno();
        // Counts from the size fstat reports: a distance of -10 on a 100-byte file lands at 90.
        from = st.st_size;
    } else if (method != FILE_BEGIN) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return false;
    }
    int64_t target;
    // A start near INT64_MAX plus a positive distance would wrap to a negative target; it is
    // refused with ERROR_INVALID_PARAMETER instead.
    if (__builtin_add_overflow(from, distance, &target)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return false;
    }
    // At position 5 with FILE_CURRENT and distance -8 the target is -3; it is refused before lseek
    // runs, so the file pointer stays where it was.
    if (target < 0) {
        SetLastError(ERROR_NEGATIVE_SEEK);
        return false;
    }
    off_t done = lseek(fd, target, SEEK_SET);
    if (done < 0)
        return FailErrno();
    *position = done;
    return true;
}

// Takes the length from fstat, not from a seek, so the file pointer does not move.
bool FileLength(HANDLE file, int64_t *length) {
    int fd;
    if (!FileDescriptor(file, &fd))
        return false;
    struct stat st;
    if (fstat(fd, &st) != 0)
        return FailErrno();
    *length = st.st_size;
    return true;
}

// Shared by the A and W entry points. The record is built in a local and copied out only at the
// end, so on any failure the caller's buffer is left as it was.
BOOL AttributeRecord(const char *name, GET_FILEEX_INFO_LEVELS level, LPVOID info) {
    if (level != GetFileExInfoStandard || info == nullptr || name == nullptr) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    zrhostpath target;
    std::string host;
    if (!PlatformToHost(name, &target) || !PlatformResolveExisting(target, &host))
        return FALSE;
    struct stat st;
    // stat follows links; when that fails, as on a dangling link, lstat describes the link itself,
    // and errno then comes from lstat.
    if (stat(host.c_str(), &st) != 0 && lstat(host.c_str(), &st) != 0) {
        PlatformSetErrorFromErrno(errno, host.c_str());
        return FALSE;
    }
    // No parts means the root, which gets an empty name and so never the hidden attribute.
    std::string last = target.parts.empty() ? std::string() : host.substr(host.rfind('/') + 1);
    WIN32_FILE_ATTRIBUTE_DATA data;
    memset(&data, 0, sizeof data);
    data.dwFileAttributes = PlatformAttributes(st, last);
    data.ftCreationTime = PlatformFileTime(st.st_ctim);
    data.ftLastAccessTime = PlatformFileTime(st.st_atim);
    data.ftLastWriteTime = PlatformFileTime(st.st_mtim);
    // A folder keeps the zero size left by the memset.
    if (!S_ISDIR(st.st_mode)) {
        uint64_t size = uint64_t(st.st_size);
        data.nFileSizeHigh = DWORD(size >> 32);
        data.nFileSizeLow = DWORD(size);
    }
    memcpy(info, &data, sizeof data);
    return TRUE;
}

} // namespace

DWORD SetFilePointer(HANDLE file, LONG distanceLow, LONG *distanceHigh, DWORD method) {
    int fd;
    if (!FileDescriptor(file, &fd))
        return INVALID_SET_FILE_POINTER;
    // With distanceHigh the two halves form one signed 64-bit distance: high 0xFFFFFFFF and low
    // 0xFFFFFFFE give -2. Without it, distanceLow alone is sign-extended.
    int64_t distance =
        distanceHigh ? int64_t((uint64_t(uint32_t(*distanceHigh)) << 32) | uint32_t(distanceLow))
                     : int64_t(distanceLow);
    int64_t position;
    if (!MovePointer(fd, distance, method, &position))
        return INVALID_SET_FILE_POINTER;
    // The high half of the new position goes back through distanceHigh, and the low half is the
    // return value.
    if (distanceHigh)
        *distanceHigh = LONG(uint64_t(position) >> 32);
    return DWORD(position);
}

// Takes the full 64-bit distance; newPosition may be null when the caller does not want the
// result.
BOOL SetFilePointerEx(HANDLE file, LARGE_INTEGER distance, PLARGE_INTEGER newPosition,
                      DWORD method) {
    int fd;
    if (!FileDescriptor(file, &fd))
        return FALSE;
    int64_t position;
    if (!MovePointer(fd, distance.QuadPart, method, &position))
        return FALSE;
    if (newPosition)
        newPosition->QuadPart = position;
    return TRUE;
}

BOOL SetEndOfFile(HANDLE file) {
    int fd;
    if (!FileDescriptor(file, &fd))
        return FALSE;
    // A handle without write access is refused as Win32 refuses it.
    int flags = fcntl(fd, F_GETFL);
    if (flags == -1)
        return FailErrno();
    if ((flags & O_ACCMODE) == O_RDONLY) {
        SetLastError(ERROR_ACCESS_DENIED);
        return FALSE;
    }
    // ftruncate at the current pointer either cuts the file there or, when the pointer is past the
    // end, lengthens it.
    off_t position = lseek(fd, 0, SEEK_CUR);
    if (position < 0 || ftruncate(fd, position) != 0)
        return FailErrno();
    return TRUE;
}

// Returns the low 32 bits and writes the high ones to sizeHigh when it is given: a size of
// 0x140000000 gives high 1 and low 0x40000000.
DWORD GetFileSize(HANDLE file, LPDWORD sizeHigh) {
    int64_t length;
    if (!FileLength(file, &length))
        return INVALID_FILE_SIZE;
    if (sizeHigh)
        *sizeHigh = DWORD(uint64_t(length) >> 32);
    return DWORD(length);
}

BOOL GetFileSizeEx(HANDLE file, PLARGE_INTEGER size) {
    int64_t length;
    if (!FileLength(file, &length))
        return FALSE;
    if (size)
        size->QuadPart = length;
    return TRUE;
}

BOOL GetFileAttributesExA(LPCSTR name, GET_FILEEX_INFO_LEVELS level, LPVOID info) {
    return AttributeRecord(name, level, info);
}

BOOL GetFileAttributesExW(LPCWSTR name, GET_FILEEX_INFO_LEVELS level, LPVOID info) {
    if (name == nullptr) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    std::string narrow;
    // Any name PlatformNarrow1252 cannot convert is refused as ERROR_INVALID_NAME before the path
    // is looked at.
    if (!PlatformNarrow1252(name, &narrow)) {
        SetLastError(ERROR_INVALID_NAME);
        return FALSE;
    }
    return AttributeRecord(narrow.c_str(), level, info);
}

// Shifts Unix seconds to the FILETIME epoch, then counts 100-nanosecond ticks. Zero seconds give
// 11644473600 * 10000000 ticks, and 250 ns adds 2 ticks because the remainder is dropped.
FILETIME PlatformFileTime(const struct timespec &t) {
    uint64_t ticks =
        (uint64_t(int64_t(t.tv_sec) + 11644473600LL)) * 10000000u + uint64_t(t.tv_nsec) / 100u;
    FILETIME out;
    out.dwLowDateTime = DWORD(ticks);
    out.dwHighDateTime = DWORD(ticks >> 32);
    return out;
}
