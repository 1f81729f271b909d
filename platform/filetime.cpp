// File times: FILETIME (100 ns ticks since 1601-01-01 UTC) against civil
// fields, the local offset, and stamping an open file.
#include <sys/stat.h>

#include <cerrno>
#include <ctime>

#include "platform/internal.h"

namespace {

const uint64_t kTicksPerSecond = 10000000ull;
const int64_t kSecondsTo1970 = 11644473600ll;
const uint64_t kTicksPerDay = 86400ull * kTicksPerSecond;

uint64_t Ticks(const FILETIME &t) {
    return (uint64_t(t.dwHighDateTime) << 32) | t.dwLowDateTime;
}

FILETIME FromTicks(uint64_t ticks) {
    return FILETIME{DWORD(ticks), DWORD(ticks >> 32)};
}

// Days from 1970-01-01 of a proleptic Gregorian date.
int64_t DaysFromCivil(int64_t y, int64_t m, int64_t d) {
    y -= m <= 2;
    int64_t era = (y >= 0 ? y : y - 399) / 400;
    int64_t yoe = y - era * 400;
    int64_t doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    int64_t doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + doe - 719468;
}

void CivilFromDays(int64_t z, int64_t *y, int64_t *m, int64_t *d) {
    z += 719468;
    int64_t era = (z >= 0 ? z : z - 146096) / 146097;
    int64_t doe = z - era * 146097;
    int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    int64_t mp = (5 * doy + 2) / 153;
    *d = doy - (153 * mp + 2) / 5 + 1;
    *m = mp < 10 ? mp + 3 : mp - 9;
    *y = yoe + era * 400 + (*m <= 2);
}

bool IsLeap(int64_t y) {
    return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0;
}

int DaysInMonth(int64_t y, int64_t m) {
    static const int kDays[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    return m == 2 && IsLeap(y) ? 29 : kDays[m - 1];
}

// The host's UTC offset in seconds at an instant given as seconds since 1970.
bool OffsetAt(int64_t seconds, int64_t *offset) {
    time_t t = time_t(seconds);
    struct tm fields;
    if (!localtime_r(&t, &fields))
        return false;
    *offset = fields.tm_gmtoff;
    return true;
}

// Seconds since 1970 of a tick count (rounded down).
int64_t SecondsOf(uint64_t ticks) {
    return int64_t(ticks / kTicksPerSecond) - kSecondsTo1970;
}

// ticks + offset seconds, false when it leaves [0, 2^63).
bool Shift(uint64_t ticks, int64_t offset, uint64_t *out) {
    int64_t delta = offset * int64_t(kTicksPerSecond);
    if (delta < 0 && uint64_t(-delta) > ticks)
        return false;
    uint64_t result = ticks + uint64_t(delta);
    if (result >> 63)
        return false;
    *out = result;
    return true;
}

bool ToTimespec(const FILETIME *t, struct timespec *out) {
    // No time, a time of 0 and one of all bits set each leave the file's
    // time as it is (SetFileTime's own convention).
    if (!t || (t->dwLowDateTime == 0 && t->dwHighDateTime == 0) ||
        (t->dwLowDateTime == 0xFFFFFFFFu && t->dwHighDateTime == 0xFFFFFFFFu)) {
        out->tv_sec = 0;
        out->tv_nsec = UTIME_OMIT;
        return true;
    }
    uint64_t ticks = Ticks(*t);
    if (ticks >> 63)
        return false;
    out->tv_sec = time_t(SecondsOf(ticks));
    out->tv_nsec = long((ticks % kTicksPerSecond) * 100);
    return true;
}

// Whether the stored time is the one asked for, to within the two seconds
// of the coarsest file system a file may live on.
bool Kept(const struct timespec &asked, const struct timespec &stored) {
    if (asked.tv_nsec == UTIME_OMIT)
        return true;
    int64_t difference = int64_t(stored.tv_sec) - int64_t(asked.tv_sec);
    return difference >= -2 && difference <= 2;
}

} // namespace

BOOL FileTimeToSystemTime(const FILETIME *fileTime, LPSYSTEMTIME systemTime) {
    uint64_t ticks = Ticks(*fileTime);
    if (ticks >> 63) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    int64_t days = int64_t(ticks / kTicksPerDay);
    uint64_t rest = ticks % kTicksPerDay;
    int64_t y, m, d;
    CivilFromDays(days + DaysFromCivil(1601, 1, 1), &y, &m, &d);
    systemTime->wYear = WORD(y);
    systemTime->wMonth = WORD(m);
    systemTime->wDay = WORD(d);
    // 1601-01-01 was a Monday.
    systemTime->wDayOfWeek = WORD((days + 1) % 7);
    systemTime->wHour = WORD(rest / (3600 * kTicksPerSecond));
    systemTime->wMinute = WORD(rest / (60 * kTicksPerSecond) % 60);
    systemTime->wSecond = WORD(rest / kTicksPerSecond % 60);
    systemTime->wMilliseconds = WORD(rest / 10000 % 1000);
    return TRUE;
}

BOOL SystemTimeToFileTime(const SYSTEMTIME *systemTime, FILETIME *fileTime) {
    const SYSTEMTIME &s = *systemTime;
    if (s.wYear < 1601 || s.wYear > 30827 || s.wMonth < 1 || s.wMonth > 12 || s.wDay < 1 ||
        s.wDay > DaysInMonth(s.wYear, s.wMonth) || s.wHour > 23 || s.wMinute > 59 ||
        s.wSecond > 59 || s.wMilliseconds > 999) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    uint64_t days = uint64_t(DaysFromCivil(s.wYear, s.wMonth, s.wDay) - DaysFromCivil(1601, 1, 1));
    uint64_t ticks = days * kTicksPerDay +
                     (uint64_t(s.wHour) * 3600 + s.wMinute * 60u + s.wSecond) * kTicksPerSecond +
                     uint64_t(s.wMilliseconds) * 10000;
    *fileTime = FromTicks(ticks);
    return TRUE;
}

// The offset that held at that instant, not today's: a summer file read in
// winter shows its summer wall-clock time.
BOOL FileTimeToLocalFileTime(const FILETIME *fileTime, FILETIME *localFileTime) {
    uint64_t ticks = Ticks(*fileTime), local;
    int64_t offset;
    if ((ticks >> 63) || !OffsetAt(SecondsOf(ticks), &offset) || !Shift(ticks, offset, &local)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    *localFileTime = FromTicks(local);
    return TRUE;
}

// u = L - off(L - off(L)): exact except within the hour of a change.
BOOL LocalFileTimeToFileTime(const FILETIME *localFileTime, FILETIME *fileTime) {
    uint64_t local = Ticks(*localFileTime), guess, utc;
    int64_t first, second;
    if ((local >> 63) || !OffsetAt(SecondsOf(local), &first) || !Shift(local, -first, &guess) ||
        !OffsetAt(SecondsOf(guess), &second) || !Shift(local, -second, &utc)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    *fileTime = FromTicks(utc);
    return TRUE;
}

// The creation time cannot be set on POSIX and is ignored.
BOOL SetFileTime(HANDLE file, const FILETIME *creation, const FILETIME *access,
                 const FILETIME *write) {
    (void)creation;
    zrhandleentry entry;
    if (!PlatformHandleGet(file, ZR_HANDLE_FILE, &entry)) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    struct timespec times[2];
    if (!ToTimespec(access, &times[0]) || !ToTimespec(write, &times[1])) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    struct stat before;
    if (fstat(entry.fd, &before) != 0 || futimens(entry.fd, times) != 0) {
        SetLastError(PlatformErrorFromErrno(errno));
        return FALSE;
    }
    // A file system keeps only the times it can hold and clamps the rest
    // silently (ext4 holds nothing before 1901): a time that did not stay is
    // a failure, and the file keeps the times it had.
    struct stat after;
    if (fstat(entry.fd, &after) != 0) {
        SetLastError(PlatformErrorFromErrno(errno));
        return FALSE;
    }
    if (!Kept(times[0], after.st_atim) || !Kept(times[1], after.st_mtim)) {
        struct timespec old[2] = {before.st_atim, before.st_mtim};
        futimens(entry.fd, old);
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    return TRUE;
}
