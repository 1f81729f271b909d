// Directory listing: order, patterns, attributes and errors.
#include <algorithm>
#include <cctype>
#include <cerrno>
#include <string>
#include <vector>

#include "platform/crt.h"
#include "platform/win32.h"
#include "platform_fixture.h"

namespace {

// The name with its drive letter in lower case.
std::string Lower(std::string name) {
    name[0] = char(tolower(static_cast<unsigned char>(name[0])));
    return name;
}

// Every name FindFirstFileA/FindNextFileA give for pattern; the last error
// when the first call fails is returned through *error.
std::vector<std::string> List(const char *pattern, DWORD *error = nullptr) {
    std::vector<std::string> names;
    WIN32_FIND_DATAA data;
    SetLastError(0);
    HANDLE h = FindFirstFileA(pattern, &data);
    if (error)
        *error = h == INVALID_HANDLE_VALUE ? GetLastError() : 0;
    if (h == INVALID_HANDLE_VALUE)
        return names;
    do
        names.push_back(data.cFileName);
    while (FindNextFileA(h, &data));
    EXPECT_EQ(static_cast<DWORD>(ERROR_NO_MORE_FILES), GetLastError());
    EXPECT_TRUE(FindClose(h));
    return names;
}

using FindTest = PlatformFolderTest;

// The names without x.txt where one folder cannot hold it beside X.TXT
// (MakeZrsFolder leaves it out there).
std::vector<std::string> Held(std::vector<std::string> names) {
    if (ZR_TEST_REAL_DRIVES)
        names.erase(std::remove(names.begin(), names.end(), "x.txt"), names.end());
    return names;
}

TEST_F(FindTest, ListingOrder) {
    MakeZrsFolder();
    std::vector<std::string> expected = {".",   "..",    "A.ZRS", "b.Zrs",   "Data.BIN",
                                         "Sub", "X.TXT", "x.txt", "\xC9.zrs"};
    EXPECT_EQ(Held(expected), List(Work("*").c_str()));
}

TEST_F(FindTest, CrtListing) {
    if (ZR_TEST_REAL_DRIVES)
        GTEST_SKIP() << "Wine's _findclose reports success for a handle already closed";
    MakeZrsFolder();
    _finddata_t data;
    intptr_t h = _findfirst("*.zrs", &data);
    ASSERT_NE(-1, h);
    std::vector<std::string> names;
    do
        names.push_back(data.name);
    while (_findnext(h, &data) == 0);
    EXPECT_EQ(ENOENT, errno);
    EXPECT_EQ(0, _findclose(h));
    EXPECT_EQ((std::vector<std::string>{"A.ZRS", "b.Zrs", "\xC9.zrs"}), names);

    errno = 0;
    EXPECT_EQ(-1, _findfirst("*.none", &data));
    EXPECT_EQ(ENOENT, errno);
    EXPECT_EQ(-1, _findclose(h));
}

TEST_F(FindTest, Patterns) {
    MakeZrsFolder();
    WriteHost(work_ + "/Sub/in.txt", "in");
    std::string upperW = Work("");
    upperW[upperW.size() - 2] = 'W';
    struct Row {
        std::string pattern;
        std::vector<std::string> names;
    } rows[] = {
        {"*.*", {".", "..", "A.ZRS", "b.Zrs", "Data.BIN", "Sub", "X.TXT", "x.txt", "\xC9.zrs"}},
        {"?.txt", {"X.TXT", "x.txt"}},
        {"d*", {"Data.BIN"}},
        {"*.ZRS", {"A.ZRS", "b.Zrs", "\xC9.zrs"}},
        {"\xE9*", {"\xC9.zrs"}},
        {Lower(upperW) + "x.*", {"X.TXT", "x.txt"}},
        {"sub/*", {".", "..", "in.txt"}},
        {"*a*", {"A.ZRS", "Data.BIN"}},
        {"?", {"."}},
        {"*.?i?", {"Data.BIN"}},
        // ".*" at the end also matches a name without an extension.
        {"sub.*", {"Sub"}},
        {"x.txt.*", {"X.TXT", "x.txt"}},
        {"?ub.*", {"Sub"}},
        // A pattern loses its trailing dots and blanks as any last name does.
        {"*.", {".", "..", "A.ZRS", "b.Zrs", "Data.BIN", "Sub", "X.TXT", "x.txt", "\xC9.zrs"}},
        {"s*. ", {"Sub"}},
        {"sub.", {"Sub"}},
        {"sub./*.txt", {"in.txt"}},
        // Without wildcards, one lookup that gives the stored name; the dots
        // and blanks that end a name are dropped.
        {"a.zrs", {"A.ZRS"}},
        {"SUB", {"Sub"}},
        {"a.zrs.", {"A.ZRS"}},
        {"A.ZRS ", {"A.ZRS"}},
        {"Data.BIN. .", {"Data.BIN"}},
    };
    for (const Row &row : rows)
        EXPECT_EQ(Held(row.names), List(row.pattern.c_str())) << row.pattern;
}

// A drive's root folder lists no "." and "..".
TEST_F(FindTest, DriveRootHasNoDotEntries) {
    if (ZR_TEST_REAL_DRIVES)
        GTEST_SKIP() << "needs a drive whose root is its scratch folder; the real C:'s root is "
                        "the machine's";
    WriteHost(croot_ + "/top.txt", "t");
    EXPECT_EQ((std::vector<std::string>{"top.txt", "w"}), List("C:\\*"));
    EXPECT_EQ((std::vector<std::string>{"top.txt", "w"}), List("\\*.*"));
    EXPECT_EQ((std::vector<std::string>{".", ".."}), List("*"));
}

TEST_F(FindTest, Errors) {
    MakeZrsFolder();
    struct Row {
        std::string pattern;
        DWORD error;
        bool wineDiffers = false; // the error code Wine answers is another
    } rows[] = {
        {"*.none", ERROR_FILE_NOT_FOUND},
        {"c.zrs", ERROR_FILE_NOT_FOUND},
        {"nodir\\*", ERROR_PATH_NOT_FOUND},
        {"nodir\\a\\*", ERROR_PATH_NOT_FOUND},
        {"A.ZRS\\*", ERROR_PATH_NOT_FOUND, true}, // Wine: ERROR_INVALID_NAME
        {"S*\\x", ERROR_INVALID_NAME},
        {"*:*", ERROR_INVALID_NAME},
        {Work(""), ERROR_FILE_NOT_FOUND},
        {Work("sub/"), ERROR_FILE_NOT_FOUND},
        {"D:\\*", ERROR_PATH_NOT_FOUND},
        {"\\\\srv\\share\\*", ERROR_BAD_NETPATH, true}, // Wine: ERROR_PATH_NOT_FOUND
    };
    for (const Row &row : rows) {
        DWORD error = 0;
        EXPECT_TRUE(List(row.pattern.c_str(), &error).empty()) << row.pattern;
        if (!ZR_TEST_REAL_DRIVES || !row.wineDiffers) {
            EXPECT_EQ(row.error, error) << row.pattern;
        }
    }
}

// Host names that Windows form cannot address are not listed.
TEST_F(FindTest, SkipsNamesWithBackslash) {
    if (ZR_TEST_REAL_DRIVES)
        GTEST_SKIP() << "a Windows name cannot hold a backslash";
    WriteHost(work_ + "/back\\slash", "b");
    WriteHost(work_ + "/plain", "p");
    EXPECT_EQ((std::vector<std::string>{".", "..", "plain"}), List("*"));
}

} // namespace
