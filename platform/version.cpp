// The program's file name and version blocks. A version block is read from a
// module file's resources and checked before anyone reads its fields, since
// the file may be damaged or hostile.
#include <sys/stat.h>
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

// Whether path names the running executable: the same file, whatever the
// name it is reached by.
bool IsRunningProgram(LPCSTR path) {
    zrhostpath target;
    std::string host;
    DWORD saved = GetLastError();
    bool resolved = PlatformToHost(path, &target) && PlatformResolveExisting(target, &host);
    SetLastError(saved);
    struct stat named, self;
    return resolved && stat(host.c_str(), &named) == 0 && stat("/proc/self/exe", &self) == 0 &&
           named.st_dev == self.st_dev && named.st_ino == self.st_ino;
}

void Put16(std::vector<uint8_t> *b, size_t at, uint16_t v) {
    memcpy(b->data() + at, &v, 2);
}

void Put32(std::vector<uint8_t> *b, size_t at, uint32_t v) {
    memcpy(b->data() + at, &v, 4);
}

// The block of the compiled-in version: header, key, padding, then the fixed
// information with the file and product versions; the rest stays zero.
bool ProgramVersionBlock(std::vector<uint8_t> *out) {
    const zrprogramtable *table = PlatformProgram();
    if (!table || !table->hasVersion)
        return false;
    out->assign(kMinBlock, 0);
    Put16(out, 0, uint16_t(kMinBlock));
    Put16(out, 2, kFixedInfoSize);
    static const char kKey[] = "VS_VERSION_INFO";
    for (size_t i = 0; i < sizeof kKey; ++i)
        Put16(out, 6 + 2 * i, uint16_t(uint8_t(kKey[i])));
    const uint16_t *v = table->version;
    uint32_t high = uint32_t(v[0]) << 16 | v[1], low = uint32_t(v[2]) << 16 | v[3];
    Put32(out, kFixedInfoOffset, kFixedSignature);
    Put32(out, kFixedInfoOffset + 4, 0x00010000u);
    Put32(out, kFixedInfoOffset + 8, high);
    Put32(out, kFixedInfoOffset + 12, low);
    Put32(out, kFixedInfoOffset + 16, high);
    Put32(out, kFixedInfoOffset + 20, low);
    return true;
}

// The running program's compiled-in block, else the module's version
// resource (type 16, ID 1), checked.
bool ReadVersionBlock(LPCSTR path, std::vector<uint8_t> *out) {
    if (!path)
        return false;
    if (IsRunningProgram(path))
        return ProgramVersionBlock(out);
    HMODULE module = LoadLibraryExA(path, nullptr, LOAD_LIBRARY_AS_DATAFILE);
    if (!module)
        return false;
    bool ok = false;
    if (HRSRC found = FindResourceA(module, MAKEINTRESOURCEA(1), MAKEINTRESOURCEA(16))) {
        DWORD size = SizeofResource(module, found);
        HGLOBAL global = LoadResource(module, found);
        const uint8_t *bytes =
            static_cast<const uint8_t *>(global ? LockResource(global) : nullptr);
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
    std::string exe;
    if (!PlatformProgramHostPath(&exe)) {
        SetLastError(ERROR_MOD_NOT_FOUND);
        return 0;
    }
    std::string path;
    if (!PlatformHostToProgramChecked(exe, &path))
        return 0;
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
