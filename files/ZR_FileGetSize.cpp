// The length of a FILE, of an OS handle's file, or of a named file.
#include "files/zrfile.h"
#include "files/zrfile_internal.h"

namespace {

int64_t NamedFileSize(zrvalue value) {
    WIN32_FILE_ATTRIBUTE_DATA data;
    BOOL found;
    if (ZR_GetItemType(value) == ZR_TYPE_STRING) {
        found = GetFileAttributesExA(ZR_ItemData(value), GetFileExInfoStandard, &data);
    } else {
        zrvalue slot = value;
        const uint16_t *wide = ZR_TextItemWide(&slot);
        found = wide &&
                GetFileAttributesExW(reinterpret_cast<LPCWSTR>(wide), GetFileExInfoStandard, &data);
    }
    if (!found)
        return 0;
    return int64_t((uint64_t(data.nFileSizeHigh) << 32) | data.nFileSizeLow);
}

} // namespace

int64_t ZR_FileGetSize(zrvalue value) {
    if (ZR_IsTextItem(value))
        return NamedFileSize(value);
    if (zrfile *f = ZR_FileItemGet(value)) {
        if (!f->sizeKnown && !ZR_FileHasSource(f) && !f->inMemory &&
            !ZR_IsItemValue(f->underlying)) {
            DWORD high = 0;
            SetLastError(ERROR_SUCCESS);
            DWORD low = GetFileSize(ZR_FileOsHandle(f->underlying), &high);
            // A handle that cannot tell (a closed FILE's) teaches nothing.
            if (low != INVALID_FILE_SIZE || GetLastError() == ERROR_SUCCESS) {
                f->size = int64_t((uint64_t(high) << 32) | low);
                f->sizeKnown = 1;
            }
        }
        return f->size;
    }
    int64_t position = ZR_FileTell(value);
    // A handle the layer did not issue has no position and no size.
    if (position < 0)
        return 0;
    ZR_FileSeek(value, 0, 2);
    int64_t size = ZR_FileTell(value);
    ZR_FileSeek(value, position, 0);
    return size;
}
