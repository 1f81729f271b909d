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
        GTEST_SKIP() << kNeedsScratchDrive;
    std::vector<std::string> names;
    for (int i = 0; i < 3; i++) {
        char name[MAX_PATH];
        UINT number = GetTempFileNameA("C:\\w", "zrcomp", 0, name);
        ASSERT_NE(number, 0u);
        char expected[32];
        snprintf(expected, sizeof expected, "C:\\w\\zrc%X.TMP", number);
        EXPECT_EQ(std::string(name), expected);
        names.push_back(std::string(name).substr(5));
    }
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, HostNames(work_));
    for (const std::string &name : names)
        EXPECT_EQ(ReadHost(work_ + "/" + name), "");
    char name[MAX_PATH];
    EXPECT_EQ(GetTempFileNameA("C:\\nofolder", "zrc", 0, name), 0u);
    EXPECT_EQ(GetLastError(), (DWORD)ERROR_PATH_NOT_FOUND);
}

} // namespace
