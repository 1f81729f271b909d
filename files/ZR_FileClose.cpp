// Closing a FILE's record, or an OS handle; the store closes FILE and QM
// items it releases through these.
#include "files/zrfile.h"
#include "files/zrfile_internal.h"

bool ZR_FileClose(zrvalue value) {
    if (ZR_IsItemValue(value)) {
        // The item itself stays: whoever holds it releases it.
        zrfile *f = ZR_FileItemGet(value);
        if (f && !f->closed)
            ZR_FileItemClose(f);
        return true;
    }
    if (ZR_HandleToOs(value) == 0)
        return true;
    // A number wider than a handle is none.
    HANDLE h = ZR_FileOsHandle(value);
    if (!h) {
        SetLastError(ERROR_INVALID_HANDLE);
        return false;
    }
    return CloseHandle(h) != FALSE;
}

bool ZR_FileItemClose(zrfile *f) {
    if (!f || f->closed)
        return false;
    f->closed = 1;
    // Taken out first, so that nothing below reaches it through the record.
    zrvalue underlying = f->underlying;
    f->underlying = 0;
    ZR_SlotRelease(&f->gzName);
    ZR_SlotRelease(&f->name);
    ZR_SlotRelease(&f->openedPath);
    StubOwnerDetach(f->owner);
    zrinstance *owner = ZR_FileOwner(f);

    if (f->sourceA) {
        f->sourceA = 0;
        if (owner && owner->specialSourceA == underlying)
            StubSpecialCloseA(owner);
        return true;
    }
    if (f->sourceB) {
        f->sourceB = 0;
        if (owner && owner->specialSourceB == underlying)
            StubSpecialCloseB(owner);
        return true;
    }
    if (f->sourceC) {
        f->sourceC = 0;
        StubSpecialCloseC(&underlying);
        return true;
    }
    if (ZR_IsItemValue(underlying)) {
        ZR_ItemRelease(underlying);
        return true;
    }
    return ZR_FileClose(underlying);
}

void ZR_FilesInit(void) {
    ZR_ItemsSetFileClose(ZR_FileItemClose, ZR_FileClose);
}
