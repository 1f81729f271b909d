// Writing to a FILE, or to an OS handle; filling with one byte.
#include <cstring>

#include "files/zrfile.h"
#include "files/zrfile_internal.h"

namespace {

// Writes into a FILEDATA or STRING underlying, growing it when the write
// ends beyond the file or beyond the item.
int64_t WriteToItem(zrfile *f, const void *data, int64_t n, bool text) {
    // An interned text is shared by every equal value: the FILE gets its own.
    if (text && ZR_FileItemIsInterned(f->underlying))
        ZR_SlotMakeUnique(&f->underlying);
    // Example: pos 8, size 10, n 5 gives pos+n 13, past the size, so the item is resized to
    // exactly base+13 before the copy.
    int64_t offset = ZR_FileAddClamped(f->base, f->pos);
    int64_t end = ZR_FileAddClamped(offset, n);
    if (ZR_FileAddClamped(f->pos, n) > f->size || uint64_t(end) > ZR_ItemLength(f->underlying))
        ZR_ItemResizeSlot(&f->underlying, uint64_t(end));
    // The resize may have replaced the item.
    if (ZR_FileMemoryRoom(f->underlying, offset) < uint64_t(n))
        return 0;
    // The STRING and FILEDATA accessors are taken after the resize, since the slot may now hold
    // another item.
    char *bytes = text ? ZR_SlotTextNoInstance(&f->underlying) : ZR_FileDataGet(f->underlying);
    if (!bytes)
        return 0;
    memcpy(bytes + offset, data, size_t(n));
    return n;
}

// Grows the buffer only when the write ends past the FILE's size; the address written to is read
// afterwards from the item's first eight bytes.
int64_t WriteToMembuf(zrfile *f, const void *data, int64_t n) {
    int64_t offset = ZR_FileAddClamped(f->base, f->pos);
    if (ZR_FileAddClamped(f->pos, n) > f->size)
        StubMembufResize(ZR_FileHookWord(f->underlying), ZR_FileAddClamped(offset, n));
    uint64_t address = 0;
    if (ZR_ItemLength(f->underlying) >= sizeof address)
        memcpy(&address, ZR_MemBufGet(f->underlying), sizeof address);
    // An address of 0 writes nothing.
    if (!address)
        return 0;
    memcpy(reinterpret_cast<char *>(uintptr_t(address)) + offset, data, size_t(n));
    return n;
}

} // namespace

int64_t ZR_FileWrite(zrvalue file, const void *data, int64_t n) {
    if (file == 0 || !data || n < 1)
        return 0;
    zrfile *f = ZR_FileItemGet(file);
    // For an OS handle, the count left in done is returned whether or not WriteFile reports
    // success.
    if (!f) {
        if (ZR_IsItemValue(file))
            return 0;
        DWORD done = 0;
        WriteFile(ZR_FileOsHandle(file), data, ZR_FileOsCount(n), &done, nullptr);
        return done;
    }
    if (!f->writable)
        return 0;

    int64_t count;
    uint32_t type = ZR_GetItemType(f->underlying);
    if (type == ZR_TYPE_FILEDATA || type == ZR_TYPE_STRING) {
        count = WriteToItem(f, data, n, type == ZR_TYPE_STRING);
    } else if (type == ZR_TYPE_MEMBUF) {
        count = WriteToMembuf(f, data, n);
    } else if (f->sourceA || f->sourceB) {
        count = StubSpecialWriteAB(ZR_FileHookWord(f->underlying), data, n);
    } else if (f->sourceC) {
        count = StubSpecialWriteC(ZR_FileOwner(f), ZR_FileHookWord(f->underlying), data, n);
    } else {
        // Moves the handle to base+pos first, as reads do.
        ZR_FileSeek(f->underlying, ZR_FileAddClamped(f->base, f->pos), 0);
        count = ZR_FileWrite(f->underlying, data, n);
    }
    // A sourceC FILE's position and size are left to its source.
    if (!f->sourceC) {
        f->pos = ZR_FileAddClamped(f->pos, count);
        if (f->pos > f->size)
            f->size = f->pos;
    }
    return count;
}

// Writes in 1 KiB blocks and stops at the first short write. Example: n 2500 writes 1024, 1024,
// then the last 452 in one call.
int64_t ZR_FileFill(zrvalue file, uint8_t byte, int64_t n) {
    if (n < 1)
        return 0;
    uint8_t block[1024];
    memset(block, byte, sizeof block);
    int64_t total = 0;
    for (;;) {
        int64_t rest = n - total;
        // The final call's count is added without a shortfall check, so the total is what was
        // actually written.
        if (rest <= int64_t(sizeof block))
            return total + ZR_FileWrite(file, block, rest);
        int64_t count = ZR_FileWrite(file, block, sizeof block);
        total += count;
        if (count < int64_t(sizeof block))
            return total;
    }
}
