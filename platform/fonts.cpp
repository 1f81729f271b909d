// Font resources. Fonts loaded from memory exist only in the player; the
// program has none to remove.
#include "platform/win32.h"

BOOL RemoveFontMemResourceEx(HANDLE fontHandle) {
    (void)fontHandle;
    return TRUE;
}
