// Directory listings as one text of names, each ending in CR LF.
#include <cstring>

#include "files/zrfile.h"
#include "files/zrfile_internal.h"

namespace {

const int kPartSize = 1024;
const uint64_t kGrowth = 8192;

bool Wanted(const WIN32_FIND_DATAA &entry, const char *filePattern, uint32_t flags) {
    DWORD attributes = entry.dwFileAttributes;
    if (((attributes & FILE_ATTRIBUTE_DIRECTORY) != 0) != ((flags & 16) != 0))
        return false;
    // Read-only, hidden and system each need their own flag.
    if (attributes & 7u & ~flags)
        return false;
    return ZR_WildcardCompare(filePattern, entry.cFileName, 0, 0, nullptr);
}

} // namespace

zrvalue ZR_FileListDirectory(zrinstance *inst, const char *pattern, uint32_t flags) {
    zrvalue result = ZR_NULL_HANDLE;
    // A longer pattern would be cut by the split and name another folder.
    if (!pattern || strlen(pattern) >= size_t(kPartSize))
        return result;
    char dir[kPartSize];
    char filePattern[kPartSize];
    ZR_PathSplit(pattern, dir, kPartSize, filePattern, kPartSize);
    ZR_StrCatN(dir, "*", kPartSize);

    WIN32_FIND_DATAA entry;
    HANDLE search = FindFirstFileA(dir, &entry);
    if (search == INVALID_HANDLE_VALUE)
        return result;
    uint64_t used = 0, capacity = 0;
    char *text = nullptr;
    do {
        if (!Wanted(entry, filePattern, flags))
            continue;
        size_t length = strlen(entry.cFileName);
        if (used + length + 3 >= capacity) {
            capacity += kGrowth;
            // The item may move when it grows.
            text = ZR_ItemBufferSize(inst, &result, capacity);
            if (!text)
                ZR_RuntimeOutOfMemory();
        }
        memcpy(text + used, entry.cFileName, length);
        memcpy(text + used + length, "\r\n", 2);
        used += length + 2;
    } while (FindNextFileA(search, &entry));
    FindClose(search);
    if (used) {
        if (!ZR_ItemBufferSize(inst, &result, used))
            ZR_RuntimeOutOfMemory();
        ZR_SlotIntern(&result);
    }
    return result;
}
