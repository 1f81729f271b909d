// Making every folder of a path, and a cache that does it once per folder.
#include <cstring>

#include "files/zrfile.h"
#include "files/zrfile_internal.h"

namespace {

// Limit shared by both functions below: a path of this length or more is refused rather than cut
// to fit.
const size_t kPathBuffer = 16384;

} // namespace

// Builds the path in buffer one character at a time and calls CreateDirectoryA each time the next
// character is a backslash. The result is that of the last call. For example, "C:\a\b" makes
// "C:\a", then "C:\a\b".
int32_t ZR_DirMakePath(zrinstance *inst, const char *path) {
    (void)inst;
    // Longer paths would be cut by the buffer and make other folders.
    if (!path || !*path || strlen(path) >= kPathBuffer)
        return 0;
    char buffer[kPathBuffer];
    size_t i = 0;
    // The drive prefix and its colons are copied as they are, so the prefix alone is never passed
    // to CreateDirectoryA.
    if (const char *colon = strchr(path, ':')) {
        size_t end = size_t(colon - path);
        while (path[end] == ':')
            ++end;
        memcpy(buffer, path, end);
        i = end;
    }
    while (path[i] == '\\') {
        buffer[i] = path[i];
        ++i;
    }
    BOOL result = 0;
    for (; path[i]; ++i) {
        buffer[i] = path[i];
        // The NUL written here is overwritten by the next character on the next pass.
        if (path[i + 1] == '\\') {
            buffer[i + 1] = '\0';
            result = CreateDirectoryA(buffer, nullptr);
        }
    }
    // n is at least 1 because empty paths return early. A trailing backslash means the last folder
    // was already made inside the loop.
    size_t n = strlen(path);
    if (path[n - 1] != '\\')
        result = CreateDirectoryA(path, nullptr);
    return result;
}

// The cache is keyed by the text before the last backslash. True only when that folder was new to
// the cache and was made. A key is cached even when making the folder fails.
bool ZR_DirEnsureForFile(zrinstance *inst, zru32map *cache, const char *path) {
    const char *slash = path ? strrchr(path, '\\') : nullptr;
    if (!slash)
        return false;
    size_t length = size_t(slash - path);
    if (length >= kPathBuffer)
        return false;
    zrvalue key = ZR_ItemAddText(path, int64_t(length), 0);
    // A found key is released here. An inserted key stays owned by the map until ZR_DirCacheClear.
    if (ZR_MapFind(cache, key)) {
        ZR_ItemRelease(key);
        return false;
    }
    if (!ZR_MapU32InsertKey(cache, key))
        ZR_RuntimeOutOfMemory();
    char buffer[kPathBuffer];
    memcpy(buffer, path, length);
    buffer[length] = '\0';
    ZR_DirMakePath(inst, buffer);
    return true;
}

void ZR_DirCacheReleaseKey(void *slot) {
    ZR_SlotRelease(static_cast<zrvalue *>(slot));
}

void ZR_DirCacheClear(zru32map *cache) {
    ZR_MapClear(cache, ZR_DirCacheReleaseKey, nullptr);
}
