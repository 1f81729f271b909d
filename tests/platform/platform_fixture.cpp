/*
 * Builds and removes the scratch tree of each test and gives host-side helpers for files and
 * folders. SetUp makes croot_ as base_/c and work_ as base_/c/w, saves the process's working
 * directory, then calls EnterWork; TearDown calls LeaveWork first, so the working directory leaves
 * the tree before RemoveTree deletes it. Work() names w's files in program form.
 */
#include "platform_fixture.h"

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "tests/support/scratch.h"

namespace fs = std::filesystem;

void PlatformFolderTest::SetUp() {
    base_ = FreshTestFolder(ZR_TEST_SCRATCH);
    // An empty base_ means no scratch folder was made; TearDown then skips removal.
    ASSERT_FALSE(base_.empty());
    croot_ = base_ + "/c";
    work_ = croot_ + "/w";
    MakeFolder(croot_);
    MakeFolder(work_);
    std::error_code ec;
    savedCwd_ = fs::current_path(ec).string();
    ASSERT_FALSE(ec) << ec.message();
    EnterWork();
}

void PlatformFolderTest::TearDown() {
    LeaveWork();
    if (!base_.empty())
        RemoveTree(base_);
}

void PlatformFolderTest::MakeZrsFolder() {
    for (const char *name : {"A.ZRS", "b.Zrs", "Data.BIN", "X.TXT", "x.txt", "\xC9.zrs"}) {
        if (ZR_TEST_REAL_DRIVES && strcmp(name, "x.txt") == 0)
            continue;
        WriteHost(work_ + "/" + name, name);
    }
    MakeFolder(work_ + "/Sub");
}

std::string PlatformFolderTest::Work(const std::string &name) const {
    std::string folder = ZR_TEST_REAL_DRIVES ? work_ : "C:\\w";
    std::replace(folder.begin(), folder.end(), '/', '\\');
    return folder + "\\" + name;
}

void PlatformFolderTest::WriteHost(const std::string &path, const std::string &content) {
    std::ofstream out(path, std::ios::binary);
    out << content;
    ASSERT_TRUE(out.good()) << path;
}

std::string PlatformFolderTest::ReadHost(const std::string &path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

void PlatformFolderTest::MakeFolder(const std::string &path) {
    std::error_code ec;
    // create_directory returns false for a folder that already exists, so each path passed here
    // must be new.
    ASSERT_TRUE(fs::create_directory(path, ec)) << path << ": " << ec.message();
}
