// Modules and resources: the program is built without a resource section and
// loads no module as data, so every request fails with the code Win32 gives
// for a missing module or resource.
#include <cstdarg>
#include <cstdio>

#include "platform/win32.h"

HMODULE LoadLibraryExA(LPCSTR fileName, HANDLE file, DWORD flags) {
    (void)fileName;
    (void)file;
    (void)flags;
    SetLastError(ERROR_MOD_NOT_FOUND);
    return nullptr;
}

BOOL FreeLibrary(HMODULE module) {
    if (!module) {
        SetLastError(ERROR_MOD_NOT_FOUND);
        return FALSE;
    }
    // No call hands out a module, so no other value is valid.
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
}

HRSRC FindResourceA(HMODULE module, LPCSTR name, LPCSTR type) {
    (void)module;
    (void)name;
    (void)type;
    SetLastError(ERROR_RESOURCE_TYPE_NOT_FOUND);
    return nullptr;
}

DWORD SizeofResource(HMODULE module, HRSRC resource) {
    (void)module;
    (void)resource;
    SetLastError(ERROR_RESOURCE_DATA_NOT_FOUND);
    return 0;
}

HGLOBAL LoadResource(HMODULE module, HRSRC resource) {
    (void)module;
    (void)resource;
    SetLastError(ERROR_RESOURCE_DATA_NOT_FOUND);
    return nullptr;
}

LPVOID LockResource(HGLOBAL data) {
    return data;
}

int wsprintfA(LPSTR out, LPCSTR format, ...) {
    if (!out || !format)
        return 0;
    va_list args;
    va_start(args, format);
    int n = vsnprintf(out, 1024, format, args);
    va_end(args);
    if (n < 0) {
        out[0] = 0;
        return 0;
    }
    return n > 1023 ? 1023 : n;
}
