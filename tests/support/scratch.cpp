/*
 * Makes and clears per-test folders on a POSIX host. FreshTestFolder names a folder after the
 * running gtest test, removes whatever an earlier run left there, recreates it and returns its
 * resolved path. RemoveTree walks the tree depth-first, so each entry goes before its folder.
 */
#include "tests/support/scratch.h"

#include <ftw.h>
#include <sys/stat.h>

#include <gtest/gtest.h>

#include "platform/testing.h"

#include <algorithm>
#include <cstdlib>
#include <filesystem>

namespace {

int RemoveEntry(const char *path, const struct stat *, int, struct FTW *) {
    // The owner gets every right back first, so that a read-only entry does not stop the removal.
    chmod(path, 0700);
    return remove(path);
}

} // namespace

void RemoveTree(const std::string &path) {
    // FTW_PHYS removes a symbolic link itself instead of following it; 16 caps the descriptors
    // nftw keeps open.
    nftw(path.c_str(), RemoveEntry, 16, FTW_DEPTH | FTW_PHYS);
}

std::string FreshTestFolder(const char *root) {
    const ::testing::TestInfo *info = ::testing::UnitTest::GetInstance()->current_test_info();
    std::string name = std::string(info->test_suite_name()) + "." + info->name();
    // Parameterized test names hold '/', which would otherwise add a level of folders.
    std::replace(name.begin(), name.end(), '/', '_');
    mkdir(root, 0777);
    std::string raw = std::string(root) + "/" + name;
    RemoveTree(raw);
    if (mkdir(raw.c_str(), 0777) != 0)
        return "";
    // realpath resolves links and relative parts, so callers compare against the same path the
    // programs report.
    char *real = realpath(raw.c_str(), nullptr);
    if (!real)
        return "";
    std::string folder = real;
    free(real);
    return folder;
}

bool MakeHostReadOnly(const std::string &path) {
    return chmod(path.c_str(), 0444) == 0;
}

bool MakeHostWritable(const std::string &path) {
    std::error_code ec;
    std::filesystem::permissions(path, std::filesystem::perms::owner_all,
                                 std::filesystem::perm_options::add, ec);
    return !ec;
}

void MapTestDriveC(const std::string &root) {
    PlatformSetDriveRoot('C', root.c_str());
}

void UnmapTestDriveC() {
    PlatformResetDriveMap();
}
