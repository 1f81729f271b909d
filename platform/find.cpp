// Directory listing: FindFirstFileA and friends over a sorted snapshot, and
// the C-runtime _findfirst family over them.
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <new>

#include "platform/crt.h"
#include "platform/internal.h"

namespace {

// One listed name with the attributes, size and times that stat gave when the snapshot was built,
// so FindNextFileA reports each file as it was at FindFirstFileA, not as it is when the entry is
// returned.
struct zrfindentry {
    std::string name;
    DWORD attributes;
    uint64_t size;
    struct timespec created;
    struct timespec accessed;
    struct timespec written;
};

struct zrfindsnapshot {
    std::vector<zrfindentry> entries;
    // Index of the entry the next FindNextFileA returns; FindFirstFileA sets it to 1 after filling
    // entry 0.
    size_t next;
};

bool IsSeparator(char c) {
    return c == '\\' || c == '/';
}

// The bytes Win32 never allows in a name; the wildcards are allowed here.
bool ValidPatternName(const std::string &name) {
    for (unsigned char c : name)
        if (c < 0x20 || c == '<' || c == '>' || c == '|' || c == '"' || c == ':')
            return false;
    return true;
}

// '*' any run, '?' one byte, other bytes equal after folding.
bool Matches(const std::string &pattern, const std::string &name) {
    const unsigned char *lower = kPlatformCase.lower;
    const unsigned char *p = reinterpret_cast<const unsigned char *>(pattern.c_str());
    const unsigned char *s = reinterpret_cast<const unsigned char *>(name.c_str());
    // Greedy match with one backtrack point: after a mismatch past a '*', the star takes one more
    // byte of the name and the pattern restarts just after it. For "a*c" against "abc", 'c' fails
    // on 'b', so s moves to "c", p returns to "c", both match and true results.
    const unsigned char *star = nullptr;
    const unsigned char *resume = nullptr;
    while (*s) {
        if (*p == '*') {
            star = ++p;
            resume = s;
        } else if (*p && (*p == '?' || lower[*p] == lower[*s])) {
            ++p;
            ++s;
        } else if (star) {
            p = star;
            s = ++resume;
        } else {
            return false;
        }
    }
    // Stars left over once the name is used up match nothing, so "a*" matches "a"; a leftover '?'
    // does not, so "a?" fails on "a".
    while (*p == '*')
        ++p;
    return *p == 0;
}

// Matches, where a ".*" that ends the pattern may also match nothing at the
// end of the name: "x.*" lists "x" as well as "x.txt".
bool MatchesName(const std::string &pattern, const std::string &name) {
    if (Matches(pattern, name))
        return true;
    size_t n = pattern.size();
    return n >= 2 && pattern.compare(n - 2, 2, ".*") == 0 &&
           Matches(pattern.substr(0, n - 2), name);
}

// NTFS order: "." and ".." first, then by upper-case name, ties by bytes.
bool ListedBefore(const zrfindentry &a, const zrfindentry &b) {
    // "." ranks 0 and ".." ranks 1, so they lead whatever the other names are.
    auto rank = [](const std::string &n) { return n == "." ? 0 : n == ".." ? 1 : 2; };
    int ra = rank(a.name), rb = rank(b.name);
    if (ra != rb)
        return ra < rb;
    size_t n = std::min(a.name.size(), b.name.size());
    // Upper-case folding puts "a" before "B", although 'B' sorts before 'a' as a raw byte.
    for (size_t i = 0; i < n; ++i) {
        unsigned char ca = kPlatformCase.upper[static_cast<unsigned char>(a.name[i])];
        unsigned char cb = kPlatformCase.upper[static_cast<unsigned char>(b.name[i])];
        if (ca != cb)
            return ca < cb;
    }
    // A folded prefix comes first; names that fold equal and have the same length fall back to
    // byte order, so the sort is total and the order repeats from run to run.
    if (a.name.size() != b.name.size())
        return a.name.size() < b.name.size();
    return a.name < b.name;
}

bool Describe(const std::string &host, const std::string &name, zrfindentry *entry) {
    struct stat st;
    // Links are followed; a dangling one is listed as itself.
    if (stat(host.c_str(), &st) != 0 && lstat(host.c_str(), &st) != 0)
        return false;
    entry->name = name;
    entry->attributes = PlatformAttributes(st, name);
    // Folders report a size of 0.
    entry->size = S_ISDIR(st.st_mode) ? 0 : static_cast<uint64_t>(st.st_size);
    // The creation time is filled from st_ctim, the time of the last status change.
    entry->created = st.st_ctim;
    entry->accessed = st.st_atim;
    entry->written = st.st_mtim;
    return true;
}

void Fill(const zrfindentry &entry, LPWIN32_FIND_DATAA data) {
    memset(data, 0, sizeof *data);
    data->dwFileAttributes = entry.attributes;
    data->ftCreationTime = PlatformFileTime(entry.created);
    data->ftLastAccessTime = PlatformFileTime(entry.accessed);
    data->ftLastWriteTime = PlatformFileTime(entry.written);
    data->nFileSizeHigh = static_cast<DWORD>(entry.size >> 32);
    data->nFileSizeLow = static_cast<DWORD>(entry.size);
    // Copies the terminator too; Listable keeps the name under MAX_PATH bytes, so it fits
    // cFileName.
    memcpy(data->cFileName, entry.name.c_str(), entry.name.size() + 1);
}

// Listable names: Windows form cannot address a '\' in a host name, and
// cFileName holds at most 259 bytes.
bool Listable(const std::string &name) {
    return name.size() < MAX_PATH && name.find('\\') == std::string::npos;
}

// Builds the snapshot of pattern; false with the last error set.
bool Snapshot(const char *pattern, zrfindsnapshot *snapshot) {
    std::string text = pattern ? pattern : "";
    size_t split = std::string::npos;
    // Scans from the end for the last '\' or '/'; the folder keeps that separator, so "dir\*.txt"
    // splits into "dir\" and "*.txt".
    for (size_t i = text.size(); i > 0; --i) {
        if (IsSeparator(text[i - 1])) {
            split = i - 1;
            break;
        }
    }
    std::string folder, name;
    if (split != std::string::npos) {
        folder = text.substr(0, split + 1);
        name = text.substr(split + 1);
    } else if (text.size() >= 2 && text[1] == ':') {
        folder = text.substr(0, 2);
        name = text.substr(2);
    } else {
        folder = ".";
        name = text;
    }
    // A null or empty pattern, or one ending in a separator, has no name to look for.
    if (name.empty()) {
        SetLastError(ERROR_FILE_NOT_FOUND);
        return false;
    }
    if (!ValidPatternName(name)) {
        SetLastError(ERROR_INVALID_NAME);
        return false;
    }

    // Without wildcards the whole text is resolved. The reported name is the last part of the
    // resolved host path, with its spelling on disk. A target with no parts yields
    // ERROR_FILE_NOT_FOUND.
    if (name.find_first_of("*?") == std::string::npos) {
        // A single lookup; the entry keeps its stored name.
        zrhostpath target;
        std::string host;
        if (!PlatformToHost(text.c_str(), &target) || !PlatformResolveExisting(target, &host))
            return false;
        zrfindentry entry;
        std::string stored = host.substr(host.rfind('/') + 1);
        if (target.parts.empty() || !Listable(stored) || !Describe(host, stored, &entry)) {
            SetLastError(ERROR_FILE_NOT_FOUND);
            return false;
        }
        snapshot->entries.push_back(entry);
        return true;
    }

    zrhostpath target;
    std::string host;
    if (!PlatformToHost(folder.c_str(), &target))
        return false;
    struct stat st;
    // The folder must resolve and be a directory; otherwise ERROR_PATH_NOT_FOUND.
    if (!PlatformResolveExisting(target, &host) || stat(host.c_str(), &st) != 0 ||
        !S_ISDIR(st.st_mode)) {
        SetLastError(ERROR_PATH_NOT_FOUND);
        return false;
    }
    // A pattern is a last name like any other: its trailing dots and blanks
    // go ("*." lists what "*" lists).
    PlatformTrimName(&name);
    // MatchesName would already let "*.*" match names without a dot; this skips that second try.
    if (name == "*.*")
        name = "*";
    std::vector<std::string> names;
    // A drive's root folder has no "." and ".." entries.
    if (!target.parts.empty()) {
        names.push_back(".");
        names.push_back("..");
    }
    // Only the names that match are kept: the folder may be large and the
    // pattern narrow.
    if (!PlatformFolderNames(host, [&](const std::string &n) {
            if (MatchesName(name, n))
                names.push_back(n);
        })) {
        SetLastError(PlatformErrorFromErrno(errno));
        return false;
    }
    std::string prefix = host.back() == '/' ? host : host + "/";
    for (const std::string &n : names) {
        // The second match also filters "." and "..", which were added without a test: "*" keeps
        // them, "*.txt" drops them.
        if (!Listable(n) || !MatchesName(name, n))
            continue;
        zrfindentry entry;
        // A name that vanished between listing and stat is skipped without error.
        if (Describe(prefix + n, n, &entry))
            snapshot->entries.push_back(entry);
    }
    // When the filter leaves nothing, ERROR_FILE_NOT_FOUND is set.
    if (snapshot->entries.empty()) {
        SetLastError(ERROR_FILE_NOT_FOUND);
        return false;
    }
    std::sort(snapshot->entries.begin(), snapshot->entries.end(), ListedBefore);
    return true;
}

} // namespace

