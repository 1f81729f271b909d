// Temporary files.
#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "platform/win32.h"
#include "platform_fixture.h"

namespace {

class FileInfoTest : public PlatformFolderTest {};

// Each call makes a new empty file of a name not taken.
TEST_F(FileInfoTest, TempFileNames) {
    if (ZR_TEST_REAL_DRIVES)
        GTEST_SKIP() << "Wine names the file in lower case (zrcd93f.tmp) and answers 267, not 3, "
                        "for a missing folder";
    // The folder is passed without the separator that Work("") ends with. Skipping folder.size() +
    // 1 characters later leaves the bare file name.
    std::string folder = Work("");
    folder.pop_back();
    std::vector<std::string> names;
    for (int i = 0; i < 3; i++) {
        char name[MAX_PATH];
        // A unique number of 0 lets the layer choose the number. The name is the first three
        // prefix letters and the number in hex, so 0x1A would give zrc1A.TMP.
        UINT number = GetTempFileNameA(folder.c_str(), "zrcomp", 0, name);
        ASSERT_NE(number, 0u);
        char expected[32];
        snprintf(expected, sizeof expected, "zrc%X.TMP", number);
        EXPECT_EQ(std::string(name), Work(expected));
        names.push_back(std::string(name).substr(folder.size() + 1));
    }
    std::sort(names.begin(), names.end());
    // After sorting, the three names are all the folder holds, so each call made a file of its
    // own.
    EXPECT_EQ(names, HostNames(work_));
    for (const std::string &name : names)
        EXPECT_EQ(ReadHost(work_ + "/" + name), "");
    char name[MAX_PATH];
    // A missing folder makes no file: the call returns 0 with ERROR_PATH_NOT_FOUND.
    EXPECT_EQ(GetTempFileNameA(Work("nofolder").c_str(), "zrc", 0, name), 0u);
    EXPECT_EQ(GetLastError(), (DWORD)ERROR_PATH_NOT_FOUND);
}

} // namespace
