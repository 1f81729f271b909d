// Outputs through temporary files, the listing written so, and file
// identity and existence.
#include "compiler/output.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <vector>

#include "platform/crt.h"
#include "platform/win32.h"

// The temporary files made and not yet committed or removed.
static std::vector<std::string> s_OpenTemps;

static void Forget(const std::string &temp) {
    s_OpenTemps.erase(std::remove(s_OpenTemps.begin(), s_OpenTemps.end(), temp), s_OpenTemps.end());
}

static HANDLE OpenExisting(const char *path) {
    return CreateFileA(path, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                       nullptr, OPEN_EXISTING, 0, nullptr);
}

bool BeginOutput(const char *path, zroutfile *out) {
    out->path = path;
    out->temp.clear();
    out->inPlace = false;
    DWORD attributes = GetFileAttributesA(path);
    if (attributes != INVALID_FILE_ATTRIBUTES) {
        if (attributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_READONLY))
            return false;
        // Through a link to the file it names: the link stays a link.
        HANDLE file = OpenExisting(path);
        if (file == INVALID_HANDLE_VALUE)
            return false;
        BY_HANDLE_FILE_INFORMATION info;
        bool plain = GetFileType(file) == FILE_TYPE_DISK &&
                     GetFileInformationByHandle(file, &info) && info.nNumberOfLinks == 1;
        char final[4096];
        DWORD n = GetFinalPathNameByHandleA(file, final, sizeof final, 0);
        CloseHandle(file);
        if (!plain) {
            out->inPlace = true;
            return true;
        }
        if (n == 0 || n >= sizeof final)
            return false;
        out->path = strncmp(final, "\\\\?\\", 4) == 0 ? final + 4 : final;
    }
    std::string folder = out->path;
    size_t slash = folder.find_last_of("\\:");
    folder = slash == std::string::npos ? "." : folder.substr(0, slash + 1);
    char temp[MAX_PATH];
    if (GetTempFileNameA(folder.c_str(), "zrc", 0, temp) == 0)
        return false;
    out->temp = temp;
    s_OpenTemps.push_back(out->temp);
    return true;
}

bool CommitOutput(zroutfile *out) {
    if (out->inPlace)
        return true;
    if (MoveFileExA(out->temp.c_str(), out->path.c_str(), MOVEFILE_REPLACE_EXISTING)) {
        Forget(out->temp);
        out->temp.clear();
        return true;
    }
    AbandonOutput(out);
    return false;
}

void AbandonOutput(zroutfile *out) {
    if (out->temp.empty())
        return;
    DeleteFileA(out->temp.c_str());
    Forget(out->temp);
    out->temp.clear();
}

void AbandonOpenOutputs(void) {
    for (const std::string &temp : s_OpenTemps)
        DeleteFileA(temp.c_str());
    s_OpenTemps.clear();
}

// The volume and index of an existing file; false when it cannot be opened.
static bool Identity(const char *path, BY_HANDLE_FILE_INFORMATION *info) {
    HANDLE file = OpenExisting(path);
    if (file == INVALID_HANDLE_VALUE)
        return false;
    bool ok = GetFileInformationByHandle(file, info) != FALSE;
    CloseHandle(file);
    return ok;
}

bool SameFile(const char *a, const char *b) {
    BY_HANDLE_FILE_INFORMATION first, second;
    return Identity(a, &first) && Identity(b, &second) &&
           first.dwVolumeSerialNumber == second.dwVolumeSerialNumber &&
           first.nFileIndexHigh == second.nFileIndexHigh &&
           first.nFileIndexLow == second.nFileIndexLow;
}

bool FileExists(const char *path) {
    FILE *file = PlatformFopen(path, "rb");
    if (!file)
        return false;
    fclose(file);
    return true;
}

// Writes the listing text to the .log, through a temporary file that
// replaces it when complete; false (the old .log untouched) when it cannot
// be written.
bool WriteListing(const char *path, const char *listing) {
    zroutfile output;
    if (!BeginOutput(path, &output))
        return false;
    FILE *file = PlatformFopen(output.Target(), "wb");
    if (!file) {
        AbandonOutput(&output);
        return false;
    }
    size_t length = strlen(listing);
    bool ok = fwrite(listing, 1, length, file) == length;
    ok = fclose(file) == 0 && ok;
    if (!ok) {
        AbandonOutput(&output);
        return false;
    }
    return CommitOutput(&output);
}