HANDLE FindFirstFileA(LPCSTR pattern, LPWIN32_FIND_DATAA data) {
    // Without an exception, a failed allocation becomes ERROR_NOT_ENOUGH_MEMORY.
    zrfindsnapshot *snapshot = new (std::nothrow) zrfindsnapshot();
    if (!snapshot) {
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        return INVALID_HANDLE_VALUE;
    }
    snapshot->next = 0;
    if (!Snapshot(pattern, snapshot)) {
        delete snapshot;
        return INVALID_HANDLE_VALUE;
    }
    // On success, Snapshot leaves at least one entry, either the single lookup or the checked
    // non-empty list, so entries[0] exists.
    Fill(snapshot->entries[0], data);
    snapshot->next = 1;
    // The handle carries the snapshot and no descriptor; FindClose deletes the snapshot.
    return PlatformHandleAdd(ZR_HANDLE_FIND, -1, snapshot);
}

BOOL FindNextFileA(HANDLE find, LPWIN32_FIND_DATAA data) {
    zrhandleentry entry;
    if (!PlatformHandleGet(find, ZR_HANDLE_FIND, &entry)) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    zrfindsnapshot *snapshot = static_cast<zrfindsnapshot *>(entry.object);
    // next stays at the end, so each further call fails the same way.
    if (snapshot->next >= snapshot->entries.size()) {
        SetLastError(ERROR_NO_MORE_FILES);
        return FALSE;
    }
    Fill(snapshot->entries[snapshot->next++], data);
    return TRUE;
}

