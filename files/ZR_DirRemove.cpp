// Thin wrappers over the folder and file calls of the layer.
#include "files/zrfile.h"
#include "files/zrfile_internal.h"

uint32_t ZR_DirRemove(zrinstance *inst, const char *name) {
    (void)inst;
    return RemoveDirectoryA(name) ? 0 : GetLastError();
}

bool ZR_DirExists(zrinstance *inst, const char *name) {
    (void)inst;
    DWORD attributes = GetFileAttributesA(name);
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY);
}

int32_t ZR_DirSetCurrent(zrinstance *inst, const char *name) {
    (void)inst;
    return SetCurrentDirectoryA(name);
}

uint32_t ZR_DirGetCurrent(zrinstance *inst, char *buffer, uint32_t size) {
    (void)inst;
    // Size 0 asks for nothing rather than a 4 GB buffer.
    if (size == 0)
        return 0;
    return GetCurrentDirectoryA(size - 1, buffer);
}

void ZR_HandleClose(void **handle) {
    if (!handle || !*handle)
        return;
    // Cleared first, so nothing can use the handle once it is closed.
    HANDLE h = *handle;
    *handle = nullptr;
    CloseHandle(h);
}
