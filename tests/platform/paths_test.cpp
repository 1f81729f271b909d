// Translation between program paths and host paths, the drive map and the
// current directory.
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <string>
#include <vector>

#include "platform/testing.h"
#include "platform/win32.h"
#include "platform_fixture.h"

namespace {

// Expected program paths built from host folders such as croot_ need each '/' turned into '\'.
std::string Backslashes(std::string text) {
    for (char &c : text)
        if (c == '/')
            c = '\\';
    return text;
}

// GetCurrentDirectoryA returns the length written without the terminator, which becomes the
// string's length; a zero result means failure and gives "<failed>" so a comparison shows it.
std::string CurrentDirectory() {
    char buffer[4096];
    DWORD n = GetCurrentDirectoryA(sizeof buffer, buffer);
    return n ? std::string(buffer, n) : std::string("<failed>");
}

using PathsTest = PlatformFolderTest;

// Host paths under C:'s folder on a component boundary become C:\..., any
// other Z:\...; rows marked as folders are also checked as the working
// directory.
TEST_F(PathsTest, HostToProgram) {
    // croot_ + "x" has no slash between, so it is a sibling folder that only shares C:'s name as a
    // prefix and must map to Z:; both folders have to exist because the folder row for it is
    // entered with chdir.
    MakeFolder(croot_ + "x");
    MakeFolder(croot_ + "x/w");
    struct Row {
        std::string host;
        std::string program;
        bool folder;
    } rows[] = {
        {work_, "C:\\w", true},
        {croot_, "C:\\", true},
        {croot_ + "x/w", "Z:" + Backslashes(croot_) + "x\\w", true},
        {"/opt/x", "Z:\\opt\\x", false},
        {work_ + "/sub/demo.zrs", "C:\\w\\sub\\demo.zrs", false},
        {"/", "Z:\\", false},
    };
    // Folder rows are checked twice: by direct translation, then by making the host folder current
    // and reading it back through GetCurrentDirectoryA.
    for (const Row &row : rows) {
        EXPECT_EQ(row.program, PlatformHostToProgram(row.host)) << row.host;
        if (row.folder) {
            ASSERT_EQ(0, chdir(row.host.c_str()));
            EXPECT_EQ(row.program, CurrentDirectory()) << row.host;
        }
    }
}

// A host name holding a backslash cannot be written in program form: the
// paths the layer hands out refuse it, and so does every name relative to
// such a current folder.
TEST_F(PathsTest, HostNamesWithBackslash) {
    // A plain path below w translates to its C:\w form, while a backslash anywhere in a host name,
    // in the last part, a folder or under "/", must fail with ERROR_INVALID_NAME.
    std::string program;
    EXPECT_TRUE(PlatformHostToProgramChecked(work_ + "/sub/x", &program));
    EXPECT_EQ(program, "C:\\w\\sub\\x");
    for (const std::string &host :
         {work_ + "/we\\ird", work_ + "/we\\ird/x", std::string("/a\\b")}) {
        SetLastError(0);
        EXPECT_FALSE(PlatformHostToProgramChecked(host, &program)) << host;
        EXPECT_EQ(GetLastError(), (DWORD)ERROR_INVALID_NAME) << host;
    }

    // With a real folder named we\ird made current, the current directory cannot be reported and a
    // relative open fails with ERROR_INVALID_NAME, while an absolute program name still opens.
    MakeFolder(work_ + "/we\\ird");
    WriteHost(work_ + "/we\\ird/demo.zrs", "x");
    WriteHost(work_ + "/a.zrs", "a");
    ASSERT_EQ(0, chdir((work_ + "/we\\ird").c_str()));
    char buffer[4096];
    SetLastError(0);
    EXPECT_EQ(GetCurrentDirectoryA(sizeof buffer, buffer), 0u);
    EXPECT_EQ(GetLastError(), (DWORD)ERROR_INVALID_NAME);
    HANDLE relative = CreateFileA("demo.zrs", GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                                  FILE_ATTRIBUTE_NORMAL, nullptr);
    EXPECT_EQ(relative, INVALID_HANDLE_VALUE);
    EXPECT_EQ(GetLastError(), (DWORD)ERROR_INVALID_NAME);
    HANDLE absolute = CreateFileA("C:\\w\\a.zrs", GENERIC_READ, FILE_SHARE_READ, nullptr,
                                  OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    EXPECT_NE(absolute, INVALID_HANDLE_VALUE);
    CloseHandle(absolute);
}

// The prefixes "!", "@" and "!@" stay in front while the path after them is converted: relative
// names only get backslashes, host paths under C:'s folder become C:\..., other host paths Z:\...,
// and "zrcomp" and "-m" are left as they are.
TEST_F(PathsTest, ArgumentsToProgramForm) {
    std::vector<std::string> in = {
        "zrcomp",
        "sub/*.zrs",
        work_ + "/demo",
        "@lists/all.rsp",
        "-m",
        "!" + work_ + "/old.zrs",
        "!@" + work_ + "/x.rsp",
        "@" + croot_ + "x/a.rsp",
        "!sub/a.zrs",
    };
    std::vector<std::string> expected = {
        "zrcomp",
        "sub\\*.zrs",
        "C:\\w\\demo",
        "@lists\\all.rsp",
        "-m",
        "!C:\\w\\old.zrs",
        "!@C:\\w\\x.rsp",
        "@Z:" + Backslashes(croot_) + "x\\a.rsp",
        "!sub\\a.zrs",
    };
    // The pointers lead into the strings of in, which outlive the call, and end with a null as a
    // real argv does; results are read back through argc and args, and args[argc] must still be
    // null.
    std::vector<char *> argv;
    for (std::string &s : in)
        argv.push_back(&s[0]);
    argv.push_back(nullptr);
    int argc = static_cast<int>(in.size());
    char **args = argv.data();
    PlatformConvertArgs(&argc, &args);
    ASSERT_EQ(static_cast<int>(expected.size()), argc);
    for (int i = 0; i < argc; ++i)
        EXPECT_EQ(expected[i], args[i]) << i;
    EXPECT_EQ(nullptr, args[argc]);
}

// Relative names resolve against C:\w. Going up stops at the drive's root, so "..\..\..\x" from w
// ends at C:\x and "Z:\..\.." at "/"; "C:y.zrs" without a backslash is relative to w; doubled
// separators, "." parts and a trailing backslash vanish; a leading "\\?\" is stripped.
TEST_F(PathsTest, ProgramToHost) {
    struct Row {
        const char *program;
        std::string host;
    } rows[] = {
        {"demo.zrs", work_ + "/demo.zrs"},
        {"sub/x.zrs", work_ + "/sub/x.zrs"},
        {"..\\..\\..\\x", croot_ + "/x"},
        {"\\x\\y", croot_ + "/x/y"},
        {"C:y.zrs", work_ + "/y.zrs"},
        {"c:y.zrs", work_ + "/y.zrs"},
        {"C:\\w\\\\demo.zrs", work_ + "/demo.zrs"},
        {"Z:\\opt\\x", "/opt/x"},
        {"z:\\opt\\.\\x\\", "/opt/x"},
        {"C:\\..\\x", croot_ + "/x"},
        {"C:/w//a/./b/../c", work_ + "/a/c"},
        {"Z:y", "/y"},
        {"Z:\\..\\..", "/"},
        {".", work_},
        {"\\\\?\\C:\\w\\demo.zrs", work_ + "/demo.zrs"},
        {"\\\\?\\Z:\\opt\\x", "/opt/x"},
    };
    // PlatformToHost must succeed for every row; PlatformJoinHost then gives one host string to
    // compare.
    for (const Row &row : rows) {
        zrhostpath path;
        ASSERT_TRUE(PlatformToHost(row.program, &path)) << row.program;
        EXPECT_EQ(row.host, PlatformJoinHost(path)) << row.program;
    }
}

// Unmapped drive letters give ERROR_PATH_NOT_FOUND, every server form (\\srv, \\?\UNC, //srv)
// ERROR_BAD_NETPATH, and wildcards, the characters < | " : or a control byte in a name
// ERROR_INVALID_NAME.
TEST_F(PathsTest, ProgramPathErrors) {
    struct Row {
        const char *program;
        DWORD error;
    } rows[] = {
        {"D:\\x", ERROR_PATH_NOT_FOUND},          {"d:x", ERROR_PATH_NOT_FOUND},
        {"\\\\srv\\share\\x", ERROR_BAD_NETPATH}, {"\\\\?\\UNC\\srv\\x", ERROR_BAD_NETPATH},
        {"//srv/share/x", ERROR_BAD_NETPATH},     {"a*.zrs", ERROR_INVALID_NAME},
        {"a?.zrs", ERROR_INVALID_NAME},           {"C:\\w\\a<b", ERROR_INVALID_NAME},
        {"C:\\w\\a|b", ERROR_INVALID_NAME},       {"a\"b", ERROR_INVALID_NAME},
        {"C:\\w\\a:b", ERROR_INVALID_NAME},       {"a\x01z", ERROR_INVALID_NAME},
    };
    for (const Row &row : rows) {
        // Clearing the error first makes sure the code compared was set by this open.
        SetLastError(0);
        HANDLE h = CreateFileA(row.program, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                               FILE_ATTRIBUTE_NORMAL, nullptr);
        EXPECT_EQ(INVALID_HANDLE_VALUE, h) << row.program;
        EXPECT_EQ(row.error, GetLastError()) << row.program;
    }
}

// Opening through the translation reaches the host files of the rows above.
TEST_F(PathsTest, OpensReachTranslatedFiles) {
    // Each file holds distinct text, so reading it back proves which host file the translated name
    // reached.
    MakeFolder(work_ + "/sub");
    WriteHost(work_ + "/demo.zrs", "demo");
    WriteHost(work_ + "/sub/x.zrs", "subx");
    WriteHost(croot_ + "/top", "top");
    struct Row {
        const char *program;
        const char *content;
    } rows[] = {
        {"demo.zrs", "demo"},   {"sub/x.zrs", "subx"},  {"..\\..\\..\\top", "top"},
        {"\\top", "top"},       {"C:demo.zrs", "demo"}, {"C:\\w\\\\demo.zrs", "demo"},
        {"C:\\..\\top", "top"},
    };
    for (const Row &row : rows) {
        HANDLE h = CreateFileA(row.program, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                               FILE_ATTRIBUTE_NORMAL, nullptr);
        ASSERT_NE(INVALID_HANDLE_VALUE, h) << row.program << " error " << GetLastError();
        // Only 15 bytes are read into a zeroed 16-byte buffer, so the text stays terminated for
        // EXPECT_STREQ.
        char buffer[16] = {};
        DWORD n = 0;
        EXPECT_TRUE(ReadFile(h, buffer, sizeof buffer - 1, &n, nullptr));
        EXPECT_STREQ(row.content, buffer) << row.program;
        EXPECT_TRUE(CloseHandle(h));
    }
}

TEST_F(PathsTest, DriveMapSetAndReset) {
    MakeFolder(base_ + "/d");
    WriteHost(base_ + "/d/f.txt", "on d");
    // A setter's folder is made canonical: trailing slashes and links go.
    ASSERT_EQ(0, symlink(base_.c_str(), (base_ + "/link").c_str()));
    // The letter is given in lower case and the folder through a link with a trailing slash, yet
    // the lookup by 'D' must return the plain canonical base_/d.
    PlatformSetDriveRoot('d', (base_ + "/link/d/").c_str());
    std::string root;
    ASSERT_TRUE(PlatformDriveRoot('D', &root));
    EXPECT_EQ(base_ + "/d", root);
    // "F.TXT" differs in case from the stored f.txt and is still found; a plain file reports
    // FILE_ATTRIBUTE_ARCHIVE.
    DWORD attributes = GetFileAttributesA("D:\\F.TXT");
    EXPECT_EQ(FILE_ATTRIBUTE_ARCHIVE, attributes);

    // C: set through a link still gives C:\w for the physical working folder.
    PlatformSetDriveRoot('C', (base_ + "/link/c").c_str());
    EXPECT_EQ("C:\\w", CurrentDirectory());

    // A null folder removes the mapping, after which D: paths fail with ERROR_PATH_NOT_FOUND.
    PlatformSetDriveRoot('D', nullptr);
    EXPECT_EQ(INVALID_FILE_ATTRIBUTES, GetFileAttributesA("D:\\f.txt"));
    EXPECT_EQ(static_cast<DWORD>(ERROR_PATH_NOT_FOUND), GetLastError());

    // Back to the start: C: is the build setting, Z: is "/".
    PlatformResetDriveMap();
    // After the reset C: is "/", so the working folder's program path becomes "C:" followed by its
    // whole host path with backslashes.
    ASSERT_TRUE(PlatformDriveRoot('c', &root));
    EXPECT_EQ("/", root);
    ASSERT_TRUE(PlatformDriveRoot('Z', &root));
    EXPECT_EQ("/", root);
    EXPECT_FALSE(PlatformDriveRoot('D', &root));
    EXPECT_EQ(Backslashes("C:" + work_), CurrentDirectory());
}

// Rows 0, 3 and 4 are too small for "C:\w" and its terminator: the call returns the 5 bytes needed
// and must leave every 'Q' in place; from 5 up it returns the length 4 without the terminator.
TEST_F(PathsTest, CurrentDirectoryBufferSizes) {
    struct Row {
        DWORD n;
        DWORD result;
        const char *text; // NULL: nothing written
    } rows[] = {
        {0, 5, nullptr}, {3, 5, nullptr}, {4, 5, nullptr}, {5, 4, "C:\\w"}, {64, 4, "C:\\w"},
    };
    for (const Row &row : rows) {
        char buffer[64];
        memset(buffer, 'Q', sizeof buffer);
        EXPECT_EQ(row.result, GetCurrentDirectoryA(row.n, buffer)) << row.n;
        if (row.text) {
            EXPECT_STREQ(row.text, buffer);
        } else {
            for (char c : buffer)
                ASSERT_EQ('Q', c) << row.n;
        }
    }
}

// The working folder is removed after entering it, so GetCurrentDirectoryA must return zero with
// ERROR_FILE_NOT_FOUND instead of a stale name.
TEST_F(PathsTest, CurrentDirectoryRemoved) {
    MakeFolder(work_ + "/gone");
    ASSERT_EQ(0, chdir((work_ + "/gone").c_str()));
    ASSERT_EQ(0, rmdir((work_ + "/gone").c_str()));
    char buffer[64];
    SetLastError(0);
    EXPECT_EQ(0u, GetCurrentDirectoryA(sizeof buffer, buffer));
    EXPECT_EQ(static_cast<DWORD>(ERROR_FILE_NOT_FOUND), GetLastError());
}

} // namespace
