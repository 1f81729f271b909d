// Modules and resources. A module is loaded as data only: the file is read
// whole and its resource tree is read through bounds-checked offsets, since
// the file may be damaged or hostile. The null module is the running program,
// whose resources come from the table compiled into it.
#include <unistd.h>

#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <memory>
#include <new>
#include <string>
#include <vector>

#include "platform/internal.h"

namespace {

const uint64_t kMaxSections = 96;
const uint64_t kMaxModuleBytes = 1ull << 31;

struct zrresource {
    uint64_t offset; // in the module's bytes
    uint32_t size;
};

struct zrmodule {
    std::vector<uint8_t> bytes;
    struct Section {
        uint32_t address, length, raw;
    };
    std::vector<Section> sections;
    uint64_t treeOffset = 0; // the resource tree in the file; length 0 = none
    uint64_t treeLength = 0;
    std::vector<std::unique_ptr<zrresource>> found;
};

bool Read16(const std::vector<uint8_t> &b, uint64_t at, uint16_t *v) {
    if (at > b.size() || b.size() - at < 2)
        return false;
    memcpy(v, b.data() + at, 2);
    return true;
}

bool Read32(const std::vector<uint8_t> &b, uint64_t at, uint32_t *v) {
    if (at > b.size() || b.size() - at < 4)
        return false;
    memcpy(v, b.data() + at, 4);
    return true;
}

// File offset of an RVA and the raw bytes that follow it in its section; the
// part of a section beyond its raw data is absent.
bool MapAddress(const zrmodule &m, uint32_t rva, uint64_t *offset, uint64_t *room) {
    for (const zrmodule::Section &s : m.sections) {
        if (rva >= s.address && uint64_t(rva) < uint64_t(s.address) + s.length) {
            *offset = uint64_t(s.raw) + (rva - s.address);
            *room = uint64_t(s.address) + s.length - rva;
            return true;
        }
    }
    return false;
}

bool ParseHeaders(zrmodule *m) {
    const std::vector<uint8_t> &b = m->bytes;
    uint16_t magic16;
    uint32_t lfanew, signature;
    if (!Read16(b, 0, &magic16) || magic16 != 0x5A4D || !Read32(b, 0x3C, &lfanew) ||
        !Read32(b, lfanew, &signature) || signature != 0x00004550)
        return false;
    uint64_t coff = uint64_t(lfanew) + 4;
    uint16_t sectionCount, optionalSize, optionalMagic;
    if (!Read16(b, coff + 2, &sectionCount) || !Read16(b, coff + 16, &optionalSize) ||
        sectionCount > kMaxSections)
        return false;
    uint64_t optional = coff + 20;
    if (!Read16(b, optional, &optionalMagic))
        return false;
    uint64_t countAt, dirsAt;
    if (optionalMagic == 0x10B) {
        countAt = 92;
        dirsAt = 96;
    } else if (optionalMagic == 0x20B) {
        countAt = 108;
        dirsAt = 112;
    } else {
        return false;
    }
    uint32_t dirCount, treeRva, treeSize;
    if (!Read32(b, optional + countAt, &dirCount) || dirCount < 3 ||
        dirsAt + 3 * 8 > optionalSize || !Read32(b, optional + dirsAt + 16, &treeRva) ||
        !Read32(b, optional + dirsAt + 20, &treeSize))
        return false;
    uint64_t table = optional + optionalSize;
    for (uint64_t i = 0; i < sectionCount; ++i) {
        uint64_t at = table + i * 40;
        uint32_t virtualSize, address, rawSize, raw;
        if (!Read32(b, at + 8, &virtualSize) || !Read32(b, at + 12, &address) ||
            !Read32(b, at + 16, &rawSize) || !Read32(b, at + 20, &raw))
            return false;
        uint64_t length = rawSize;
        if (virtualSize && virtualSize < length)
            length = virtualSize;
        // Raw data past the end of the file is cut off there.
        if (raw > b.size())
            length = 0;
        else if (length > b.size() - raw)
            length = b.size() - raw;
        m->sections.push_back({address, uint32_t(length), raw});
    }
    if (treeRva == 0 || treeSize == 0)
        return true;
    uint64_t offset, room;
    if (!MapAddress(*m, treeRva, &offset, &room))
        return false;
    m->treeOffset = offset;
    m->treeLength = room < treeSize ? room : treeSize;
    return true;
}

// What a name or type asks for: a number, or text compared without case.
struct zrresourcekey {
    bool isNumber;
    uint32_t number;
    std::string text;
};

zrresourcekey KeyOf(LPCSTR value) {
    zrresourcekey key{true, 0, std::string()};
    if (IS_INTRESOURCE(value)) {
        key.number = uint32_t(uintptr_t(value));
        return key;
    }
    if (value[0] == '#') {
        uint64_t n = 0;
        const char *p = value + 1;
        while (*p >= '0' && *p <= '9' && n <= 0xFFFF)
            n = n * 10 + uint64_t(*p++ - '0');
        if (!*p && p != value + 1 && n <= 0xFFFF) {
            key.number = uint32_t(n);
            return key;
        }
    }
    key.isNumber = false;
    key.text = PlatformFoldLower(value);
    return key;
}

// Reads the name of a directory entry and tells whether it is key.
bool EntryMatches(const zrmodule &m, uint32_t nameField, const zrresourcekey &key) {
    if (!(nameField & 0x80000000u))
        return key.isNumber && nameField == key.number;
    if (key.isNumber)
        return false;
    uint64_t at = nameField & 0x7FFFFFFFu;
    uint16_t length;
    if (at > m.treeLength || m.treeLength - at < 2 ||
        !Read16(m.bytes, m.treeOffset + at, &length) || length != key.text.size() ||
        m.treeLength - at - 2 < uint64_t(length) * 2)
        return false;
    for (uint16_t i = 0; i < length; ++i) {
        uint16_t unit = 0;
        Read16(m.bytes, m.treeOffset + at + 2 + 2 * uint64_t(i), &unit);
        // The stored name is UTF-16: it is compared in the code page that
        // the asked-for name is written in.
        int byte = PlatformNarrowUnit1252(unit);
        if (byte < 0 || kPlatformCase.lower[byte] != static_cast<unsigned char>(key.text[i]))
            return false;
    }
    return true;
}

// Finds the entry of a directory at dir whose name is key (null key: the
// first entry). Gives its data field; false when absent or out of range.
bool FindEntry(const zrmodule &m, uint64_t dir, const zrresourcekey *key, uint32_t *data) {
    uint16_t named, ids;
    if (dir > m.treeLength || m.treeLength - dir < 16 ||
        !Read16(m.bytes, m.treeOffset + dir + 12, &named) ||
        !Read16(m.bytes, m.treeOffset + dir + 14, &ids))
        return false;
    uint64_t count = uint64_t(named) + ids;
    if ((m.treeLength - dir - 16) / 8 < count)
        return false;
    for (uint64_t i = 0; i < count; ++i) {
        uint64_t at = m.treeOffset + dir + 16 + 8 * i;
        uint32_t nameField = 0, dataField = 0;
        Read32(m.bytes, at, &nameField);
        Read32(m.bytes, at + 4, &dataField);
        if (!key || EntryMatches(m, nameField, *key)) {
            *data = dataField;
            return true;
        }
    }
    return false;
}

zrmodule *ModuleOf(HMODULE module) {
    zrhandleentry entry;
    if (!PlatformHandleGet(module, ZR_HANDLE_MODULE, &entry))
        return nullptr;
    return static_cast<zrmodule *>(entry.object);
}

bool ReadWhole(HANDLE file, std::vector<uint8_t> *bytes) {
    LARGE_INTEGER size;
    if (!GetFileSizeEx(file, &size) || uint64_t(size.QuadPart) > kMaxModuleBytes)
        return false;
    bytes->resize(size_t(size.QuadPart));
    DWORD got = 0;
    return bytes->empty() || (ReadFile(file, bytes->data(), DWORD(bytes->size()), &got, nullptr) &&
                              got == bytes->size());
}

// A bare name is looked for beside the program, then in the current folder.
HANDLE OpenModuleFile(const std::string &name, bool bare) {
    if (bare) {
        std::string exe;
        std::string folder;
        if (PlatformProgramHostPath(&exe) && PlatformHostToProgramChecked(exe, &folder)) {
            size_t slash = folder.rfind('\\');
            if (slash != std::string::npos) {
                std::string path = folder.substr(0, slash + 1) + name;
                HANDLE h = CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr,
                                       OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
                if (h != INVALID_HANDLE_VALUE)
                    return h;
            }
        }
    }
    return CreateFileA(name.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                       FILE_ATTRIBUTE_NORMAL, nullptr);
}

} // namespace

