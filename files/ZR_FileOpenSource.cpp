// Read resolution of a file name: instance prefix, file URL, the player's
// sources, program resources, then the disk with a short search path.
#include <cstring>
#include <string>

#include "files/zropen_internal.h"
#include "platform/win32.h"
#include "runtime/zrascii.h"
#include "runtime/zrencode.h"
#include "runtime/zrhooks.h"
#include "runtime/zrruntime.h"

namespace {

// Decodes the part of a file URL after "file:///". False for an encoded
// zero byte, which would cut the path short.
bool DecodeFileUrl(const char *url, std::string *out) {
    out->clear();
    // Each '%' with two hex digits after it becomes one byte and its digits are skipped; any other
    // '%' is copied as it stands, and each '/' outside an escape becomes a backslash. Example:
    // "a%2Fb/c" gives "a/b\c", since the decoded '/' is pushed without conversion.
    for (const char *p = url; *p; p++) {
        if (*p == '%') {
            int high = ZR_IsHexDigit(p[1]) ? ZR_HexDigitValue(p[1]) : -1;
            // p[2] is looked at only when p[1] gave a digit, so "%G1" keeps its '%', 'G' and '1'
            // as plain text.
            int low = high < 0 || !ZR_IsHexDigit(p[2]) ? -1 : ZR_HexDigitValue(p[2]);
            if (low >= 0) {
                char c = char(high * 16 + low);
                if (c == 0)
                    return false;
                out->push_back(c);
                // Together with the loop's p++, this steps over all three characters of the
                // escape.
                p += 2;
                continue;
            }
        }
        out->push_back(*p == '/' ? '\\' : *p);
    }
    return true;
}

// openedPath is the path opened when the search path supplied it, else null.
zrvalue WrapOsHandle(zrinstance *inst, const char *name, uint64_t handle, const char *openedPath) {
    zrvalue file = ZR_FileItemCreate(inst, name, zrvalue(handle), nullptr, 1, 0, 0, 0, 0);
    if (zrfile *f = ZR_FileItemGet(file)) {
        // Only a path built by the search is stored; a name that opened as given leaves openedPath
        // unset, and ZR_FileReopen then falls back to the name.
        if (openedPath)
            f->openedPath = ZR_ItemAddCString(openedPath, 0);
    }
    ZR_FileGetSize(file);
    return file;
}

} // namespace

// Module searched for resources whose name gives no module part; while it is null, FindResourceA
// looks in the executable that started the process.
void *g_moduleHandle = nullptr;

const char *ZR_OpenStripInstance(zrinstance **inst, const char *name) {
    // Without the case-insensitive "INS:" prefix the name comes back unchanged and *inst is not
    // touched.
    if (!name || ZR_StrNICmpNull(name, "INS:", 4) != 0)
        return name;
    uint64_t id = 0;
    const char *rest = ZR_StripInstancePrefix(&id, name);
    // An id of 0, or one with no registered instance, keeps the caller's instance, yet the prefix
    // is still stripped from the returned name.
    if (id != 0) {
        if (zrinstance *registered = StubInstanceFromId(id))
            *inst = registered;
    }
    return rest;
}

