// Reading from a FILE, or from an OS handle.
#include <cstring>

#include "files/zrfile.h"
#include "files/zrfile_internal.h"

namespace {

// Copies up to n bytes of memory held from offset on; a record whose size
// runs past its item gives what the item holds.
int64_t CopyOut(void *buf, const char *data, uint64_t room, int64_t offset, int64_t n) {
    if (!data)
        return 0;
    // The smaller of n and room; example: n 100 with 40 bytes left in the item copies 40.
    uint64_t count = uint64_t(n) < room ? uint64_t(n) : room;
    memcpy(buf, data + offset, count);
    return int64_t(count);
}

} // namespace

int64_t ZR_FileRead(zrvalue file, void *buf, int64_t n) {
    if (file == 0 || !buf || n < 1)
        return 0;
    zrfile *f = ZR_FileItemGet(file);
    // A value that is neither a FILE nor an item is an OS handle and is read directly; a failed
    // ReadFile counts as 0 bytes.
    if (!f) {
        if (ZR_IsItemValue(file))
            return 0;
        DWORD done = 0;
        if (!ReadFile(ZR_FileOsHandle(file), buf, ZR_FileOsCount(n), &done, nullptr))
            return 0;
        return done;
    }
    if (!f->readable)
        return 0;
    bool special = ZR_FileHasSource(f);
    // The handle's own position is not relied on: it is moved to base+pos before each read.
    if (!f->inMemory && !special)
        ZR_FileSeek(f->underlying, ZR_FileAddClamped(f->base, f->pos), 0);
    // Example: size 10, pos 7, n 8 reads 3. A source FILE that is not in memory is not clamped, so
    // its pos can pass size, and size is raised to match below.
    if (f->sizeKnown && (f->inMemory || !special)) {
        if (f->pos >= f->size)
            return 0;
        if (n > f->size - f->pos)
            n = f->size - f->pos;
    }

    int64_t offset = ZR_FileAddClamped(f->base, f->pos);
    int64_t count;
    uint32_t type = ZR_GetItemType(f->underlying);
    if (type == ZR_TYPE_FILEDATA) {
        count = CopyOut(buf, ZR_FileDataGet(f->underlying),
                        ZR_FileMemoryRoom(f->underlying, offset), offset, n);
    } else if (type == ZR_TYPE_MEMBUF) {
        uint64_t address = 0;
        // The MEMBUF item holds an address in its first eight bytes; a shorter item leaves the
        // address 0 and CopyOut then gives 0.
        if (ZR_ItemLength(f->underlying) >= sizeof address)
            memcpy(&address, ZR_MemBufGet(f->underlying), sizeof address);
        // Room is unlimited here, so only n bounds the copy.
        count =
            CopyOut(buf, reinterpret_cast<const char *>(uintptr_t(address)), UINT64_MAX, offset, n);
    } else if (type == ZR_TYPE_STRING) {
        count = CopyOut(buf, ZR_SlotTextNoInstance(&f->underlying),
                        ZR_FileMemoryRoom(f->underlying, offset), offset, n);
    } else if (f->sourceA || f->sourceB) {
        count = StubSpecialReadAB(ZR_FileHookWord(f->underlying), buf, n);
    } else if (f->sourceC) {
        count = StubSpecialReadC(ZR_FileOwner(f), ZR_FileHookWord(f->underlying), buf, n);
    } else {
        count = ZR_FileRead(f->underlying, buf, n);
    }
    f->pos = ZR_FileAddClamped(f->pos, count);
    if (f->sizeKnown && f->pos > f->size)
        f->size = f->pos;
    return count;
}
