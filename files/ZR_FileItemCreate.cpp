// Making a FILE item over an underlying object.
#include <cstring>

#include "files/zrfile.h"

zrvalue ZR_FileItemCreate(zrinstance *inst, const char *name, zrvalue underlying, const void *extra,
                          uint8_t readable, uint8_t writable, uint8_t sourceA, uint8_t sourceB,
                          uint8_t sourceC) {
    if (underlying == 0)
        return 0;
    // The store's release of the item closes it through the file layer.
    ZR_FilesInit();
    zrfile blank;
    memset(&blank, 0, sizeof blank);
    zrvalue handle = ZR_ItemAddUniq(&blank, sizeof blank, ZR_TYPE_FILE, 0);
    zrfile *f = ZR_FileItemGet(handle);
    // Without a store (the compiler's output step) the caller works on the
    // underlying value itself.
    if (!f)
        return underlying;
    f->self = handle;
    f->underlying = ZR_ItemAddRef(underlying);
    f->readable = readable;
    f->writable = writable;
    f->sourceA = sourceA;
    f->sourceB = sourceB;
    f->sourceC = sourceC;
    StubOwnerAttach(inst, f->owner);
    f->gzName = ZR_NullHandle();
    f->name = ZR_NullHandle();
    f->openedPath = ZR_NullHandle();
    if (name && *name)
        f->name = ZR_ItemAddCString(name, 0);
    if (extra)
        memcpy(f->extra, extra, sizeof f->extra);
    return handle;
}
