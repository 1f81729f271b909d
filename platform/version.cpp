// The program's file name and version blocks. A version block is read from a
// module file's resources and checked before anyone reads its fields, since
// the file may be damaged or hostile.
#include <unistd.h>

#include <cstring>
#include <string>
#include <vector>

#include "platform/internal.h"

namespace {

const uint16_t kFixedInfoOffset = 40;
const uint16_t kFixedInfoSize = 52;
const uint32_t kFixedSignature = 0xFEEF04BDu;
const uint32_t kMinBlock = kFixedInfoOffset + kFixedInfoSize;

// Header, key "VS_VERSION_INFO", padding to 40, then the fixed information.
bool BlockValid(const uint8_t *block, uint64_t size) {
    if (!block || size < kMinBlock)
        return false;
    uint16_t length, valueLength;
    memcpy(&length, block, 2);
    memcpy(&valueLength, block + 2, 2);
    if (length < kMinBlock || length > size || valueLength != kFixedInfoSize)
        return false;
    static const char kKey[] = "VS_VERSION_INFO";
    for (size_t i = 0; i < sizeof kKey; ++i) {
        uint16_t unit;
        memcpy(&unit, block + 6 + 2 * i, 2);
        if (unit != uint16_t(uint8_t(kKey[i])))
            return false;
    }
    uint32_t signature;
    memcpy(&signature, block + kFixedInfoOffset, 4);
    return signature == kFixedSignature;
}

// The module's version resource (type 16, ID 1), checked.
bool ReadVersionBlock(LPCSTR path, std::vector<uint8_t> *out) {
    if (!path)
        return false;
    HMODULE module = LoadLibraryExA(path, nullptr, LOAD_LIBRARY_AS_DATAFILE);
    if (!module)
        return false;
    bool ok = false;
    if (HRSRC found = FindResourceA(module, MAKEINTRESOURCEA(1), MAKEINTRESOURCEA(16))) {
        DWORD size = SizeofResource(module, found);
        HGLOBAL global = LoadResource(module, found);
        const uint8_t *bytes = static_cast<const uint8_t *>(global ? LockResource(global) : nullptr);
        if (bytes && BlockValid(bytes, size)) {
            uint16_t length;
            memcpy(&length, bytes, 2);
            out->assign(bytes, bytes + length);
            ok = true;
        }
    }
    FreeLibrary(module);
    return ok;
}

} // namespace

DWORD GetModuleFileNameA(HMODULE module, LPSTR buffer, DWORD size) {
    if (module) {
        // Modules load as data only, and a data load names no module.
        SetLastError(ERROR_MOD_NOT_FOUND);
        return 0;
    }
    char exe[4096];
    ssize_t n = readlink("/proc/self/exe", exe, sizeof exe - 1);
    if (n <= 0) {
        SetLastError(ERROR_MOD_NOT_FOUND);
        return 0;
    }
    exe[n] = '\0';
    std::string path = PlatformHostToProgram(exe);
    if (size == 0 || !buffer) {
        SetLastError(ERROR_INSUFFICIENT_BUFFER);
        return 0;
    }
    if (path.size() >= size) {
        memcpy(buffer, path.data(), size - 1);
        buffer[size - 1] = '\0';
        SetLastError(ERROR_INSUFFICIENT_BUFFER);
        return size;
    }
    memcpy(buffer, path.c_str(), path.size() + 1);
    return DWORD(path.size());
}

DWORD GetFileVersionInfoSizeA(LPCSTR path, LPDWORD handle) {
    if (handle)
        *handle = 0;
    std::vector<uint8_t> block;
    if (!ReadVersionBlock(path, &block)) {
        SetLastError(ERROR_RESOURCE_TYPE_NOT_FOUND);
        return 0;
    }
    return DWORD(block.size());
}

BOOL GetFileVersionInfoA(LPCSTR path, DWORD handle, DWORD size, LPVOID data) {
    (void)handle;
    std::vector<uint8_t> block;
    if (!data || !ReadVersionBlock(path, &block)) {
        SetLastError(ERROR_RESOURCE_TYPE_NOT_FOUND);
        return FALSE;
    }
    // A short buffer holds the start of the block, as on the target.
    memcpy(data, block.data(), block.size() < size ? block.size() : size);
    return TRUE;
}

BOOL VerQueryValueA(LPCVOID block, LPCSTR subBlock, LPVOID *value, UINT *length) {
    const uint8_t *bytes = static_cast<const uint8_t *>(block);
    uint16_t blockLength = 0;
    if (bytes)
        memcpy(&blockLength, bytes, 2);
    if (!value || !length || !subBlock || strcmp(subBlock, "\\") != 0 ||
        !BlockValid(bytes, blockLength)) {
        SetLastError(ERROR_RESOURCE_TYPE_NOT_FOUND);
        return FALSE;
    }
    *value = const_cast<uint8_t *>(bytes + kFixedInfoOffset);
    *length = kFixedInfoSize;
    return TRUE;
}

void VariantInit(VARIANT *variant) {
    if (variant)
        variant->vt = VT_EMPTY;
}
