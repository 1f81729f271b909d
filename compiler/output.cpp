// Outputs through temporary files, the listing written so, and file
// identity and existence.
#include "compiler/output.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "platform/crt.h"
#include "platform/win32.h"

// The temporary files made and not yet committed or removed.
static std::vector<std::string> s_OpenTemps;
static bool s_CleanupRegistered;

static void Forget(const std::string &temp) {
    s_OpenTemps.erase(std::remove(s_OpenTemps.begin(), s_OpenTemps.end(), temp), s_OpenTemps.end());
}

static HANDLE OpenExisting(const char *path) {
    return CreateFileA(path, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                       nullptr, OPEN_EXISTING, 0, nullptr);
}

// What the output at a path is now: none, one that is refused, one written
// in place (no plain file of one name), one replaced where its final path
// names it, or one that changed while it was looked at.
enum zroutputkind { kOutputNew, kOutputRefused, kOutputInPlace, kOutputReplaced, kOutputChanged };

static zroutputkind ExamineOutput(const char *path, std::string *finalPath) {
    DWORD attributes = GetFileAttributesA(path);
    if (attributes == INVALID_FILE_ATTRIBUTES)
        return kOutputNew;
    if (attributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_READONLY))
        return kOutputRefused;
    // Through a link to the file it names: the link stays a link.
    HANDLE file = OpenExisting(path);
    if (file == INVALID_HANDLE_VALUE)
        return GetLastError() == ERROR_FILE_NOT_FOUND ? kOutputChanged : kOutputRefused;
    BY_HANDLE_FILE_INFORMATION info;
    bool plain = GetFileType(file) == FILE_TYPE_DISK && GetFileInformationByHandle(file, &info) &&
                 info.nNumberOfLinks == 1;
    // The long form, so that a temporary name beside the output reaches as
    // far as the output's own.
    // The size asked for is taken with room for one more byte, and asked
    // again when the path needs more: Wine answers the size without the
    // terminating zero.
    DWORD size = plain ? GetFinalPathNameByHandleA(file, nullptr, 0, 0) : 0;
    std::string final;
    DWORD n = 0;
    for (int tries = 0; size && tries < 3; tries++) {
        final.assign(size + 1, '\0');
        n = GetFinalPathNameByHandleA(file, &final[0], size + 1, 0);
        if (n <= size)
            break;
        size = n;
    }
    DWORD error = GetLastError();
    CloseHandle(file);
    if (!plain)
        return kOutputInPlace;
    if (n == 0 || n > size)
        // A file replaced by another run since it was opened has no path.
        return n == 0 && error == ERROR_FILE_NOT_FOUND ? kOutputChanged : kOutputRefused;
    final.resize(n);
    *finalPath = final;
    return kOutputReplaced;
}

// Creates a new empty file "zrc<hex>.TMP" in folder (a path ending in its
// separator, or empty for the current folder); false with the last error of
// the first refusal that is not a name already taken.
static bool MakeTemporaryFile(const std::string &folder, std::string *temp) {
    LARGE_INTEGER now;
    QueryPerformanceCounter(&now);
    uint64_t ticks = uint64_t(now.QuadPart);
    uint32_t first = uint32_t(ticks ^ (ticks >> 16) ^ (ticks >> 32));
    for (uint32_t step = 0; step < 0x10000u; step++) {
        uint32_t number = (first + step) & 0xFFFFu;
        if (number == 0)
            continue;
        char name[16];
        snprintf(name, sizeof name, "zrc%X.TMP", (unsigned)number);
        *temp = folder + name;
        HANDLE file = CreateFileA(temp->c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                                  FILE_ATTRIBUTE_NORMAL, nullptr);
        if (file != INVALID_HANDLE_VALUE) {
            CloseHandle(file);
            return true;
        }
        DWORD error = GetLastError();
        if (error != ERROR_FILE_EXISTS && error != ERROR_ALREADY_EXISTS)
            return false;
    }
    SetLastError(ERROR_FILE_EXISTS);
    return false;
}

