// Files: case-insensitive lookup, creation, the Win32 refusals, handles and
// the stdio wrapper.
#include <algorithm>
#include <cerrno>
#include <cstring>
#include <string>
#include <vector>

#include "file_calls.h"
#include "platform/crt.h"
#include "platform/testing.h"
#include "platform/win32.h"
#include "platform_fixture.h"

namespace {

using FilesTest = PlatformFolderTest;

TEST_F(FilesTest, FindsExistingNamesWithoutRegardToCase) {
    // Skipped on real drives, which cannot hold two names that differ only in case, such as X.TXT
    // and x.txt.
    if (ZR_TEST_REAL_DRIVES)
        GTEST_SKIP() << kNeedsTwoCases;
    MakeZrsFolder();
    WriteHost(work_ + "/Sub/Inner.txt", "Sub/Inner.txt");
    // Each file holds its own host name, so reading it back shows which entry the lookup chose.
    struct Row {
        const char *program;
        const char *stored; // what the file holds: its own host name
    } rows[] = {
        {"a.zrs", "A.ZRS"},
        {"DATA.bin", "Data.BIN"},
        {"X.txt", "X.TXT"}, // the smaller of X.TXT and x.txt
        {"x.TXT", "X.TXT"},
        {"x.txt", "x.txt"}, // an exact name is taken first
        {"\xE9.zrs", "\xC9.zrs"},
        {"\xC9.ZRS", "\xC9.zrs"},
        {"sUB\\inner.TXT", "Sub/Inner.txt"},
        {"C:\\W\\SUB\\..\\B.zrs", "b.Zrs"},
    };
    // Relative names resolve in work_, which programs see as C:\w. The last row climbs out of SUB
    // with .. and finds b.Zrs there.
    for (const Row &row : rows) {
        HANDLE h = OpenRead(row.program);
        // Printing GetLastError on failure shows why the lookup missed.
        ASSERT_NE(INVALID_HANDLE_VALUE, h) << row.program << " error " << GetLastError();
        EXPECT_EQ(row.stored, ReadAll(h)) << row.program;
        EXPECT_TRUE(CloseHandle(h));
    }
}

// A missing last name gives ERROR_FILE_NOT_FOUND. A missing step before it, or a step that is a
// file such as A.ZRS, gives ERROR_PATH_NOT_FOUND. A folder, the root included, cannot be opened as
// a file and gives ERROR_ACCESS_DENIED.
TEST_F(FilesTest, ReadOpenErrors) {
    MakeZrsFolder();
    struct Row {
        const char *program;
        DWORD error;
    } rows[] = {
        {"c.zrs", ERROR_FILE_NOT_FOUND},
        {"nodir\\c.zrs", ERROR_PATH_NOT_FOUND},
        {"nodir\\deeper\\c.zrs", ERROR_PATH_NOT_FOUND},
        {"A.ZRS\\c.zrs", ERROR_PATH_NOT_FOUND},
        {"Sub", ERROR_ACCESS_DENIED},
        {"sub", ERROR_ACCESS_DENIED},
        {"C:\\", ERROR_ACCESS_DENIED},
    };
    for (const Row &row : rows) {
        SetLastError(0);
        EXPECT_EQ(INVALID_HANDLE_VALUE, OpenRead(row.program)) << row.program;
        EXPECT_EQ(row.error, GetLastError()) << row.program;
    }
}

// CREATE_ALWAYS on a name that matches an existing file without regard to case truncates that
// file. It sets ERROR_ALREADY_EXISTS even though the call succeeds. A new name is made with the
// case given.
TEST_F(FilesTest, CreateTruncatesCaseInsensitiveMatchOrCreatesAsGiven) {
    if (ZR_TEST_REAL_DRIVES)
        GTEST_SKIP() << kNeedsTwoCases;
    MakeZrsFolder();
    struct Row {
        const char *program;
        std::string host;
        DWORD lastError;
    } rows[] = {
        {"data.bin", work_ + "/Data.BIN", ERROR_ALREADY_EXISTS},
        {"NEW.log", work_ + "/NEW.log", ERROR_SUCCESS},
        {"SUB\\New.txt", work_ + "/Sub/New.txt", ERROR_SUCCESS},
    };
    for (const Row &row : rows) {
        HANDLE h = OpenWrite(row.program);
        ASSERT_NE(INVALID_HANDLE_VALUE, h) << row.program << " error " << GetLastError();
        // Checked after a successful open: the last error shows whether an existing file was
        // replaced.
        EXPECT_EQ(row.lastError, GetLastError()) << row.program;
        EXPECT_TRUE(WriteText(h, "new"));
        EXPECT_TRUE(CloseHandle(h));
        EXPECT_EQ("new", ReadHost(row.host)) << row.program;
    }
    // No second data.bin was made beside Data.BIN. The list is in byte order, so upper-case names
    // come before lower-case ones and the name with a high byte comes last.
    std::vector<std::string> expected = {"A.ZRS", "Data.BIN", "NEW.log", "Sub",
                                         "X.TXT", "b.Zrs",    "x.txt",   "\xC9.zrs"};
    EXPECT_EQ(expected, HostNames(work_));
}

TEST_F(FilesTest, CreateErrors) {
    if (ZR_TEST_REAL_DRIVES)
        GTEST_SKIP()
            << "Wine reports ERROR_FILE_NOT_FOUND for a file on a drive that does not exist, where "
               "Windows reports ERROR_PATH_NOT_FOUND";
    // Creation fails when a step is missing or is a file, when the name is a folder, or on a drive
    // that is not mapped, as D: is not here.
    MakeZrsFolder();
    struct Row {
        const char *program;
        DWORD error;
    } rows[] = {
        {"nodir\\x.log", ERROR_PATH_NOT_FOUND},
        {"sub", ERROR_ACCESS_DENIED},
        {"A.ZRS\\x.log", ERROR_PATH_NOT_FOUND},
        {"D:\\x.log", ERROR_PATH_NOT_FOUND},
    };
    for (const Row &row : rows) {
        SetLastError(0);
        EXPECT_EQ(INVALID_HANDLE_VALUE, OpenWrite(row.program)) << row.program;
        EXPECT_EQ(row.error, GetLastError()) << row.program;
    }
    // Sub is still empty: no refused create left a file in it.
    EXPECT_FALSE(HostNames(work_ + "/Sub").size());
}

// The owner-write bit is the read-only attribute, also for root.
TEST_F(FilesTest, ReadOnlyFileRefusesWriting) {
    if (ZR_TEST_REAL_DRIVES)
        GTEST_SKIP() << "Wine, run as root, opens a read-only file on a host folder for writing";
    MakeZrsFolder();
    MakeReadOnly(work_ + "/A.ZRS");
    SetLastError(0);
    EXPECT_EQ(INVALID_HANDLE_VALUE, OpenWrite("a.zrs"));
    EXPECT_EQ(static_cast<DWORD>(ERROR_ACCESS_DENIED), GetLastError());
    SetLastError(0);
    EXPECT_EQ(INVALID_HANDLE_VALUE, OpenReadWrite("A.ZRS"));
    EXPECT_EQ(static_cast<DWORD>(ERROR_ACCESS_DENIED), GetLastError());
    // PlatformFopen reports through both errno and the last error. Clearing errno first shows that
    // the call itself set EACCES.
    errno = 0;
    EXPECT_EQ(nullptr, PlatformFopen("a.zrs", "wb"));
    EXPECT_EQ(EACCES, errno);
    EXPECT_EQ(static_cast<DWORD>(ERROR_ACCESS_DENIED), GetLastError());
    // Append also needs write access, so it is refused as well and the content stays.
    EXPECT_EQ(nullptr, PlatformFopen("a.zrs", "ab"));
    EXPECT_EQ("A.ZRS", ReadHost(work_ + "/A.ZRS"));
    // Reading stays allowed.
    HANDLE h = OpenRead("a.zrs");
    ASSERT_NE(INVALID_HANDLE_VALUE, h);
    EXPECT_EQ("A.ZRS", ReadAll(h));
    EXPECT_TRUE(CloseHandle(h));
}

// Reading and writing share one file position. After 3 bytes are read, XY overwrites d and e, and
// OPEN_EXISTING keeps f.
TEST_F(FilesTest, ReadWriteOpenKeepsContent) {
    WriteHost(work_ + "/rw.txt", "abcdef");
    HANDLE h = OpenReadWrite("RW.TXT");
    ASSERT_NE(INVALID_HANDLE_VALUE, h);
    char buffer[3];
    DWORD n = 0;
    EXPECT_TRUE(ReadFile(h, buffer, 3, &n, nullptr));
    EXPECT_EQ(3u, n);
    EXPECT_TRUE(WriteText(h, "XY"));
    EXPECT_TRUE(CloseHandle(h));
    EXPECT_EQ("abcXYf", ReadHost(work_ + "/rw.txt"));
}

TEST_F(FilesTest, LargeWriteAndReadBackThenEndOfFile) {
    // The pattern changes from byte to byte and shifts every 251 bytes, so a dropped, repeated or
    // misplaced block would not read back equal.
    std::string data(300000, '\0');
    for (size_t i = 0; i < data.size(); ++i)
        data[i] = static_cast<char>(i * 7 + i / 251);
    HANDLE h = OpenWrite("big.bin");
    ASSERT_NE(INVALID_HANDLE_VALUE, h);
    EXPECT_TRUE(WriteText(h, data));
    EXPECT_TRUE(CloseHandle(h));
    h = OpenRead("big.bin");
    ASSERT_NE(INVALID_HANDLE_VALUE, h);
    // Asks for 10 more bytes than the file holds. One call must still return exactly the 300000
    // bytes written.
    std::string back(data.size() + 10, '\0');
    DWORD n = 0;
    EXPECT_TRUE(ReadFile(h, &back[0], static_cast<DWORD>(back.size()), &n, nullptr));
    ASSERT_EQ(data.size(), n);
    back.resize(n);
    // Compared with == inside EXPECT_TRUE, so a failure does not print both 300000-byte strings.
    EXPECT_TRUE(back == data);
    // n starts at 99, so the check shows that a read at end of file succeeds and writes 0.
    n = 99;
    EXPECT_TRUE(ReadFile(h, &back[0], 10, &n, nullptr));
    EXPECT_EQ(0u, n);
    EXPECT_TRUE(CloseHandle(h));
}

TEST_F(FilesTest, HandleValuesAndForeignHandles) {
    if (ZR_TEST_REAL_DRIVES)
        GTEST_SKIP()
            << "the values are those of the layer's handle table: Windows closes -1 (the current "
               "process) with success and ignores a handle's two low bits";
    WriteHost(work_ + "/f.txt", "f");
    HANDLE a = OpenRead("f.txt");
    HANDLE b = OpenRead("f.txt");
    ASSERT_NE(INVALID_HANDLE_VALUE, a);
    ASSERT_NE(INVALID_HANDLE_VALUE, b);
    // Handle values from the layer's table are nonzero multiples of 4.
    for (HANDLE h : {a, b}) {
        uintptr_t v = reinterpret_cast<uintptr_t>(h);
        EXPECT_NE(0u, v);
        EXPECT_EQ(0u, v % 4);
    }
    EXPECT_TRUE(CloseHandle(a));
    // The lowest free slot is used again.
    HANDLE c = OpenRead("f.txt");
    // a's slot was freed and is the lowest free one, so the next open gets the same value.
    EXPECT_EQ(a, c);

    // A find handle is a handle of the other kind, used below to show that CloseHandle and
    // ReadFile refuse it.
    WIN32_FIND_DATAA data;
    HANDLE find = FindFirstFileA("*", &data);
    ASSERT_NE(INVALID_HANDLE_VALUE, find);

    // Values the layer did not hand out, and handles of the other kind.
    struct Row {
        HANDLE handle;
        bool findClose;
    } rows[] = {
        {nullptr, false},
        {INVALID_HANDLE_VALUE, false},
        {reinterpret_cast<HANDLE>(uintptr_t{2}), false},
        {reinterpret_cast<HANDLE>(uintptr_t{4000}), false},
        {reinterpret_cast<HANDLE>(uintptr_t{1}), true},
        {reinterpret_cast<HANDLE>(uintptr_t{4000}), true},
        {find, false},
        {b, true},
        {reinterpret_cast<HANDLE>(reinterpret_cast<uintptr_t>(b) + 2), false},
    };
    for (const Row &row : rows) {
        SetLastError(0);
        EXPECT_FALSE(row.findClose ? FindClose(row.handle) : CloseHandle(row.handle)) << row.handle;
        EXPECT_EQ(static_cast<DWORD>(ERROR_INVALID_HANDLE), GetLastError()) << row.handle;
    }
    char buffer[4];
    DWORD n = 7;
    SetLastError(0);
    EXPECT_FALSE(ReadFile(find, buffer, sizeof buffer, &n, nullptr));
    EXPECT_EQ(static_cast<DWORD>(ERROR_INVALID_HANDLE), GetLastError());
    // The refused read still sets the count to 0, replacing the 7.
    EXPECT_EQ(0u, n);
    SetLastError(0);
    EXPECT_FALSE(WriteFile(reinterpret_cast<HANDLE>(uintptr_t{4000}), "x", 1, &n, nullptr));
    EXPECT_EQ(static_cast<DWORD>(ERROR_INVALID_HANDLE), GetLastError());

    // The refused calls closed nothing: find, b and c still close normally.
    EXPECT_TRUE(FindClose(find));
    EXPECT_TRUE(CloseHandle(b));
    EXPECT_TRUE(CloseHandle(c));
    // A closed handle is no handle any more.
    SetLastError(0);
    EXPECT_FALSE(CloseHandle(c));
    EXPECT_EQ(static_cast<DWORD>(ERROR_INVALID_HANDLE), GetLastError());
}

TEST_F(FilesTest, StdioWrapper) {
    MakeZrsFolder();
    struct Row {
        const char *program;
        const char *mode;
        const char *write; // NULL: read instead
        std::string host;
        const char *content; // host file afterwards, or what was read
    } rows[] = {
        {"a.zrs", "rb", nullptr, work_ + "/A.ZRS", "A.ZRS"},
        {"a.zrs", "rt", nullptr, work_ + "/A.ZRS", "A.ZRS"},
        {"DATA.bin", "wb", "d\r\n", work_ + "/Data.BIN", "d\r\n"},
        {"X.txt", "ab", "+", work_ + "/X.TXT", "X.TXT+"},
        {"new.txt", "a", "n", work_ + "/new.txt", "n"},
        {"b.zrs", "r+b", "B", work_ + "/b.Zrs", "B.Zrs"},
        {"w.txt", "w+", "w", work_ + "/w.txt", "w"},
    };
    // r+b writes at the start without truncating, so B replaces the b of b.Zrs. ab and a append,
    // wb truncates Data.BIN first, and rt reads the same bytes as rb.
    for (const Row &row : rows) {
        FILE *f = PlatformFopen(row.program, row.mode);
        ASSERT_NE(nullptr, f) << row.program << " " << row.mode;
        if (row.write) {
            EXPECT_EQ(strlen(row.write), fwrite(row.write, 1, strlen(row.write), f));
            EXPECT_EQ(0, fclose(f));
            // Checked after fclose, so the written bytes have reached the host file.
            EXPECT_EQ(row.content, ReadHost(row.host)) << row.program << " " << row.mode;
        } else {
            char buffer[32] = {};
            // Reading at most 31 bytes keeps the buffer's last zero, which ends the string for
            // EXPECT_STREQ.
            EXPECT_EQ(strlen(row.content), fread(buffer, 1, sizeof buffer - 1, f));
            EXPECT_STREQ(row.content, buffer);
            EXPECT_EQ(0, fclose(f));
        }
    }

    // errno carries the C library's code and the last error carries the Win32 code. A missing
    // folder gives ENOENT with ERROR_PATH_NOT_FOUND, an unknown mode letter gives EINVAL with
    // ERROR_INVALID_PARAMETER, and * in a name gives EINVAL with ERROR_INVALID_NAME.
    struct ErrorRow {
        const char *program;
        const char *mode;
        int error;
        DWORD lastError;
    } errors[] = {
        {"c.zrs", "rb", ENOENT, ERROR_FILE_NOT_FOUND},
        {"nodir\\c.zrs", "wb", ENOENT, ERROR_PATH_NOT_FOUND},
        {"Sub", "rb", EACCES, ERROR_ACCESS_DENIED},
        {"Sub", "wb", EACCES, ERROR_ACCESS_DENIED},
        {"a.zrs", "q", EINVAL, ERROR_INVALID_PARAMETER},
        {"a.zrs", "rz", EINVAL, ERROR_INVALID_PARAMETER},
        {"a*.zrs", "rb", EINVAL, ERROR_INVALID_NAME},
    };
    for (const ErrorRow &row : errors) {
        errno = 0;
        SetLastError(0);
        EXPECT_EQ(nullptr, PlatformFopen(row.program, row.mode)) << row.program << " " << row.mode;
        EXPECT_EQ(row.error, errno) << row.program << " " << row.mode;
        EXPECT_EQ(row.lastError, GetLastError()) << row.program << " " << row.mode;
    }
}

// A host name that starts with a dot shows as FILE_ATTRIBUTE_HIDDEN. Plain files report
// FILE_ATTRIBUTE_ARCHIVE, while a folder and the root report FILE_ATTRIBUTE_DIRECTORY alone.
TEST_F(FilesTest, Attributes) {
    MakeZrsFolder();
    WriteHost(work_ + "/.hidden", "h");
    WriteHost(work_ + "/ro.txt", "r");
    MakeReadOnly(work_ + "/ro.txt");
    struct Row {
        const char *program;
        DWORD attributes;
        DWORD error;
    } rows[] = {
        {"sub", FILE_ATTRIBUTE_DIRECTORY, 0},
        {"a.zrs", FILE_ATTRIBUTE_ARCHIVE, 0},
        {"RO.TXT", FILE_ATTRIBUTE_ARCHIVE | FILE_ATTRIBUTE_READONLY, 0},
        {".HIDDEN", FILE_ATTRIBUTE_ARCHIVE | FILE_ATTRIBUTE_HIDDEN, 0},
        {"C:\\", FILE_ATTRIBUTE_DIRECTORY, 0},
        {"none", INVALID_FILE_ATTRIBUTES, ERROR_FILE_NOT_FOUND},
        {"none\\x", INVALID_FILE_ATTRIBUTES, ERROR_PATH_NOT_FOUND},
    };
    for (const Row &row : rows) {
        SetLastError(0);
        // A success must leave the last error at 0, which the row's error field of 0 checks.
        EXPECT_EQ(row.attributes, GetFileAttributesA(row.program)) << row.program;
        EXPECT_EQ(row.error, GetLastError()) << row.program;
    }
}

// Only a folder takes a trailing separator: a file's name with one is
// refused by every open, never creates a file, and has no attributes.
// The dots and blanks that end a path's last name are dropped, as Win32
// drops them: the file opens and no second file is made.
TEST_F(FilesTest, TrailingDotsAndBlanksOfTheLastNameAreDropped) {
    MakeZrsFolder();
    // Work gives an absolute name, so the dropping is shown for relative and absolute paths alike.
    const std::string names[] = {"a.zrs.", "A.ZRS ", Work("a.zrs . .")};
    for (const std::string &name : names) {
        SCOPED_TRACE(name);
        HANDLE h = OpenRead(name.c_str());
        ASSERT_NE(h, INVALID_HANDLE_VALUE);
        EXPECT_EQ(ReadAll(h), "A.ZRS");
        CloseHandle(h);
        // The attribute call drops the same dots and blanks and finds the same plain file.
        EXPECT_EQ(GetFileAttributesA(name.c_str()), DWORD(FILE_ATTRIBUTE_ARCHIVE));
    }
    // Creating with a trailing dot and blank makes new.log, which is counted once and never
    // appears under the name as given.
    HANDLE h = OpenWrite("new.log. ");
    ASSERT_NE(h, INVALID_HANDLE_VALUE);
    CloseHandle(h);
    std::vector<std::string> names2 = HostNames(work_);
    EXPECT_EQ(std::count(names2.begin(), names2.end(), std::string("new.log")), 1);
    EXPECT_EQ(std::count(names2.begin(), names2.end(), std::string("new.log. ")), 0);
    // A name of dots alone keeps its meaning.
    EXPECT_EQ(GetFileAttributesA("sub\\.."), DWORD(FILE_ATTRIBUTE_DIRECTORY));
    // A name before a separator loses one trailing dot: "sub." is the
    // folder "sub", and a folder made as "nd3.\" is "nd3".
    WriteHost(work_ + "/Sub/in.txt", "in");
    h = OpenRead("sub.\\in.txt");
    ASSERT_NE(h, INVALID_HANDLE_VALUE);
    EXPECT_EQ(ReadAll(h), "in");
    CloseHandle(h);
    EXPECT_EQ(GetFileAttributesA("Sub.\\in.txt"), DWORD(FILE_ATTRIBUTE_ARCHIVE));
    ASSERT_TRUE(CreateDirectoryA("nd3.\\", nullptr));
    std::vector<std::string> names3 = HostNames(work_);
    EXPECT_EQ(std::count(names3.begin(), names3.end(), std::string("nd3")), 1);
    EXPECT_EQ(std::count(names3.begin(), names3.end(), std::string("nd3.")), 0);
    // A run of dots stays: "a.." is a name of its own.
    EXPECT_EQ(GetFileAttributesA("a..\\x"), INVALID_FILE_ATTRIBUTES);
}

// A file named with a trailing separator is a missing path for attributes but an invalid name for
// opens. A name that does not exist is not found for reading and is an invalid name for writing.
// Folders, the root included, pass the attribute call and refuse both opens.
TEST_F(FilesTest, TrailingSeparatorNamesAFolderOnly) {
    MakeZrsFolder();
    struct Row {
        std::string program;
        DWORD attributes;
        DWORD attributeError;
        DWORD readError;
        DWORD writeError;
    } rows[] = {
        {"a.zrs\\", INVALID_FILE_ATTRIBUTES, ERROR_PATH_NOT_FOUND, ERROR_INVALID_NAME,
         ERROR_INVALID_NAME},
        {Work("Data.BIN/"), INVALID_FILE_ATTRIBUTES, ERROR_PATH_NOT_FOUND, ERROR_INVALID_NAME,
         ERROR_INVALID_NAME},
        {"new.log\\", INVALID_FILE_ATTRIBUTES, ERROR_FILE_NOT_FOUND, ERROR_FILE_NOT_FOUND,
         ERROR_INVALID_NAME},
        {"sub\\", FILE_ATTRIBUTE_DIRECTORY, 0, ERROR_ACCESS_DENIED, ERROR_ACCESS_DENIED},
        {Work(""), FILE_ATTRIBUTE_DIRECTORY, 0, ERROR_ACCESS_DENIED, ERROR_ACCESS_DENIED},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.program);
        SetLastError(0);
        EXPECT_EQ(row.attributes, GetFileAttributesA(row.program.c_str()));
        EXPECT_EQ(row.attributeError, GetLastError());
        WIN32_FILE_ATTRIBUTE_DATA data;
        SetLastError(0);
        // GetFileAttributesExA must agree with GetFileAttributesA: it succeeds exactly when the
        // row has no error, and it sets the same last error.
        EXPECT_EQ(row.attributeError == 0,
                  bool(GetFileAttributesExA(row.program.c_str(), GetFileExInfoStandard, &data)));
        EXPECT_EQ(row.attributeError, GetLastError());
        SetLastError(0);
        EXPECT_EQ(INVALID_HANDLE_VALUE, OpenRead(row.program.c_str()));
        EXPECT_EQ(row.readError, GetLastError());
        SetLastError(0);
        // OpenWrite uses CREATE_ALWAYS, so a success here would have made or emptied a file. The
        // checks after the loop show that neither happened.
        EXPECT_EQ(INVALID_HANDLE_VALUE, OpenWrite(row.program.c_str()));
        EXPECT_EQ(row.writeError, GetLastError());
    }
    // Nothing was made or emptied.
    EXPECT_EQ(ReadHost(work_ + "/A.ZRS"), "A.ZRS");
    EXPECT_EQ(ReadHost(work_ + "/Data.BIN"), "Data.BIN");
    std::vector<std::string> names = HostNames(work_);
    EXPECT_EQ(std::count(names.begin(), names.end(), std::string("new.log")), 0);
}

} // namespace
