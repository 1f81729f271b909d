// Moves that never replace an existing entry, names found without regard
// to case.
#include <cctype>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/win32.h"
#include "platform_fixture.h"

namespace {

// The name with its drive letter in lower case.
std::string Lower(std::string name) {
    name[0] = char(tolower(static_cast<unsigned char>(name[0])));
    return name;
}

class DeleteMoveTest : public PlatformFolderTest {
  protected:
    void SetUp() override {
        PlatformFolderTest::SetUp();
        bin_ = work_ + "/B";
        MakeFolder(bin_);
    }
    std::string bin_;
};

TEST_F(DeleteMoveTest, MoveNeverReplacesAnExistingEntry) {
    WriteHost(bin_ + "/temp.exe", "new");
    WriteHost(bin_ + "/ModZrPlay.exe", "old");
    SetLastError(0);
    EXPECT_FALSE(
        MoveFileA(Lower(Work("B\\temp.exe")).c_str(), Lower(Work("B\\modzrplay.exe")).c_str()));
    EXPECT_EQ(static_cast<DWORD>(ERROR_ALREADY_EXISTS), GetLastError());
    EXPECT_EQ("new", ReadHost(bin_ + "/temp.exe"));
    EXPECT_EQ("old", ReadHost(bin_ + "/ModZrPlay.exe"));

    // A folder in the way counts the same.
    MakeFolder(bin_ + "/Dest.exe");
    SetLastError(0);
    EXPECT_FALSE(MoveFileA(Lower(Work("B\\temp.exe")).c_str(), Lower(Work("b\\dest.EXE")).c_str()));
    EXPECT_EQ(static_cast<DWORD>(ERROR_ALREADY_EXISTS), GetLastError());

    ASSERT_TRUE(std::filesystem::remove(bin_ + "/ModZrPlay.exe"));
    EXPECT_TRUE(MoveFileA(Work("b\\TEMP.EXE").c_str(), Lower(Work("B\\modzrplay.exe")).c_str()));
    EXPECT_EQ((std::vector<std::string>{"Dest.exe", "modzrplay.exe"}), HostNames(bin_));
    EXPECT_EQ("new", ReadHost(bin_ + "/modzrplay.exe"));
}

} // namespace