BOOL FindClose(HANDLE find) {
    zrhandleentry entry;
    if (!PlatformHandleTake(find, ZR_HANDLE_FIND, &entry)) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    // The snapshot is freed here, and the handle must not be used afterwards.
    delete static_cast<zrfindsnapshot *>(entry.object);
    return TRUE;
}

namespace {

int64_t ToSeconds(const FILETIME &t) {
    uint64_t ticks = (static_cast<uint64_t>(t.dwHighDateTime) << 32) | t.dwLowDateTime;
    // Ticks since 1601 become seconds since 1970, with the fraction dropped: 116444736000000000
    // ticks gives 0.
    return static_cast<int64_t>(ticks / 10000000ull) - 11644473600ll;
}

void FillCrt(const WIN32_FIND_DATAA &found, _finddata_t *data) {
    data->attrib = found.dwFileAttributes;
    data->time_create = ToSeconds(found.ftCreationTime);
    data->time_access = ToSeconds(found.ftLastAccessTime);
    data->time_write = ToSeconds(found.ftLastWriteTime);
    data->size = (static_cast<uint64_t>(found.nFileSizeHigh) << 32) | found.nFileSizeLow;
    // Copies the whole name buffer, terminator included.
    memcpy(data->name, found.cFileName, sizeof data->name);
}

} // namespace

intptr_t _findfirst(const char *pattern, _finddata_t *data) {
    WIN32_FIND_DATAA found;
    HANDLE handle = FindFirstFileA(pattern, &found);
    if (handle == INVALID_HANDLE_VALUE) {
        // Every failure becomes ENOENT, whatever last error FindFirstFileA set.
        errno = ENOENT;
        return -1;
    }
    FillCrt(found, data);
    // The HANDLE value itself is the C-runtime handle; _findnext and _findclose cast it back.
    return reinterpret_cast<intptr_t>(handle);
}

int _findnext(intptr_t handle, _finddata_t *data) {
    WIN32_FIND_DATAA found;
    if (!FindNextFileA(reinterpret_cast<HANDLE>(handle), &found)) {
        errno = ENOENT;
        return -1;
    }
    FillCrt(found, data);
    return 0;
}

int _findclose(intptr_t handle) {
    if (!FindClose(reinterpret_cast<HANDLE>(handle))) {
        errno = ENOENT;
        return -1;
    }
    return 0;
}
