// What the program needs of the layer's C-runtime side on Windows: the
// arguments are already in program form, and files open without newline
// translation, as on every host.
#include <cstdio>
#include <string>

#include "platform/crt.h"
#include "platform/win32.h"

void PlatformConvertArgs(int *argc, char ***argv) {
    (void)argc;
    (void)argv;
}

FILE *PlatformFopen(const char *path, const char *mode) {
    if (!path || !mode) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    std::string binary;
    for (const char *p = mode; *p; ++p)
        if (*p != 'b' && *p != 't')
            binary.push_back(*p);
    binary.push_back('b');
    return fopen(path, binary.c_str());
}
