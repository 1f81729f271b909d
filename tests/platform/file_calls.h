// Opening, reading and writing files through the layer, shared by the file
// tests.
#ifndef ZR_TESTS_PLATFORM_FILE_CALLS_H
#define ZR_TESTS_PLATFORM_FILE_CALLS_H

#include <string>

#include "platform/win32.h"

// Opens an existing file for reading and shares it with other readers. A missing file fails and is
// not created.
inline HANDLE OpenRead(const char *path) {
    return CreateFileA(path, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                       FILE_ATTRIBUTE_NORMAL, nullptr);
}

// Creates the file or truncates an existing one, for writing with no sharing.
inline HANDLE OpenWrite(const char *path) {
    return CreateFileA(path, GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL,
                       nullptr);
}

inline HANDLE OpenReadWrite(const char *path) {
    return CreateFileA(path, GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                       nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
}

// Reads until ReadFile fails or reports zero bytes (end of file). A read error ends the loop the
// same way, so the result may be partial.
inline std::string ReadAll(HANDLE h) {
    std::string out;
    char buffer[7]; // small, so several calls are needed
    DWORD n;
    while (ReadFile(h, buffer, sizeof buffer, &n, nullptr) && n > 0)
        out.append(buffer, n);
    return out;
}

// True only when the call succeeds and the reported count equals the full length.
inline bool WriteText(HANDLE h, const std::string &text) {
    DWORD n = 0;
    return WriteFile(h, text.data(), static_cast<DWORD>(text.size()), &n, nullptr) &&
           n == text.size();
}

#endif