HMODULE LoadLibraryExA(LPCSTR fileName, HANDLE file, DWORD flags) {
    if (!fileName || file || !(flags & LOAD_LIBRARY_AS_DATAFILE)) {
        // Only data loads exist here: no code is ever mapped.
        SetLastError(fileName ? ERROR_INVALID_PARAMETER : ERROR_MOD_NOT_FOUND);
        return nullptr;
    }
    std::string name = fileName;
    bool bare = name.find_first_of("\\/:") == std::string::npos;
    if (bare && name.find('.') == std::string::npos)
        name += ".dll";
    else if (bare && name.back() == '.')
        name.pop_back();
    HANDLE h = OpenModuleFile(name, bare);
    if (h == INVALID_HANDLE_VALUE) {
        // A file or folder that is not there is reported as such, as a
        // data load reports it; anything else is no module.
        DWORD error = GetLastError();
        if (error != ERROR_FILE_NOT_FOUND && error != ERROR_PATH_NOT_FOUND)
            SetLastError(ERROR_MOD_NOT_FOUND);
        return nullptr;
    }
    zrmodule *module = new (std::nothrow) zrmodule();
    if (!module) {
        CloseHandle(h);
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        return nullptr;
    }
    bool read = ReadWhole(h, &module->bytes);
    CloseHandle(h);
    if (!read || !ParseHeaders(module)) {
        delete module;
        SetLastError(read ? ERROR_BAD_EXE_FORMAT : ERROR_MOD_NOT_FOUND);
        return nullptr;
    }
    return static_cast<HMODULE>(PlatformHandleAdd(ZR_HANDLE_MODULE, -1, module));
}

