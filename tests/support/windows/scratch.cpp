// Per-test scratch folders on Windows.
#include "tests/support/scratch.h"

#include <windows.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>

namespace fs = std::filesystem;

void RemoveTree(const std::string &path) {
    std::error_code ec;
    // The error_code overloads keep filesystem failures from throwing; a missing folder leaves
    // nothing to remove.
    if (!fs::exists(path, ec))
        return;
    // Read-only entries must not stop the removal.
    for (auto &entry : fs::recursive_directory_iterator(path, ec))
        MakeHostWritable(entry.path().string());
    // Errors land in ec and are dropped; a leftover folder then makes create_directory in
    // FreshTestFolder fail.
    fs::remove_all(path, ec);
}

std::string FreshTestFolder(const char *root) {
    const ::testing::TestInfo *info = ::testing::UnitTest::GetInstance()->current_test_info();
    std::string name = std::string(info->test_suite_name()) + "." + info->name();
    std::replace(name.begin(), name.end(), '/', '_');
    std::error_code ec;
    fs::create_directories(root, ec);
    std::string raw = std::string(root) + "\\" + name;
    RemoveTree(raw);
    // create_directory returns false when the folder already exists, so a tree that could not be
    // removed yields "".
    if (!fs::create_directory(raw, ec))
        return "";
    // canonical gives an absolute path with links resolved, as realpath does on POSIX.
    fs::path real = fs::canonical(raw, ec);
    return ec ? "" : real.string();
}

bool MakeHostReadOnly(const std::string &path) {
    DWORD attributes = GetFileAttributesA(path.c_str());
    return attributes != INVALID_FILE_ATTRIBUTES &&
           SetFileAttributesA(path.c_str(), attributes | FILE_ATTRIBUTE_READONLY);
}

bool MakeHostWritable(const std::string &path) {
    DWORD attributes = GetFileAttributesA(path.c_str());
    return attributes != INVALID_FILE_ATTRIBUTES &&
           SetFileAttributesA(path.c_str(), attributes & ~DWORD(FILE_ATTRIBUTE_READONLY));
}

void MapTestDriveC(const std::string &root) {
    // ADD_FAILURE records a non-fatal failure and the test goes on.
    ADD_FAILURE() << "no drive map over the real drives: C: stays the machine's, not " << root;
}

void UnmapTestDriveC() {}
