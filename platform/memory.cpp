// Memory calls that are not part of a heap.
#include <string.h>

#include "platform/win32.h"

PVOID SecureZeroMemory(PVOID p, SIZE_T n) {
    // explicit_bzero is a call the compiler must keep even when the memory is
    // never read again, unlike memset on a dead local.
    if (n != 0)
        explicit_bzero(p, n);
    return p;
}
