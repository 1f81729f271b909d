// Path translation between the program's Windows form and host paths, the
// drive map, case-insensitive lookup of existing names and the current
// directory.
#include <pthread.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>

#include "platform/crt.h"
#include "platform/internal.h"
#include "platform/testing.h"

namespace {

pthread_mutex_t g_driveLock = PTHREAD_MUTEX_INITIALIZER;
bool g_driveMapReady = false;
bool g_driveMapped[26];
std::string g_driveRoots[26];

// realpath when the folder exists (getcwd gives physical paths, so the roots
// must be physical too); otherwise the text without trailing slashes.
std::string CanonicalFolder(const char *folder) {
    char *real = realpath(folder, nullptr);
    std::string out = real ? real : folder;
    free(real);
    while (out.size() > 1 && out.back() == '/')
        out.pop_back();
    if (out.empty())
        out = "/";
    return out;
}

// Caller holds g_driveLock.
void ResetDriveMapLocked() {
    for (int i = 0; i < 26; ++i) {
        g_driveMapped[i] = false;
        g_driveRoots[i].clear();
    }
    g_driveMapped['C' - 'A'] = true;
    g_driveRoots['C' - 'A'] = CanonicalFolder(PlatformCRootSetting[0] ? PlatformCRootSetting : "/");
    g_driveMapped['Z' - 'A'] = true;
    g_driveRoots['Z' - 'A'] = "/";
    g_driveMapReady = true;
}

void EnsureDriveMapLocked() {
    if (!g_driveMapReady)
        ResetDriveMapLocked();
}

int DriveIndex(char letter) {
    if (letter >= 'a' && letter <= 'z')
        return letter - 'a';
    if (letter >= 'A' && letter <= 'Z')
        return letter - 'A';
    return -1;
}

bool IsSeparator(char c) {
    return c == '\\' || c == '/';
}

bool IsLetter(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

bool HasDrive(const char *path) {
    return IsLetter(path[0]) && path[1] == ':';
}

// A component is refused when it holds a byte Win32 does not allow in names.
bool ValidComponent(const std::string &part, bool allowWildcards) {
    for (unsigned char c : part) {
        if (c < 0x20)
            return false;
        switch (c) {
        case '<':
        case '>':
        case '|':
        case '"':
        case ':':
            return false;
        case '*':
        case '?':
            if (!allowWildcards)
                return false;
            break;
        default:
            break;
        }
    }
    return true;
}

// The current directory in program form, or empty with the last error set.
std::string CurrentProgramDirectory() {
    char *cwd = getcwd(nullptr, 0);
    if (!cwd) {
        SetLastError(PlatformErrorFromErrno(errno));
        return std::string();
    }
    std::string out;
    bool nameable = PlatformHostToProgramChecked(cwd, &out);
    free(cwd);
    return nameable ? out : std::string();
}

// True when host lies in folder root on a component boundary; *rest is what
// follows it without the leading slash.
bool UnderFolder(const std::string &host, const std::string &root, std::string *rest) {
    if (root == "/") {
        *rest = host.substr(1);
        return true;
    }
    if (host.compare(0, root.size(), root) != 0)
        return false;
    if (host.size() == root.size()) {
        rest->clear();
        return true;
    }
    if (host[root.size()] != '/')
        return false;
    *rest = host.substr(root.size() + 1);
    return true;
}

bool Exists(const std::string &host) {
    struct stat st;
    return lstat(host.c_str(), &st) == 0;
}

bool IsFolder(const std::string &host) {
    struct stat st;
    return stat(host.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

} // namespace

std::string PlatformJoinHost(const zrhostpath &path, size_t count) {
    std::string out = path.root;
    if (count > path.parts.size())
        count = path.parts.size();
    for (size_t i = 0; i < count; ++i) {
        if (out.empty() || out.back() != '/')
            out += '/';
        out += path.parts[i];
    }
    return out;
}

bool PlatformDriveRoot(char letter, std::string *root) {
    int index = DriveIndex(letter);
    if (index < 0)
        return false;
    pthread_mutex_lock(&g_driveLock);
    EnsureDriveMapLocked();
    bool mapped = g_driveMapped[index];
    if (mapped)
        *root = g_driveRoots[index];
    pthread_mutex_unlock(&g_driveLock);
    return mapped;
}

void PlatformSetDriveRoot(char letter, const char *hostFolder) {
    int index = DriveIndex(letter);
    if (index < 0)
        return;
    std::string root = hostFolder ? CanonicalFolder(hostFolder) : std::string();
    pthread_mutex_lock(&g_driveLock);
    EnsureDriveMapLocked();
    g_driveMapped[index] = hostFolder != nullptr;
    g_driveRoots[index] = root;
    pthread_mutex_unlock(&g_driveLock);
}

void PlatformResetDriveMap(void) {
    pthread_mutex_lock(&g_driveLock);
    ResetDriveMapLocked();
    pthread_mutex_unlock(&g_driveLock);
}

bool PlatformProgramHostPath(std::string *path) {
    char exe[4096];
    ssize_t n = readlink("/proc/self/exe", exe, sizeof exe - 1);
    if (n <= 0)
        return false;
    path->assign(exe, size_t(n));
    return true;
}

// The program form of a host path; false when a name of the part that is
// converted holds a backslash, which would read as a separator.
static bool HostToProgram(const std::string &host, std::string *out) {
    std::string drive, rest;
    if (!host.empty() && host[0] == '/') {
        std::string cRoot;
        if (PlatformDriveRoot('C', &cRoot) && UnderFolder(host, cRoot, &rest)) {
            drive = "C:\\";
        } else {
            drive = "Z:\\";
            rest = host.substr(1);
        }
    } else {
        rest = host;
    }
    bool nameable = rest.find('\\') == std::string::npos;
    for (char &c : rest)
        if (c == '/')
            c = '\\';
    *out = drive + rest;
    return nameable;
}

std::string PlatformHostToProgram(const std::string &host) {
    std::string out;
    HostToProgram(host, &out);
    return out;
}

bool PlatformHostToProgramChecked(const std::string &host, std::string *program) {
    if (HostToProgram(host, program))
        return true;
    SetLastError(ERROR_INVALID_NAME);
    return false;
}

void PlatformTrimName(std::string *name) {
    // A name of dots and blanks alone ("." and ".." above all) is kept.
    size_t kept = name->find_last_not_of(". ");
    if (kept != std::string::npos)
        name->resize(kept + 1);
}

bool PlatformToHost(const char *path, zrhostpath *out, bool allowWildcardsInLast) {
    if (!path || !path[0]) {
        SetLastError(ERROR_PATH_NOT_FOUND);
        return false;
    }
    // The long form "\\?\X:\..." names what "X:\..." names.
    if (strncmp(path, "\\\\?\\", 4) == 0 && HasDrive(path + 4) && IsSeparator(path[6]))
        path += 4;
    if (IsSeparator(path[0]) && IsSeparator(path[1])) {
        SetLastError(ERROR_BAD_NETPATH);
        return false;
    }

    // Make the path full: drive letter, then the text below the drive's root.
    char drive;
    std::string below;
    if (HasDrive(path) && IsSeparator(path[2])) {
        drive = path[0];
        below = path + 2;
    } else {
        std::string cwd = CurrentProgramDirectory();
        if (cwd.empty())
            return false;
        char cwdDrive = cwd[0];
        if (HasDrive(path)) {
            drive = path[0];
            if (DriveIndex(drive) == DriveIndex(cwdDrive))
                below = cwd.substr(2) + "\\" + (path + 2);
            else
                below = std::string("\\") + (path + 2);
        } else if (IsSeparator(path[0])) {
            drive = cwdDrive;
            below = path;
        } else {
            drive = cwdDrive;
            below = cwd.substr(2) + "\\" + path;
        }
    }

    // Split and fold lexically; ".." stops at the drive's root.
    std::vector<std::string> raw;
    size_t start = 0;
    for (size_t i = 0; i <= below.size(); ++i) {
        if (i == below.size() || IsSeparator(below[i])) {
            if (i > start)
                raw.push_back(below.substr(start, i - start));
            start = i + 1;
        }
    }
    out->parts.clear();
    out->folderOnly = !below.empty() && IsSeparator(below.back());
    // The last name loses its trailing dots and blanks; any other name, and
    // the last before a closing separator, one trailing dot ("sub.\b" names
    // "sub\b"; a run of dots stays, as "." and ".." do).
    for (size_t i = 0; i < raw.size(); ++i) {
        std::string &part = raw[i];
        if (i + 1 == raw.size() && !out->folderOnly)
            PlatformTrimName(&part);
        else if (part.size() >= 2 && part.back() == '.' && part[part.size() - 2] != '.')
            part.pop_back();
    }
    for (size_t i = 0; i < raw.size(); ++i) {
        if (!ValidComponent(raw[i], allowWildcardsInLast && i + 1 == raw.size())) {
            SetLastError(ERROR_INVALID_NAME);
            return false;
        }
        if (raw[i] == ".")
            continue;
        if (raw[i] == "..") {
            if (!out->parts.empty())
                out->parts.pop_back();
            continue;
        }
        out->parts.push_back(raw[i]);
    }

    if (!PlatformDriveRoot(drive, &out->root)) {
        SetLastError(ERROR_PATH_NOT_FOUND);
        return false;
    }
    // The host takes no longer path: refused as Windows refuses a name past
    // its limit, not as a name that is not there.
    if (PlatformJoinHost(*out).size() >= PATH_MAX) {
        SetLastError(ERROR_FILENAME_EXCED_RANGE);
        return false;
    }
    return true;
}

void PlatformResolve(const zrhostpath &path, std::string *host, size_t *missing) {
    *missing = SIZE_MAX;
    std::string exact = PlatformJoinHost(path);
    if (Exists(exact)) {
        *host = exact;
        return;
    }
    std::string current = path.root;
    size_t i = 0;
    for (; i < path.parts.size(); ++i) {
        std::string next = current;
        if (next.back() != '/')
            next += '/';
        std::string candidate = next + path.parts[i];
        if (Exists(candidate)) {
            current = candidate;
            continue;
        }
        std::string best;
        if (!PlatformFolderFind(current, PlatformFoldLower(path.parts[i]), &best))
            break;
        current = next + best;
    }
    if (i < path.parts.size()) {
        *missing = i;
        for (; i < path.parts.size(); ++i) {
            if (current.back() != '/')
                current += '/';
            current += path.parts[i];
        }
    }
    *host = current;
}

bool PlatformResolveExisting(const zrhostpath &path, std::string *host) {
    size_t missing;
    PlatformResolve(path, host, &missing);
    if (missing == SIZE_MAX) {
        // "name\" is a folder's name only: a file there is not found.
        if (path.folderOnly && !path.parts.empty() && !IsFolder(*host)) {
            SetLastError(ERROR_PATH_NOT_FOUND);
            return false;
        }
        return true;
    }
    // The drive's folder itself counts as a missing parent.
    if (path.parts.empty() || missing + 1 < path.parts.size())
        SetLastError(ERROR_PATH_NOT_FOUND);
    else {
        // The parent exists by name; it must also be a folder.
        std::string parent = host->substr(0, host->rfind('/'));
        if (parent.empty())
            parent = "/";
        struct stat st;
        bool parentIsFolder = stat(parent.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
        SetLastError(parentIsFolder ? ERROR_FILE_NOT_FOUND : ERROR_PATH_NOT_FOUND);
    }
    return false;
}

DWORD GetCurrentDirectoryA(DWORD n, LPSTR buffer) {
    char *cwd = getcwd(nullptr, 0);
    if (!cwd) {
        SetLastError(PlatformErrorFromErrno(errno));
        return 0;
    }
    std::string program;
    bool nameable = PlatformHostToProgramChecked(cwd, &program);
    free(cwd);
    if (!nameable)
        return 0;
    if (program.size() + 1 > n)
        return static_cast<DWORD>(program.size() + 1);
    memcpy(buffer, program.c_str(), program.size() + 1);
    return static_cast<DWORD>(program.size());
}
