// The last error of the calling thread. A file of its own: the text helpers
// set it too, and the build's key-text check links them without the files.
#include "platform/internal.h"

namespace {

thread_local DWORD t_lastError = 0;

} // namespace

DWORD GetLastError(void) {
    return t_lastError;
}

void SetLastError(DWORD code) {
    t_lastError = code;
}