zrvalue ZR_FileOpenSource(zrinstance *inst, const char *name) {
    if (!name)
        return 0;
    name = ZR_OpenStripInstance(&inst, name);
    // The limit is checked before URL decoding; each escape turns three characters into one, so
    // the decoded path is never longer than the name checked.
    if (strlen(name) > ZR_OPEN_NAME_MAX)
        return 0;
    // Lives to the end of the function because name may point into it from here on.
    std::string decoded;
    if (ZR_StrNICmpNull(name, "file:///", 8) == 0) {
        if (!DecodeFileUrl(name + 8, &decoded))
            return 0;
        name = decoded.c_str();
    }

    // Sources are tried in a fixed order and the first that claims the name decides; a refusal
    // from source 5 or 7 ends the open with no disk attempt.
    if (StubSource1Test(name))
        return StubSource1Open(inst, name, 1, 0);
    if (StubSource2Test(name))
        return StubSource2Open(inst, name, 1, 0);
    if (StubSource3Test(name))
        return StubSource3Open(inst, name, 1, 0, 80);
    if (zrvalue v = StubSource4Open(inst, name, 1, 0))
        return v;
    if (StubSource5Refuse(name))
        return 0;
    if (zrvalue v = StubSource6Open(inst, name, 1, 0))
        return v;
    if (StubSource7Refuse(name))
        return 0;

    // A resource name is decided here, found or not: it never reaches the disk.
    if (ZR_PathIsResource(name))
        return ZR_FileOpenResource(inst, name + 9);

    // The resource test has already run, so a name like "disk:resource:x" opens "resource:x" on
    // disk.
    if (ZR_PathIsDisk(name))
        name += 5;
    uint64_t handle = ZR_FileOsOpen(name, 1, 0);
    std::string path;
    // The search runs only for a name with no backslash, and a file URL's slashes have become
    // backslashes, so decoded URLs are never searched. For "data.txt" the tries are the name
    // itself, the fixed folder, then the instance directory, which is joined with no separator
    // added.
    if (ZR_FileOsOpenFailed(handle) && !strchr(name, '\\')) {
        path = "C:\\Orvasto\\";
        path += name;
        handle = ZR_FileOsOpen(path.c_str(), 1, 0);
        if (ZR_FileOsOpenFailed(handle)) {
            // With no instance the third try repeats the bare name.
            path = inst ? inst->directory : "";
            path += name;
            handle = ZR_FileOsOpen(path.c_str(), 1, 0);
        }
    }
    if (ZR_FileOsOpenFailed(handle))
        return 0;
    // path holds the last search path tried, which is the one that opened when the search ran; it
    // stays empty when the name opened as given.
    return WrapOsHandle(inst, name, handle, path.empty() ? nullptr : path.c_str());
}

zrvalue ZR_FileOpenResource(zrinstance *inst, const char *text) {
    zrresourcename parts;
    if (!ZR_ResourceSplit(text, &parts))
        return 0;
    HMODULE module = static_cast<HMODULE>(g_moduleHandle);
    bool loaded = false;
    // An empty module part means the program's own module; a named one is mapped as a data file,
    // so its code is not run, and it is freed again below.
    if (parts.module[0]) {
        module = LoadLibraryExA(parts.module, nullptr, LOAD_LIBRARY_AS_DATAFILE);
        if (!module)
            return 0;
        loaded = true;
    }
    // A type given by text is looked up by name, otherwise by its number.
    LPCSTR type = parts.typeName[0] ? parts.typeName : MAKEINTRESOURCEA(parts.typeNumber);
    zrvalue result = 0;
    if (HRSRC found = FindResourceA(module, parts.name, type)) {
        DWORD size = SizeofResource(module, found);
        HGLOBAL global = LoadResource(module, found);
        const void *bytes = global ? LockResource(global) : nullptr;
        // An empty resource is accepted even without a pointer to its bytes.
        if (bytes || size == 0) {
            zrvalue data = ZR_ItemAddUniq(bytes, size, ZR_TYPE_FILEDATA, 0);
            if (!ZR_ValueIsNull(data)) {
                result = ZR_FileItemCreate(inst, nullptr, data, nullptr, 1, 0, 0, 0, 0);
                if (zrfile *record = ZR_FileItemGet(result)) {
                    record->inMemory = 1;
                    record->sizeKnown = 1;
                    record->size = int64_t(size);
                }
                ZR_ItemRelease(data);
                // Without a store there is no FILE to hold the bytes.
                if (!ZR_FileItemGet(result))
                    result = 0;
            }
        }
    }
    if (loaded)
        FreeLibrary(module);
    return result;
}

bool ZR_PathIsDisk(const char *name) {
    return ZR_StrNICmpNull(name, "disk:", 5) == 0;
}

bool ZR_PathIsResource(const char *name) {
    return ZR_StrNICmpNull(name, "resource:", 9) == 0;
}

// Kind text for plain reads; the FILE passed in is not looked at.
const char *ZR_FileKindData(zrvalue file) {
    (void)file;
    return "DATA";
}
