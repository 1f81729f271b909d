// Environment variables with the Windows rules: names compare without case
// (Windows-1252 folding), a name that is empty or holds '=' names nothing,
// and a value that does not fit is not copied; the size it needs is
// returned instead.
#include <cstdlib>
#include <cstring>
#include <string>

#include "platform/internal.h"
#include "platform/win32.h"

extern char **environ;

namespace {

// The value of the first entry whose name folds to the same text.
const char *FindFolded(const char *name) {
    std::string wanted = PlatformFoldLower(name);
    for (char **entry = environ; entry && *entry; entry++) {
        const char *eq = strchr(*entry, '=');
        if (!eq || eq == *entry)
            continue;
        if (PlatformFoldLower(std::string(*entry, size_t(eq - *entry))) == wanted)
            return eq + 1;
    }
    return nullptr;
}

} // namespace

DWORD GetEnvironmentVariableA(LPCSTR name, LPSTR buffer, DWORD size) {
    if (!name || !*name || strchr(name, '=')) {
        SetLastError(ERROR_ENVVAR_NOT_FOUND);
        return 0;
    }
    const char *value = getenv(name);
    if (!value)
        value = FindFolded(name);
    if (!value || !*value) {
        SetLastError(ERROR_ENVVAR_NOT_FOUND);
        return 0;
    }
    size_t length = strlen(value);
    if (length >= size || length >= 0xFFFFFFFFu)
        return DWORD(length >= 0xFFFFFFFFu ? 0xFFFFFFFFu : length + 1);
    memcpy(buffer, value, length + 1);
    return DWORD(length);
}
