// Command-line arguments to program form.
#include <cstdlib>
#include <cstring>
#include <string>

#include "platform/internal.h"
#include "platform/win32.h"

namespace {

// Converted vectors live as long as the process. Each one keeps the one
// before it in the slot after its terminating NULL, so all stay reachable.
char **g_programArgs = nullptr;

std::string ConvertArg(const char *arg) {
    std::string prefix;
    if (*arg == '!')
        prefix += *arg++;
    if (*arg == '@')
        prefix += *arg++;
    return prefix + PlatformHostToProgram(arg);
}

} // namespace

void PlatformConvertArgs(int *argc, char ***argv) {
    int count = *argc;
    char **converted = static_cast<char **>(calloc(static_cast<size_t>(count) + 2, sizeof(char *)));
    if (!converted)
        return; // the host form is still usable
    for (int i = 0; i < count; ++i) {
        converted[i] = strdup(ConvertArg((*argv)[i]).c_str());
        if (!converted[i]) {
            for (int j = 0; j < i; ++j)
                free(converted[j]);
            free(converted);
            return;
        }
    }
    converted[count + 1] = reinterpret_cast<char *>(g_programArgs);
    g_programArgs = converted;
    *argv = converted;
}
