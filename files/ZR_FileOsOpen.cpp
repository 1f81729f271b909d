// Opening a file by its OS name, for reading, writing or both.
#include "files/zrfile.h"
#include "platform/win32.h"

// Set from GetLastError only when CreateFileA fails; a successful open leaves the previous value
// in place.
uint32_t g_lastFileError;

uint64_t ZR_FileOsOpen(const char *name, uint8_t read, uint8_t write) {
    SetLastError(0);
    DWORD access;
    DWORD share;
    DWORD disposition;
    // Read-write and read-only opens need the file to exist; write-only creates or empties it and
    // shares nothing. Neither flag gives the invalid value with no OS call at all.
    if (read && write) {
        access = GENERIC_READ | GENERIC_WRITE;
        share = FILE_SHARE_READ | FILE_SHARE_WRITE;
        disposition = OPEN_EXISTING;
    } else if (read) {
        access = GENERIC_READ;
        share = FILE_SHARE_READ;
        disposition = OPEN_EXISTING;
    } else if (write) {
        access = GENERIC_WRITE;
        share = 0;
        disposition = CREATE_ALWAYS;
    } else {
        return ZR_FileOsValue(INVALID_HANDLE_VALUE);
    }
    HANDLE h =
        CreateFileA(name, access, share, nullptr, disposition, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h == INVALID_HANDLE_VALUE)
        g_lastFileError = GetLastError();
    return ZR_FileOsValue(h);
}
