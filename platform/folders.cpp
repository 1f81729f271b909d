// Folder listings for the case-blind lookup and FindFirstFileA. A program
// that asks for it (PlatformKeepFolderListings) has each folder listed once
// and the listing reused: a run over a folder of many files would otherwise
// read the whole folder for every new name it looks up. A kept listing
// holds while the folder's stamp (identity, size, times) is the one it was
// read under; the layer's own changes to a folder are written into its
// listing along with the new stamp, so that the files a run makes do not
// make it read the folder again.
#include <dirent.h>
#include <pthread.h>
#include <sys/stat.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstring>
#include <map>
#include <unordered_map>
#include <utility>

#include "platform/internal.h"

namespace {

struct zrfolderstamp {
    dev_t device;
    ino_t inode;
    off_t size;
    struct timespec modified;
    struct timespec changed;
};

bool SameTime(const struct timespec &a, const struct timespec &b) {
    return a.tv_sec == b.tv_sec && a.tv_nsec == b.tv_nsec;
}

bool SameStamp(const zrfolderstamp &a, const zrfolderstamp &b) {
    return a.device == b.device && a.inode == b.inode && a.size == b.size &&
           SameTime(a.modified, b.modified) && SameTime(a.changed, b.changed);
}

// False with errno set when host is no folder that can be looked at.
bool StampOf(const std::string &host, zrfolderstamp *stamp) {
    struct stat st;
    if (stat(host.c_str(), &st) != 0)
        return false;
    if (!S_ISDIR(st.st_mode)) {
        errno = ENOTDIR;
        return false;
    }
    *stamp = {st.st_dev, st.st_ino, st.st_size, st.st_mtim, st.st_ctim};
    return true;
}

typedef std::pair<dev_t, ino_t> zrfolderkey;

// A folder's names by their fold, so that the case-blind lookup is one
// find, not a pass over the folder.
struct zrkeptfolder {
    zrfolderstamp stamp;
    size_t count;
    std::unordered_map<std::string, std::vector<std::string>> byFold;
};

// What all kept listings may hold together; past it they are dropped and
// the folders read again as needed.
const size_t kMaxKeptNames = size_t(1) << 22;

pthread_mutex_t g_folderLock = PTHREAD_MUTEX_INITIALIZER;
std::atomic<bool> g_keep{false};
std::map<zrfolderkey, zrkeptfolder> g_kept;
size_t g_keptNames = 0;
std::atomic<unsigned long> g_folderReads{0};

bool ReadNames(const std::string &folder, const std::function<void(const std::string &)> &visit) {
    g_folderReads++;
    DIR *dir = opendir(folder.c_str());
    if (!dir)
        return false;
    while (struct dirent *e = readdir(dir)) {
        if (strcmp(e->d_name, ".") == 0 || strcmp(e->d_name, "..") == 0)
            continue;
        visit(e->d_name);
    }
    closedir(dir);
    return true;
}

void AddName(zrkeptfolder *kept, const std::string &name) {
    std::vector<std::string> &names = kept->byFold[PlatformFoldLower(name)];
    if (std::find(names.begin(), names.end(), name) == names.end()) {
        names.push_back(name);
        kept->count++;
        g_keptNames++;
    }
}

void RemoveName(zrkeptfolder *kept, const std::string &name) {
    auto found = kept->byFold.find(PlatformFoldLower(name));
    if (found == kept->byFold.end())
        return;
    std::vector<std::string> &names = found->second;
    auto at = std::find(names.begin(), names.end(), name);
    if (at == names.end())
        return;
    names.erase(at);
    if (names.empty())
        kept->byFold.erase(found);
    kept->count--;
    g_keptNames--;
}

void DropLocked(std::map<zrfolderkey, zrkeptfolder>::iterator at) {
    g_keptNames -= at->second.count;
    g_kept.erase(at);
}

// The folder's listing, read again unless the kept one still holds; null
// with errno set when the folder cannot be read. Caller holds g_folderLock.
zrkeptfolder *KeptLocked(const std::string &folder) {
    // The stamp is taken before the names: a change while they are read
    // leaves a stamp that no longer holds, so the next use reads again.
    zrfolderstamp stamp;
    if (!StampOf(folder, &stamp))
        return nullptr;
    zrfolderkey key(stamp.device, stamp.inode);
    auto known = g_kept.find(key);
    if (known != g_kept.end()) {
        if (SameStamp(known->second.stamp, stamp))
            return &known->second;
        DropLocked(known);
    }
    zrkeptfolder fresh;
    fresh.stamp = stamp;
    fresh.count = 0;
    if (!ReadNames(folder, [&](const std::string &name) {
            fresh.byFold[PlatformFoldLower(name)].push_back(name);
            fresh.count++;
        }))
        return nullptr;
    if (g_keptNames + fresh.count > kMaxKeptNames) {
        g_kept.clear();
        g_keptNames = 0;
    }
    g_keptNames += fresh.count;
    return &(g_kept[key] = std::move(fresh));
}

const std::string *FirstOf(const std::vector<std::string> &names) {
    const std::string *best = nullptr;
    for (const std::string &name : names)
        if (!best || name < *best)
            best = &name;
    return best;
}

std::string ParentOf(const std::string &path) {
    size_t slash = path.rfind('/');
    return slash == 0 || slash == std::string::npos ? "/" : path.substr(0, slash);
}

} // namespace

