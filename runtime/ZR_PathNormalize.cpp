// Folds the \.\ and \..\ steps of a Windows path in place. Forward slashes
// are left as they are. A \..\ with no folder before it removes everything
// before it, a drive included: C:\..\x becomes \x.
#include <cstring>

#include "runtime/zrruntime.h"

void ZR_PathNormalize(char *text) {
    // The text moves over itself, so every shift is a memmove.
    for (char *p; (p = strstr(text, "\\.\\")) != nullptr;)
        memmove(p, p + 2, strlen(p + 2) + 1);

    for (char *p; (p = strstr(text, "\\..\\")) != nullptr;) {
        // Back to the backslash before the folder being left; never before
        // the first byte.
        char *scan = p > text ? p - 1 : text;
        while (scan > text && *scan != '\\')
            scan--;
        memmove(scan, p + 3, strlen(p + 3) + 1);
    }
}
