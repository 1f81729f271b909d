// Zeroing that survives the optimiser, for keys and intermediates of the
// cryptography.
#include <string.h>

#include "platform/win32.h"

PVOID SecureZeroMemory(PVOID p, SIZE_T n) {
    if (n != 0)
        explicit_bzero(p, n);
    return p;
}
