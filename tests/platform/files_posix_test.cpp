// File calls that stand on POSIX hosts: the umask, FIFOs and the layer's
// errno codes.
#include <sys/stat.h>

#include <cerrno>
#include <string>

#include "file_calls.h"
#include "platform/testing.h"
#include "platform/win32.h"
#include "platform_fixture.h"

namespace {

using FilesTest = PlatformFolderTest;

TEST_F(FilesTest, FileMadeByTheCallIsWritableWhateverTheUmask) {
    mode_t saved = umask(0277);
    HANDLE h = OpenWrite("made.txt");
    umask(saved);
    ASSERT_NE(INVALID_HANDLE_VALUE, h);
    EXPECT_TRUE(WriteText(h, "made"));
    EXPECT_TRUE(CloseHandle(h));
    EXPECT_EQ("made", ReadHost(work_ + "/made.txt"));
}

// A FIFO cannot hang an open: reading without a writer gives end of file,
// writing without a reader fails at once.
TEST_F(FilesTest, FifoOpensReturnAtOnce) {
    ASSERT_EQ(0, mkfifo((work_ + "/pipe").c_str(), 0666));
    HANDLE h = OpenRead("PIPE");
    ASSERT_NE(INVALID_HANDLE_VALUE, h);
    char buffer[4];
    DWORD n = 9;
    EXPECT_TRUE(ReadFile(h, buffer, sizeof buffer, &n, nullptr));
    EXPECT_EQ(0u, n);
    EXPECT_TRUE(CloseHandle(h));
    SetLastError(0);
    EXPECT_EQ(INVALID_HANDLE_VALUE, OpenWrite("pipe"));
    EXPECT_EQ(static_cast<DWORD>(ERROR_GEN_FAILURE), GetLastError());
}

TEST(PlatformErrors, FromErrno) {
    struct Row {
        int error;
        DWORD code;
    } rows[] = {
        {ENOENT, 2}, {ENOTDIR, 3}, {EACCES, 5},   {EPERM, 5},          {EISDIR, 5},
        {EROFS, 5},  {EBADF, 6},   {EMFILE, 4},   {EEXIST, 80},        {ENOTEMPTY, 145},
        {EXDEV, 17}, {EINVAL, 87}, {ENOSPC, 112}, {ENAMETOOLONG, 206}, {ENXIO, 31},
        {EIO, 31},   {ELOOP, 31},
    };
    for (const Row &row : rows)
        EXPECT_EQ(row.code, PlatformErrorFromErrno(row.error)) << row.error;
    EXPECT_EQ(static_cast<DWORD>(ERROR_ALREADY_EXISTS),
              PlatformErrorFromErrno(EEXIST, ERROR_ALREADY_EXISTS));
}

} // namespace
