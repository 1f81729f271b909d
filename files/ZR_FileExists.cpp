// Whether a name exists: the player's sources first, then the disk.
#include "files/zrfile.h"
#include "files/zrfile_internal.h"
#include "runtime/zrhooks.h"

namespace {

// Drops a 5-character prefix when ZR_PathIsDisk reports one. The search handle only proves that a
// match exists, so it is closed at once, and found keeps that entry.
bool DiskEntry(const char *name, WIN32_FIND_DATAA *found) {
    if (ZR_PathIsDisk(name))
        name += 5;
    HANDLE search = FindFirstFileA(name, found);
    if (search == INVALID_HANDLE_VALUE)
        return false;
    FindClose(search);
    return true;
}

} // namespace

// Sources are asked in order 4, 5, 6, 7, then the disk. A refusal from source 5 or 7 ends the
// check as absent. An item that opens is released at once, since only its success matters.
bool ZR_FileExists(zrinstance *inst, const char *name) {
    zrvalue opened = StubSource4Open(inst, name, 1, 0);
    if (opened) {
        ZR_ItemRelease(opened);
        return true;
    }
    if (StubSource5Refuse(name))
        return false;
    opened = StubSource6Open(inst, name, 1, 0);
    if (opened) {
        ZR_ItemRelease(opened);
        return true;
    }
    if (StubSource7Refuse(name))
        return false;
    WIN32_FIND_DATAA found;
    return DiskEntry(name, &found);
}

// Only refusals and the disk are consulted here; sources 4 and 6 are never opened.
bool ZR_FileIsDirectory(zrinstance *inst, const char *name) {
    (void)inst;
    if (!name || StubSource5Refuse(name) || StubSource7Refuse(name))
        return false;
    WIN32_FIND_DATAA found;
    return DiskEntry(name, &found) && (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY);
}