BOOL FreeLibrary(HMODULE module) {
    zrhandleentry entry;
    if (!PlatformHandleTake(module, ZR_HANDLE_MODULE, &entry)) {
        SetLastError(module ? ERROR_INVALID_HANDLE : ERROR_MOD_NOT_FOUND);
        return FALSE;
    }
    delete static_cast<zrmodule *>(entry.object);
    return TRUE;
}

namespace {

bool ProgramKeyMatches(uint32_t number, const char *text, const zrresourcekey &key) {
    if (!text)
        return key.isNumber && number == key.number;
    return !key.isNumber && PlatformFoldLower(text) == key.text;
}

// The program's entries hold their bytes for the process's life, so the
// entry itself serves as the found resource.
HRSRC FindProgramResource(LPCSTR name, LPCSTR type) {
    const zrprogramtable *table = PlatformProgram();
    if (!table) {
        // A program built without resources has no resource data at all.
        SetLastError(ERROR_RESOURCE_DATA_NOT_FOUND);
        return nullptr;
    }
    if (!name || !type) {
        SetLastError(ERROR_RESOURCE_TYPE_NOT_FOUND);
        return nullptr;
    }
    zrresourcekey typeKey = KeyOf(type), nameKey = KeyOf(name);
    bool typeSeen = false;
    for (uint32_t i = 0; i < table->count; ++i) {
        const zrprogramresource &entry = table->entries[i];
        if (!ProgramKeyMatches(entry.typeNumber, entry.typeText, typeKey))
            continue;
        typeSeen = true;
        if (ProgramKeyMatches(entry.nameNumber, entry.nameText, nameKey))
            return const_cast<zrprogramresource *>(&entry);
    }
    SetLastError(typeSeen ? ERROR_RESOURCE_NAME_NOT_FOUND : ERROR_RESOURCE_TYPE_NOT_FOUND);
    return nullptr;
}

} // namespace