unsigned long PlatformFolderReads(void) {
    return g_folderReads;
}

void PlatformKeepFolderListings(bool keep) {
    pthread_mutex_lock(&g_folderLock);
    g_keep = keep;
    g_kept.clear();
    g_keptNames = 0;
    pthread_mutex_unlock(&g_folderLock);
}

bool PlatformFolderNames(const std::string &folder,
                         const std::function<void(const std::string &)> &visit) {
    if (!g_keep)
        return ReadNames(folder, visit);
    pthread_mutex_lock(&g_folderLock);
    zrkeptfolder *kept = KeptLocked(folder);
    int error = errno;
    if (kept) {
        for (const auto &fold : kept->byFold)
            for (const std::string &name : fold.second)
                visit(name);
    }
    pthread_mutex_unlock(&g_folderLock);
    errno = error;
    return kept != nullptr;
}

bool PlatformFolderFind(const std::string &folder, const std::string &folded, std::string *name) {
    if (!g_keep) {
        std::vector<std::string> names;
        if (!ReadNames(folder, [&](const std::string &n) {
                if (PlatformFoldLower(n) == folded)
                    names.push_back(n);
            }))
            return false;
        const std::string *best = FirstOf(names);
        if (best)
            *name = *best;
        return best != nullptr;
    }
    bool found = false;
    pthread_mutex_lock(&g_folderLock);
    // A name kept but gone meanwhile sends the folder to be read again.
    for (int pass = 0; pass < 2 && !found; ++pass) {
        zrkeptfolder *kept = KeptLocked(folder);
        if (!kept)
            break;
        auto names = kept->byFold.find(folded);
        if (names == kept->byFold.end())
            break;
        *name = *FirstOf(names->second);
        struct stat st;
        std::string path = folder.back() == '/' ? folder + *name : folder + "/" + *name;
        found = lstat(path.c_str(), &st) == 0;
        if (!found)
            DropLocked(g_kept.find(zrfolderkey(kept->stamp.device, kept->stamp.inode)));
    }
    pthread_mutex_unlock(&g_folderLock);
    return found;
}

bool PlatformFolderChange(std::initializer_list<zrfolderedit> edits,
                          const std::function<bool()> &change) {
    if (!g_keep)
        return change();
    pthread_mutex_lock(&g_folderLock);
    // Each edit's folder whose kept listing holds before the change (by
    // key: two spellings of one folder are one listing), and kept folders
    // the change removes or moves.
    std::vector<std::pair<zrfolderkey, std::string>> held; // key, host path
    std::vector<std::pair<zrfolderkey, const zrfolderedit *>> applied;
    std::vector<zrfolderkey> gone;
    for (const zrfolderedit &edit : edits) {
        std::string folder = ParentOf(edit.path);
        zrfolderstamp stamp;
        if (!StampOf(folder, &stamp))
            continue;
        zrfolderkey key(stamp.device, stamp.inode);
        auto known = g_kept.find(key);
        if (known == g_kept.end())
            continue;
        if (!SameStamp(known->second.stamp, stamp)) {
            DropLocked(known);
            continue;
        }
        if (std::find_if(held.begin(), held.end(), [&](const auto &h) { return h.first == key; }) ==
            held.end())
            held.emplace_back(key, folder);
        applied.emplace_back(key, &edit);
        struct stat st;
        if (!edit.added && stat(edit.path.c_str(), &st) == 0 && S_ISDIR(st.st_mode))
            gone.emplace_back(st.st_dev, st.st_ino);
    }
    bool done = change();
    int error = errno;
    for (const auto &h : held) {
        auto known = g_kept.find(h.first);
        if (known == g_kept.end())
            continue;
        zrkeptfolder *kept = &known->second;
        if (done) {
            // Removals first: a rename that changes only the case of a name
            // removes the old name and adds the new one.
            for (bool added : {false, true})
                for (const auto &a : applied)
                    if (a.first == h.first && a.second->added == added) {
                        const std::string &path = a.second->path;
                        std::string name = path.substr(path.rfind('/') + 1);
                        if (added)
                            AddName(kept, name);
                        else
                            RemoveName(kept, name);
                    }
        }
        // A failed change may still have changed the folder; a stamp that
        // moved then tells, and the folder is read again.
        zrfolderstamp after;
        if (StampOf(h.second, &after) && zrfolderkey(after.device, after.inode) == h.first &&
            (done || SameStamp(after, kept->stamp)))
            kept->stamp = after;
        else
            DropLocked(known);
    }
    if (done) {
        for (const zrfolderkey &key : gone) {
            auto known = g_kept.find(key);
            if (known != g_kept.end())
                DropLocked(known);
        }
    }
    pthread_mutex_unlock(&g_folderLock);
    errno = error;
    return done;
}
