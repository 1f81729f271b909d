// Write and update opens: the player's sources, then the disk, with no
// URL, resource or search-path handling.
#include <cstring>

#include "files/zropen_internal.h"
#include "runtime/zrhooks.h"
#include "runtime/zrruntime.h"

namespace {

// The "disk:" prefix is cut before the length check, so the limit applies to the name handed to
// the OS.
zrvalue OpenOnDisk(zrinstance *inst, const char *name, uint8_t read, uint8_t write) {
    if (ZR_PathIsDisk(name))
        name += 5;
    if (strlen(name) > ZR_OPEN_NAME_MAX)
        return 0;
    uint64_t handle = ZR_FileOsOpen(name, read, write);
    if (ZR_FileOsOpenFailed(handle))
        return 0;
    // No search path is used here, so the FILE keeps the name it was opened by.
    zrvalue file = ZR_FileItemCreate(inst, name, zrvalue(handle), nullptr, read, write, 0, 0, 0);
    ZR_FileGetSize(file);
    return file;
}

} // namespace

// A write-only open on disk goes through ZR_FileOsOpen with CREATE_ALWAYS, so an existing file is
// emptied and a missing one is made.
zrvalue ZR_FileOpenWrite(zrinstance *inst, const char *name) {
    if (!name)
        return 0;
    name = ZR_OpenStripInstance(&inst, name);
    if (StubSource1Test(name))
        return StubSource1Open(inst, name, 0, 1);
    if (StubSource2Test(name))
        return StubSource2Open(inst, name, 0, 1);
    if (StubSource3Test(name))
        return StubSource3Open(inst, name, 0, 1, 80);
    if (zrvalue v = StubSource4Open(inst, name, 0, 1))
        return v;
    if (StubSource5Refuse(name))
        return 0;
    return OpenOnDisk(inst, name, 0, 1);
}

// Unlike a write open, the source-5 refusal is not consulted and source 6 is tried; the disk open
// uses OPEN_EXISTING, so a missing file gives 0 rather than a new file.
zrvalue ZR_FileOpenUpdate(zrinstance *inst, const char *name) {
    if (!name)
        return 0;
    name = ZR_OpenStripInstance(&inst, name);
    if (StubSource1Test(name))
        return StubSource1Open(inst, name, 1, 1);
    if (StubSource2Test(name))
        return StubSource2Open(inst, name, 1, 1);
    if (StubSource3Test(name))
        return StubSource3Open(inst, name, 1, 1, 80);
    if (zrvalue v = StubSource4Open(inst, name, 1, 1))
        return v;
    if (zrvalue v = StubSource6Open(inst, name, 1, 1))
        return v;
    return OpenOnDisk(inst, name, 1, 1);
}
