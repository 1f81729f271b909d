// Changing a FILE's access by opening its file again.
#include "files/zrfile.h"
#include "files/zrfile_internal.h"

namespace {

// The file opened again with the access the FILE had. A write-only FILE's
// file opens as it is: ZR_FileOsOpen would make it anew, empty, and what
// was written would be lost.
uint64_t OpenAgain(const char *path, uint8_t read, uint8_t write) {
    if (read || !write)
        return ZR_FileOsOpen(path, read, write);
    return ZR_FileOsValue(CreateFileA(path, GENERIC_WRITE, 0, nullptr, OPEN_EXISTING,
                                      FILE_ATTRIBUTE_NORMAL, nullptr));
}

} // namespace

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
    // The old handle goes first: Windows refuses a second open of a file
    // whose handle shares no writing (or no reading) with it. When the new
    // open fails, the file opens again as it was, so the FILE still works.
    CloseHandle(ZR_FileOsHandle(f->underlying));
    uint64_t opened = ZR_FileOsOpen(ZR_ItemData(path), read, write);
    bool changed = !ZR_FileOsOpenFailed(opened);
    if (!changed) {
        opened = OpenAgain(ZR_ItemData(path), f->readable, f->writable);
        // Gone or locked meanwhile: no handle is left to keep.
        if (ZR_FileOsOpenFailed(opened))
            opened = 0;
    } else {
        f->readable = read;
        f->writable = write;
    }
    f->underlying = zrvalue(opened);
    f->sizeKnown = 0;
    ZR_FileGetSize(file);
    return changed;
}
