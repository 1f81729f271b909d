// What the program needs of the layer's C-runtime side on Windows: the
// arguments are already in program form, and files open without newline
// translation, as on every host.
#include <io.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>

#include "platform/crt.h"
#include "platform/win32.h"

// The arguments are in program form already, but for "/", which a path on
// the command line may use for "\", as the POSIX build takes it: every "/"
// becomes "\" (the strings of argv are the program's own to change).
void PlatformConvertArgs(int *argc, char ***argv) {
    for (int i = 0; i < *argc; ++i) {
        char *arg = (*argv)[i];
        for (char *p = arg; p && *p; ++p)
            if (*p == '/')
                *p = '\\';
    }
}

void PlatformKeepFolderListings(bool keep) {
    (void)keep;
}

namespace {

// The modes every host takes: r, w or a, then any of '+', 'b' and 't', and
// 'x' after w alone.
bool KnownMode(const char *mode) {
    if (!mode || !strchr("rwa", mode[0]) || !mode[0])
        return false;
    for (const char *m = mode + 1; *m; ++m) {
        if (*m == 'x' ? mode[0] != 'w' : !strchr("+bt", *m))
            return false;
    }
    return true;
}

} // namespace

FILE *PlatformFopen(const char *path, const char *mode) {
    if (!path || !KnownMode(mode)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        errno = EINVAL;
        return nullptr;
    }
    std::string binary;
    for (const char *p = mode; *p; ++p)
        if (*p != 'b' && *p != 't')
            binary.push_back(*p);
    binary.push_back('b');
    return fopen(path, binary.c_str());
}

bool PlatformFileIsDevice(FILE *file) {
    if (!file)
        return false;
    HANDLE handle = reinterpret_cast<HANDLE>(_get_osfhandle(_fileno(file)));
    return handle != INVALID_HANDLE_VALUE && GetFileType(handle) == FILE_TYPE_CHAR;
}

// The last name of the path up to its first dot, without the blanks before
// that dot, is one Windows keeps for a device.
bool PlatformNameIsDevice(const char *path) {
    if (!path)
        return false;
    const char *name = path;
    for (const char *p = path; *p; ++p)
        if (*p == '\\' || *p == '/' || *p == ':')
            name = p + 1;
    size_t n = strcspn(name, ".");
    while (n > 0 && name[n - 1] == ' ')
        n--;
    for (const char *device : {"con", "prn", "aux", "nul", "conin$", "conout$"})
        if (n == strlen(device) && _strnicmp(name, device, n) == 0)
            return true;
    return n == 4 && (_strnicmp(name, "com", 3) == 0 || _strnicmp(name, "lpt", 3) == 0) &&
           name[3] >= '1' && name[3] <= '9';
}
