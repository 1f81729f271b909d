// Moves that never replace an existing entry, names found without regard
// to case.
#include <filesystem>
#include <string>
#include <vector>

#include "platform/win32.h"
#include "platform_fixture.h"

namespace {

class DeleteMoveTest : public PlatformFolderTest {
  protected:
    void SetUp() override {
        PlatformFolderTest::SetUp();
        bin_ = croot_ + "/B";
        MakeFolder(bin_);
    }
    std::string bin_;
};

TEST_F(DeleteMoveTest, MoveNeverReplacesAnExistingEntry) {
    if (ZR_TEST_REAL_DRIVES)
        GTEST_SKIP() << kNeedsScratchDrive;
    WriteHost(bin_ + "/temp.exe", "new");
    WriteHost(bin_ + "/ModZrPlay.exe", "old");
    SetLastError(0);
    EXPECT_FALSE(MoveFileA("c:\\B\\temp.exe", "c:\\B\\modzrplay.exe"));
    EXPECT_EQ(static_cast<DWORD>(ERROR_ALREADY_EXISTS), GetLastError());
    EXPECT_EQ("new", ReadHost(bin_ + "/temp.exe"));
    EXPECT_EQ("old", ReadHost(bin_ + "/ModZrPlay.exe"));

    // A folder in the way counts the same.
    MakeFolder(bin_ + "/Dest.exe");
    SetLastError(0);
    EXPECT_FALSE(MoveFileA("c:\\B\\temp.exe", "c:\\b\\dest.EXE"));
    EXPECT_EQ(static_cast<DWORD>(ERROR_ALREADY_EXISTS), GetLastError());

    ASSERT_TRUE(std::filesystem::remove(bin_ + "/ModZrPlay.exe"));
    EXPECT_TRUE(MoveFileA("C:\\b\\TEMP.EXE", "c:\\B\\modzrplay.exe"));
    EXPECT_EQ((std::vector<std::string>{"Dest.exe", "modzrplay.exe"}), HostNames(bin_));
    EXPECT_EQ("new", ReadHost(bin_ + "/modzrplay.exe"));
}

} // namespace
