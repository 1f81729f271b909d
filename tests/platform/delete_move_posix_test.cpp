// Deleting and moving over the POSIX layer: read-only files by their
// mode, folders, and moves to another file system mapped as a drive.
#include <sys/stat.h>
#include <sys/time.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "platform/testing.h"
#include "platform/win32.h"
#include "platform_fixture.h"
#include "tests/support/scratch.h"

namespace {

// Each test gets a folder B under the host folder of drive C:, so the program paths below start
// with c:\B.
class DeleteMovePosixTest : public PlatformFolderTest {
  protected:
    void SetUp() override {
        PlatformFolderTest::SetUp();
        bin_ = croot_ + "/B";
        MakeFolder(bin_);
    }
    std::string bin_;
};

// The rows run in order and share state. The first row deletes stubs.obj through an upper-case
// name, so the second row, with the exact name, finds nothing.
TEST_F(DeleteMovePosixTest, DeleteTable) {
    WriteHost(bin_ + "/stubs.obj", "s");
    WriteHost(bin_ + "/ro.obj", "r");
    ASSERT_EQ(0, chmod((bin_ + "/ro.obj").c_str(), 0444));
    MakeFolder(bin_ + "/folder.obj");
    struct Row {
        const char *path;
        BOOL ok;
        DWORD error;
    } rows[] = {
        {"c:\\B\\STUBS.OBJ", TRUE, 0},
        {"c:\\B\\stubs.obj", FALSE, ERROR_FILE_NOT_FOUND},
        {"c:\\B\\ro.obj", FALSE, ERROR_ACCESS_DENIED},
        {"c:\\B\\Folder.obj", FALSE, ERROR_ACCESS_DENIED},
        {"c:\\B\\missing.obj", FALSE, ERROR_FILE_NOT_FOUND},
        {"c:\\nofolder\\x.obj", FALSE, ERROR_PATH_NOT_FOUND},
    };
    // Clearing the last error before each call means a failing row shows the code this call set,
    // not one left over from an earlier row.
    for (const Row &row : rows) {
        SetLastError(0);
        EXPECT_EQ(row.ok, DeleteFileA(row.path)) << row.path;
        if (!row.ok) {
            EXPECT_EQ(row.error, GetLastError()) << row.path;
        }
    }
    // Read-only holds even for root.
    EXPECT_EQ((std::vector<std::string>{"folder.obj", "ro.obj"}), HostNames(bin_));
    // The refused delete left the read-only file with the content it was written with.
    EXPECT_EQ("r", ReadHost(bin_ + "/ro.obj"));
}

TEST_F(DeleteMovePosixTest, MoveTable) {
    WriteHost(bin_ + "/a.txt", "a");
    WriteHost(bin_ + "/ro.txt", "r");
    ASSERT_EQ(0, chmod((bin_ + "/ro.txt").c_str(), 0444));
    MakeFolder(bin_ + "/Sub");
    // Each row acts on what the rows before it left. a.txt becomes A.TXT and then moves into Sub
    // as Moved.Txt, and ro.txt becomes ro2.txt, which the last three rows try to move again.
    struct Row {
        const char *from;
        const char *to;
        BOOL ok;
        DWORD error;
    } rows[] = {
        // Only the case changes: the entry is renamed.
        {"c:\\B\\a.txt", "c:\\B\\A.TXT", TRUE, 0},
        // Same name: nothing to do.
        {"c:\\B\\A.TXT", "c:\\B\\A.TXT", TRUE, 0},
        // Into a folder found without regard to case, the new name as given.
        {"c:\\B\\a.TXT", "c:\\b\\sub\\Moved.Txt", TRUE, 0},
        // A read-only file moves.
        {"c:\\B\\ro.txt", "c:\\B\\ro2.txt", TRUE, 0},
        {"c:\\B\\gone.txt", "c:\\B\\x.txt", FALSE, ERROR_FILE_NOT_FOUND},
        {"c:\\B\\ro2.txt", "c:\\B\\nofolder\\x.txt", FALSE, ERROR_PATH_NOT_FOUND},
        {"c:\\B\\ro2.txt", "c:\\B\\SUB\\moved.txt", FALSE, ERROR_ALREADY_EXISTS},
    };
    for (const Row &row : rows) {
        SetLastError(0);
        EXPECT_EQ(row.ok, MoveFileA(row.from, row.to)) << row.from << " " << row.to;
        if (!row.ok) {
            EXPECT_EQ(row.error, GetLastError()) << row.from << " " << row.to;
        }
    }
    // After all rows, B holds only Sub and ro2.txt. The expected lists are in byte order, so "Sub"
    // comes before lower-case names.
    EXPECT_EQ((std::vector<std::string>{"Sub", "ro2.txt"}), HostNames(bin_));
    EXPECT_EQ(std::vector<std::string>{"Moved.Txt"}, HostNames(bin_ + "/Sub"));
    EXPECT_EQ("a", ReadHost(bin_ + "/Sub/Moved.Txt"));
    struct stat st;
    ASSERT_EQ(0, stat((bin_ + "/ro2.txt").c_str(), &st));
    // The move kept the 0444 mode: a read-only file can be moved even though it cannot be deleted.
    EXPECT_EQ(0444u, st.st_mode & 0777u);
}

// A move to another file system copies (mode and times kept) and removes the
// source; a folder cannot go that way.
TEST_F(DeleteMovePosixTest, MoveAcrossFileSystems) {
    // The test needs /dev/shm on a device other than the scratch folder's. An equal st_dev means
    // one file system, where a rename would never take the copying path.
    struct stat here, there;
    if (stat(bin_.c_str(), &here) != 0 || stat("/dev/shm", &there) != 0 ||
        here.st_dev == there.st_dev)
        GTEST_SKIP() << "no second file system";
    char pattern[] = "/dev/shm/zrmove_XXXXXX";
    ASSERT_NE(nullptr, mkdtemp(pattern));
    std::string other = pattern;
    PlatformSetDriveRoot('D', other.c_str());

    WriteHost(bin_ + "/x.bin", std::string(100000, 'z'));
    ASSERT_EQ(0, chmod((bin_ + "/x.bin").c_str(), 0640));
    // Sets the access and modification times to known seconds, so the check can see that the copy
    // kept modification time 1200000000.
    struct timeval times[2] = {{1000000000, 0}, {1200000000, 0}};
    ASSERT_EQ(0, utimes((bin_ + "/x.bin").c_str(), times));
    WriteHost(other + "/taken.bin", "t");
    MakeFolder(bin_ + "/dir");

    SetLastError(0);
    // TAKEN.BIN matches taken.bin without regard to case, so the move is refused before any copy
    // and x.bin stays in place.
    EXPECT_FALSE(MoveFileA("c:\\B\\x.bin", "d:\\TAKEN.BIN"));
    EXPECT_EQ(static_cast<DWORD>(ERROR_ALREADY_EXISTS), GetLastError());
    // The source is named in upper case. On success the source is removed, so only dir is left in
    // B.
    EXPECT_TRUE(MoveFileA("c:\\B\\X.BIN", "d:\\Moved.bin"));
    struct stat st;
    ASSERT_EQ(0, stat((other + "/Moved.bin").c_str(), &st));
    EXPECT_EQ(0640u, st.st_mode & 0777u);
    EXPECT_EQ(1200000000, st.st_mtim.tv_sec);
    EXPECT_EQ(std::string(100000, 'z'), ReadHost(other + "/Moved.bin"));
    EXPECT_EQ(std::vector<std::string>{"dir"}, HostNames(bin_));

    SetLastError(0);
    EXPECT_FALSE(MoveFileA("c:\\B\\dir", "d:\\dir"));
    // A folder is not copied across devices, so this move fails with ERROR_NOT_SAME_DEVICE and dir
    // stays.
    EXPECT_EQ(static_cast<DWORD>(ERROR_NOT_SAME_DEVICE), GetLastError());
    // Removes the folder made by mkdtemp together with everything moved into it.
    RemoveTree(other);
}

} // namespace