bool BeginOutput(const char *path, zroutfile *out) {
    out->path = path;
    out->temp.clear();
    out->inPlace = false;
    out->replaces = false;
    // Another run may replace the output while it is looked at: look again.
    zroutputkind kind = kOutputChanged;
    std::string finalPath;
    for (int look = 0; look < 100 && kind == kOutputChanged; look++)
        kind = ExamineOutput(path, &finalPath);
    if (kind == kOutputRefused || kind == kOutputChanged)
        return false;
    if (kind == kOutputInPlace) {
        out->inPlace = true;
        return true;
    }
    if (kind == kOutputReplaced) {
        out->path = finalPath;
        out->replaces = true;
    }
    size_t slash = out->path.find_last_of("\\:");
    std::string folder = slash == std::string::npos ? "" : out->path.substr(0, slash + 1);
    std::string temp;
    if (!MakeTemporaryFile(folder, &temp)) {
        // A file that may be written in a folder that may not: written in
        // place, as the only way left.
        if (kind == kOutputReplaced && GetLastError() == ERROR_ACCESS_DENIED) {
            out->path = path;
            out->replaces = false;
            out->inPlace = true;
            return true;
        }
        return false;
    }
    // Removed on every way out of the process, exit(3) deep in the runtime
    // too.
    if (!s_CleanupRegistered)
        s_CleanupRegistered = atexit(AbandonOpenOutputs) == 0;
    out->temp = temp;
    s_OpenTemps.push_back(out->temp);
    return true;
}

bool CommitOutput(zroutfile *out) {
    if (out->inPlace)
        return true;
    // The old file lends the new one its mode and owner. One that went away
    // meanwhile, or that the host's replace call will not take (Wine's
    // refuses some names Windows takes), is replaced by a plain move: the
    // output is written either way.
    bool moved = out->replaces &&
                 ReplaceFileA(out->path.c_str(), out->temp.c_str(), nullptr, 0, nullptr, nullptr);
    if (!moved)
        moved = MoveFileExA(out->temp.c_str(), out->path.c_str(), MOVEFILE_REPLACE_EXISTING);
    if (moved) {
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

bool FileIdentity(const char *path, zrfileidentity *out) {
    BY_HANDLE_FILE_INFORMATION info;
    if (!Identity(path, &info))
        return false;
    out->volume = info.dwVolumeSerialNumber;
    out->index = uint64_t(info.nFileIndexHigh) << 32 | info.nFileIndexLow;
    return true;
}

bool StillOneFile(const char *a, const zrfileidentity &aId, const zrfileidentity &bId) {
    zrfileidentity again;
    return aId == bId && FileIdentity(a, &again) && again == aId;
}

bool SameFile(const char *a, const char *b) {
    zrfileidentity first, second;
    return FileIdentity(a, &first) && FileIdentity(b, &second) && StillOneFile(a, first, second);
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

zrlistingstream::~zrlistingstream() {
    // Left unfinished (an error on the way): the old .log stays.
    if (file) {
        fclose(file);
        AbandonOutput(&output);
    }
}

bool ListingStreamWrite(zrlistingstream *stream, const char *path, const char *text,
                        size_t length) {
    if (stream->failed)
        return true;
    if (stream->refused)
        return false;
    if (!stream->file) {
        zroutfile output;
        if (!BeginOutput(path, &output) || output.inPlace) {
            stream->refused = true;
            return false;
        }
        stream->file = PlatformFopen(output.Target(), "wb");
        if (!stream->file) {
            AbandonOutput(&output);
            stream->refused = true;
            return false;
        }
        stream->output = output;
    }
    if (fwrite(text, 1, length, stream->file) != length) {
        fclose(stream->file);
        stream->file = nullptr;
        AbandonOutput(&stream->output);
        stream->failed = true;
    }
    return true;
}

bool ListingStreamFinish(zrlistingstream *stream, const char *path, const char *rest) {
    if (stream->failed)
        return false;
    if (!stream->file)
        return WriteListing(path, rest);
    size_t length = strlen(rest);
    bool ok = fwrite(rest, 1, length, stream->file) == length;
    ok = fclose(stream->file) == 0 && ok;
    stream->file = nullptr;
    if (!ok) {
        AbandonOutput(&stream->output);
        stream->failed = true;
        return false;
    }
    stream->failed = !CommitOutput(&stream->output);
    return !stream->failed;
}
