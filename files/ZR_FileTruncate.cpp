// Ending a FILE, or an OS handle's file, at its position.
#include "files/zrfile.h"
#include "files/zrfile_internal.h"

bool ZR_FileTruncate(zrvalue file) {
    if (file == 0)
        return false;
    zrfile *f = ZR_FileItemGet(file);
    if (!f) {
        if (ZR_IsItemValue(file))
            return false;
        return SetEndOfFile(ZR_FileOsHandle(file)) != FALSE;
    }
    if (!f->writable)
        return false;
    bool result = true;
    if (!f->sizeKnown || f->pos != f->size) {
        int64_t end = ZR_FileAddClamped(f->base, f->pos);
        uint32_t type = ZR_GetItemType(f->underlying);
        if (type == ZR_TYPE_FILEDATA || type == ZR_TYPE_STRING) {
            // A shared interned text is copied by the resize, not cut.
            ZR_ItemResizeSlot(&f->underlying, uint64_t(end));
        } else if (type == ZR_TYPE_MEMBUF) {
            StubMembufResize(ZR_FileHookWord(f->underlying), end);
        } else if (!ZR_FileHasSource(f)) {
            ZR_FileSeek(f->underlying, end, 0);
            result = ZR_FileTruncate(f->underlying);
        }
    }
    if (!f->sourceC) {
        f->sizeKnown = 1;
        f->size = f->pos;
    }
    return result;
}