// Exactly three levels (type, name, language), a subdirectory at the first
// two and a data entry at the third: an offset loop cannot recur.
HRSRC FindResourceA(HMODULE module, LPCSTR name, LPCSTR type) {
    if (!module)
        return FindProgramResource(name, type);
    zrmodule *m = ModuleOf(module);
    if (m && m->treeLength == 0) {
        // A module without a resource section.
        SetLastError(ERROR_RESOURCE_DATA_NOT_FOUND);
        return nullptr;
    }
    if (!m || !name || !type) {
        SetLastError(ERROR_RESOURCE_TYPE_NOT_FOUND);
        return nullptr;
    }
    zrresourcekey typeKey = KeyOf(type), nameKey = KeyOf(name);
    uint32_t field;
    if (!FindEntry(*m, 0, &typeKey, &field) || !(field & 0x80000000u)) {
        SetLastError(ERROR_RESOURCE_TYPE_NOT_FOUND);
        return nullptr;
    }
    if (!FindEntry(*m, field & 0x7FFFFFFFu, &nameKey, &field) || !(field & 0x80000000u) ||
        !FindEntry(*m, field & 0x7FFFFFFFu, nullptr, &field) || (field & 0x80000000u)) {
        SetLastError(ERROR_RESOURCE_NAME_NOT_FOUND);
        return nullptr;
    }
    uint32_t dataRva, size;
    uint64_t offset, room;
    if (field > m->treeLength || m->treeLength - field < 16 ||
        !Read32(m->bytes, m->treeOffset + field, &dataRva) ||
        !Read32(m->bytes, m->treeOffset + field + 4, &size) ||
        !MapAddress(*m, dataRva, &offset, &room) || room < size) {
        SetLastError(ERROR_RESOURCE_NAME_NOT_FOUND);
        return nullptr;
    }
    zrresource *found = new (std::nothrow) zrresource{offset, size};
    if (!found) {
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        return nullptr;
    }
    m->found.emplace_back(found);
    return found;
}

DWORD SizeofResource(HMODULE module, HRSRC resource) {
    if (!module && resource)
        return static_cast<const zrprogramresource *>(resource)->size;
    if (!ModuleOf(module) || !resource) {
        SetLastError(ERROR_RESOURCE_DATA_NOT_FOUND);
        return 0;
    }
    return static_cast<zrresource *>(resource)->size;
}

HGLOBAL LoadResource(HMODULE module, HRSRC resource) {
    if (!module && resource)
        return const_cast<unsigned char *>(static_cast<const zrprogramresource *>(resource)->bytes);
    zrmodule *m = ModuleOf(module);
    if (!m || !resource) {
        SetLastError(ERROR_RESOURCE_DATA_NOT_FOUND);
        return nullptr;
    }
    return m->bytes.data() + static_cast<zrresource *>(resource)->offset;
}

LPVOID LockResource(HGLOBAL data) {
    return data;
}

int wsprintfA(LPSTR out, LPCSTR format, ...) {
    if (!out || !format)
        return 0;
    va_list args;
    va_start(args, format);
    int n = vsnprintf(out, 1024, format, args);
    va_end(args);
    if (n < 0) {
        out[0] = 0;
        return 0;
    }
    return n > 1023 ? 1023 : n;
}
