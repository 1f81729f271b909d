#include "platform_fixture.h"

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>

#include "platform/testing.h"
#include "tests/support/scratch.h"

void PlatformFolderTest::SetUp() {
    base_ = FreshTestFolder(ZR_TEST_SCRATCH);
    ASSERT_FALSE(base_.empty());
    croot_ = base_ + "/c";
    work_ = croot_ + "/w";
    MakeFolder(croot_);
    MakeFolder(work_);
    char *cwd = getcwd(nullptr, 0);
    ASSERT_NE(nullptr, cwd);
    savedCwd_ = cwd;
    free(cwd);
    PlatformSetDriveRoot('C', croot_.c_str());
    ASSERT_EQ(0, chdir(work_.c_str()));
}

void PlatformFolderTest::TearDown() {
    if (!savedCwd_.empty()) {
        EXPECT_EQ(0, chdir(savedCwd_.c_str()));
    }
    PlatformResetDriveMap();
    if (!base_.empty())
        RemoveTree(base_);
}

void PlatformFolderTest::MakeZrsFolder() {
    for (const char *name : {"A.ZRS", "b.Zrs", "Data.BIN", "X.TXT", "x.txt", "\xC9.zrs"})
        WriteHost(work_ + "/" + name, name);
    MakeFolder(work_ + "/Sub");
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
    ASSERT_EQ(0, mkdir(path.c_str(), 0777)) << path;
}

std::vector<std::string> PlatformFolderTest::HostNames(const std::string &folder) {
    std::vector<std::string> names;
    DIR *dir = opendir(folder.c_str());
    if (!dir)
        return names;
    while (struct dirent *e = readdir(dir)) {
        if (strcmp(e->d_name, ".") != 0 && strcmp(e->d_name, "..") != 0)
            names.push_back(e->d_name);
    }
    closedir(dir);
    std::sort(names.begin(), names.end());
    return names;
}
