// Positioning a FILE or an OS handle; the position; seeking past the end.
#include "files/zrfile.h"
#include "files/zrfile_internal.h"

namespace {

int64_t SeekFile(zrfile *f, int64_t offset, int32_t origin) {
    bool special = ZR_FileHasSource(f);
    if (!ZR_IsFileItem(f->underlying) && origin == 0 && offset == f->pos && !special)
        return f->pos;

    int64_t target = offset;
    if (origin == 1) {
        target = ZR_FileAddClamped(f->pos, offset);
        origin = 0;
    }
    if (f->sizeKnown && origin >= 2) {
        target = ZR_FileAddClamped(f->size, target);
        origin = 0;
    }
    if (origin == 0) {
        if (f->sizeKnown && target > f->size)
            target = f->size;
        if (target < 0)
            target = 0;
        target = ZR_FileAddClamped(target, f->base);
    }
    if (!f->inMemory) {
        int64_t current = ZR_FileAddClamped(f->base, f->pos);
        int64_t reached;
        if (f->sourceA || f->sourceB) {
            reached = StubSpecialSeekAB(ZR_FileHookWord(f->underlying), target, origin, current);
        } else if (f->sourceC) {
            reached = StubSpecialSeekC(ZR_FileOwner(f), ZR_FileHookWord(f->underlying), target,
                                       origin, current);
        } else {
            reached = ZR_FileSeek(f->underlying, target, origin);
            if (reached >= 0 && !f->sizeKnown && origin == 2 && offset == 0) {
                f->sizeKnown = 1;
                f->size = reached - f->base;
            }
        }
        // A seek the underlying refused leaves the position where it was.
        if (reached < 0)
            return -1;
        target = reached;
    }
    f->pos = target - f->base;
    return f->pos;
}

} // namespace

int64_t ZR_FileSeek(zrvalue file, int64_t offset, int32_t origin) {
    if (file == 0)
        return origin == 0 ? offset : 0;
    if (zrfile *f = ZR_FileItemGet(file))
        return SeekFile(f, offset, origin);
    if (ZR_IsItemValue(file))
        return offset;
    LONG high = LONG(uint64_t(offset) >> 32);
    // A low word of all ones is also a real position; the last error tells.
    SetLastError(ERROR_SUCCESS);
    DWORD low = SetFilePointer(ZR_FileOsHandle(file), LONG(uint32_t(offset)), &high, DWORD(origin));
    if (low == INVALID_SET_FILE_POINTER && GetLastError() != ERROR_SUCCESS)
        return -1;
    return int64_t((uint64_t(uint32_t(high)) << 32) | low);
}

int64_t ZR_FileTell(zrvalue file) {
    return ZR_FileSeek(file, 0, 1);
}

int64_t ZR_FileSeekExtend(zrvalue file, int64_t offset, int32_t origin) {
    int64_t reached = ZR_FileSeek(file, offset, origin);
    if (origin != 0 || reached < 0)
        return reached;
    // Stopped at the end: the gap is written as zero bytes.
    if (offset > reached)
        ZR_FileFill(file, 0, offset - reached);
    return ZR_FileTell(file);
}
