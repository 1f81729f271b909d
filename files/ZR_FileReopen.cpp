// Changing a FILE's access by opening its file again.
#include "files/zrfile.h"
#include "files/zrfile_internal.h"

bool ZR_FileReopen(zrvalue file, uint8_t read, uint8_t write) {
    zrfile *f = ZR_FileItemGet(file);
    if (!f)
        return false;
    read = read ? 1 : 0;
    write = write ? 1 : 0;
    if (f->readable == read && f->writable == write)
        return true;
    // Only a disk file has a handle to replace. Memory underlyings (loaded,
    // decompressed, resources) and the player's sources keep their content:
    // their flags change alone.
    if (f->inMemory || ZR_FileHasSource(f) || ZR_IsItemValue(f->underlying)) {
        f->readable = read;
        f->writable = write;
        return true;
    }
    // The path the search found, so that the same file opens again.
    zrvalue path = ZR_IsTextItem(f->openedPath) ? f->openedPath : f->name;
    if (!ZR_IsTextItem(path))
        return false;
    // The new handle first: a failed open leaves the FILE as it was.
    uint64_t opened = ZR_FileOsOpen(ZR_ItemData(path), read, write);
    if (ZR_FileOsOpenFailed(opened))
        return false;
    CloseHandle(ZR_FileOsHandle(f->underlying));
    f->underlying = zrvalue(opened);
    f->sizeKnown = 0;
    ZR_FileGetSize(file);
    f->readable = read;
    f->writable = write;
    return true;
}
