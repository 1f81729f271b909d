// Opening the file a command's argument names, or taking the FILE it holds.
#include "files/zrfile.h"
#include "files/zrfile_internal.h"
#include "runtime/zrstack.h"

zrvalue ZR_FileOpenFromArg(zrinstance *inst, int64_t count, uint8_t *openedOut, uint8_t wantWrite) {
    if (openedOut)
        *openedOut = 0;
    if (count < 1 || !inst)
        return 0;
    // The top cell, read directly: an empty stack is no error here.
    zrvalue *slot = inst->sp && inst->sp < inst->spEnd ? inst->sp : nullptr;
    zrvalue value = slot ? *slot : ZR_NULL_HANDLE;
    if (ZR_IsFileItem(value))
        return value;
    const char *name = ZR_SlotText(inst, slot);
    zrvalue file = wantWrite ? ZR_FileOpenUpdate(inst, name) : ZR_FileOpenRead(inst, name);
    if (file && openedOut)
        *openedOut = 1;
    return file;
}
