// File identity and final paths through handles over symbolic and hard
// links made on the host, and the replacing move against POSIX modes.
#include <sys/stat.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "platform/win32.h"
#include "platform_fixture.h"

namespace {

class FileInfoPosixTest : public PlatformFolderTest {
  protected:
    HANDLE Open(const char *path) {
        return CreateFileA(path, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
    }
    BY_HANDLE_FILE_INFORMATION Info(const char *path) {
        BY_HANDLE_FILE_INFORMATION info = {};
        HANDLE file = Open(path);
        EXPECT_NE(file, INVALID_HANDLE_VALUE) << path;
        EXPECT_TRUE(GetFileInformationByHandle(file, &info)) << path;
        CloseHandle(file);
        return info;
    }
    static bool Same(const BY_HANDLE_FILE_INFORMATION &a, const BY_HANDLE_FILE_INFORMATION &b) {
        return a.dwVolumeSerialNumber == b.dwVolumeSerialNumber &&
               a.nFileIndexHigh == b.nFileIndexHigh && a.nFileIndexLow == b.nFileIndexLow;
    }
};

// One file by its name, a symbolic link and a hard link is one identity;
// another file is another.
TEST_F(FileInfoPosixTest, IdentityThroughLinks) {
    WriteHost(work_ + "/a.zrs", "abc");
    WriteHost(work_ + "/b.zrs", "abc");
    ASSERT_EQ(0, symlink("a.zrs", (work_ + "/soft.log").c_str()));
    ASSERT_EQ(0, link((work_ + "/a.zrs").c_str(), (work_ + "/hard.log").c_str()));
    BY_HANDLE_FILE_INFORMATION a = Info("C:\\w\\A.ZRS");
    EXPECT_TRUE(Same(a, Info("C:\\w\\soft.log")));
    EXPECT_TRUE(Same(a, Info("C:\\w\\hard.log")));
    EXPECT_FALSE(Same(a, Info("C:\\w\\b.zrs")));
    EXPECT_EQ(a.nNumberOfLinks, 2u);
    EXPECT_EQ(a.nFileSizeLow, 3u);
    EXPECT_EQ(a.nFileSizeHigh, 0u);
    EXPECT_EQ(a.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY, 0u);
    SetLastError(0);
    EXPECT_FALSE(GetFileInformationByHandle((HANDLE)(uintptr_t)4000, &a));
    EXPECT_EQ(GetLastError(), (DWORD)ERROR_INVALID_HANDLE);
}

// The final path follows links, in program form behind "\\?\".
TEST_F(FileInfoPosixTest, FinalPathAndType) {
    MakeFolder(work_ + "/Kept");
    WriteHost(work_ + "/Kept/Target.txt", "t");
    ASSERT_EQ(0, symlink("Kept/Target.txt", (work_ + "/out.log").c_str()));
    HANDLE file = Open("C:\\w\\out.log");
    ASSERT_NE(file, INVALID_HANDLE_VALUE);
    char path[MAX_PATH];
    DWORD n = GetFinalPathNameByHandleA(file, path, sizeof path, 0);
    EXPECT_EQ(std::string(path), "\\\\?\\C:\\w\\Kept\\Target.txt");
    EXPECT_EQ(n, std::string(path).size());
    EXPECT_EQ(GetFinalPathNameByHandleA(file, path, 5, 0), n + 1);
    EXPECT_EQ(GetFileType(file), (DWORD)FILE_TYPE_DISK);
    CloseHandle(file);
    HANDLE device =
        CreateFileA("Z:\\dev\\null", GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(device, INVALID_HANDLE_VALUE);
    EXPECT_EQ(GetFileType(device), (DWORD)FILE_TYPE_CHAR);
    CloseHandle(device);
}

// MOVEFILE_REPLACE_EXISTING replaces a file, never a folder or a read-only
// file; without it, nothing is replaced.
TEST_F(FileInfoPosixTest, MoveReplacing) {
    WriteHost(work_ + "/new.tmp", "new");
    WriteHost(work_ + "/Out.log", "old");
    EXPECT_FALSE(MoveFileExA("C:\\w\\new.tmp", "C:\\w\\out.log", 0));
    EXPECT_EQ(GetLastError(), (DWORD)ERROR_ALREADY_EXISTS);
    EXPECT_TRUE(MoveFileExA("C:\\w\\new.tmp", "C:\\w\\out.log", MOVEFILE_REPLACE_EXISTING));
    EXPECT_EQ(ReadHost(work_ + "/Out.log"), "new");
    EXPECT_EQ((std::vector<std::string>{"Out.log"}), HostNames(work_));

    WriteHost(work_ + "/new.tmp", "newer");
    ASSERT_EQ(0, chmod((work_ + "/Out.log").c_str(), 0444));
    SetLastError(0);
    EXPECT_FALSE(MoveFileExA("C:\\w\\new.tmp", "C:\\w\\out.log", MOVEFILE_REPLACE_EXISTING));
    EXPECT_EQ(GetLastError(), (DWORD)ERROR_ACCESS_DENIED);
    EXPECT_EQ(ReadHost(work_ + "/Out.log"), "new");
    MakeFolder(work_ + "/dir.log");
    EXPECT_FALSE(MoveFileExA("C:\\w\\new.tmp", "C:\\w\\dir.log", MOVEFILE_REPLACE_EXISTING));
    EXPECT_EQ(GetLastError(), (DWORD)ERROR_ACCESS_DENIED);
    // A new name is a plain move.
    EXPECT_TRUE(MoveFileExA("C:\\w\\new.tmp", "C:\\w\\fresh.log", MOVEFILE_REPLACE_EXISTING));
    EXPECT_EQ(ReadHost(work_ + "/fresh.log"), "newer");
}

// ReplaceFileA puts the new file in the old one's place with the old one's
// mode and, where the process may give them, its owner and group; it
// replaces only a writable plain file that is there.
TEST_F(FileInfoPosixTest, ReplaceKeepsModeAndOwner) {
    WriteHost(work_ + "/Out.log", "old");
    WriteHost(work_ + "/new.tmp", "new");
    ASSERT_EQ(0, chmod((work_ + "/Out.log").c_str(), 0640));
    bool root = geteuid() == 0;
    if (root) {
        ASSERT_EQ(0, chown((work_ + "/Out.log").c_str(), 1234, 5678));
    }
    EXPECT_TRUE(
        ReplaceFileA("\\\\?\\C:\\w\\out.log", "C:\\w\\new.tmp", nullptr, 0, nullptr, nullptr));
    EXPECT_EQ(ReadHost(work_ + "/Out.log"), "new");
    EXPECT_EQ((std::vector<std::string>{"Out.log"}), HostNames(work_));
    struct stat st;
    ASSERT_EQ(0, stat((work_ + "/Out.log").c_str(), &st));
    EXPECT_EQ(st.st_mode & 07777, 0640u);
    if (root) {
        EXPECT_EQ(st.st_uid, 1234u);
        EXPECT_EQ(st.st_gid, 5678u);
    }

    WriteHost(work_ + "/new.tmp", "newer");
    SetLastError(0);
    EXPECT_FALSE(ReplaceFileA("C:\\w\\gone.log", "C:\\w\\new.tmp", nullptr, 0, nullptr, nullptr));
    EXPECT_EQ(GetLastError(), (DWORD)ERROR_FILE_NOT_FOUND);
    ASSERT_EQ(0, chmod((work_ + "/Out.log").c_str(), 0444));
    SetLastError(0);
    EXPECT_FALSE(ReplaceFileA("C:\\w\\out.log", "C:\\w\\new.tmp", nullptr, 0, nullptr, nullptr));
    EXPECT_EQ(GetLastError(), (DWORD)ERROR_ACCESS_DENIED);
    EXPECT_EQ(ReadHost(work_ + "/Out.log"), "new");
    EXPECT_EQ(ReadHost(work_ + "/new.tmp"), "newer");
}

// A file in a folder whose name holds a backslash has no final path.
TEST_F(FileInfoPosixTest, FinalPathOfABackslashFolder) {
    MakeFolder(work_ + "/we\\ird");
    WriteHost(work_ + "/we\\ird/t.txt", "t");
    ASSERT_EQ(0, symlink("we\\ird/t.txt", (work_ + "/out.log").c_str()));
    HANDLE file = Open("C:\\w\\out.log");
    ASSERT_NE(file, INVALID_HANDLE_VALUE);
    char path[MAX_PATH];
    SetLastError(0);
    EXPECT_EQ(GetFinalPathNameByHandleA(file, path, sizeof path, 0), 0u);
    EXPECT_EQ(GetLastError(), (DWORD)ERROR_INVALID_NAME);
    CloseHandle(file);
}

} // namespace
