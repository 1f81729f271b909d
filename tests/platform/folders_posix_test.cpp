// Kept folder listings: with them a folder is read once for any number of
// lookups, every lookup finds what reading the folder each time finds, the
// entries the layer itself makes, renames and removes are found at once, and
// a folder changed by anyone else is read again.
#include <fcntl.h>
#include <sys/stat.h>

#include <string>
#include <vector>

#include "platform/crt.h"
#include "platform/testing.h"
#include "platform/win32.h"
#include "platform_fixture.h"

namespace {

class FolderListingTest : public PlatformFolderTest {
  protected:
    void TearDown() override {
        PlatformKeepFolderListings(false);
        PlatformFolderTest::TearDown();
    }

    // Moves w's times to a value of their own, so that a change made
    // behind the layer's back cannot share the stamp of the one before.
    void Touch(time_t seconds) {
        struct timespec times[2] = {{seconds, 0}, {seconds, 0}};
        ASSERT_EQ(0, utimensat(AT_FDCWD, work_.c_str(), times, 0));
    }
};

// The stored name a lookup finds (FindFirstFileA of a name without
// wildcards), or "-" when there is none.
std::string Found(const std::string &name) {
    WIN32_FIND_DATAA data;
    HANDLE h = FindFirstFileA(name.c_str(), &data);
    if (h == INVALID_HANDLE_VALUE)
        return "-";
    FindClose(h);
    return data.cFileName;
}

// The names a pattern lists, in order.
std::string Listed(const char *pattern) {
    std::string names;
    WIN32_FIND_DATAA data;
    HANDLE h = FindFirstFileA(pattern, &data);
    if (h == INVALID_HANDLE_VALUE)
        return "-";
    do
        names += std::string(data.cFileName) + "|";
    while (FindNextFileA(h, &data));
    FindClose(h);
    return names;
}

TEST_F(FolderListingTest, FindWhatAFreshReadFinds) {
    MakeZrsFolder();
    WriteHost(work_ + "/Sub/Deep.txt", "deep");
    const char *names[] = {"a.zrs",  "B.ZRS",         "x.TXT",      "X.txt", "DATA.bin",
                           "sub",    "SUB\\deep.TXT", "\xE9.ZRS",   "nope",  "sub\\nope",
                           "x.txt.", "..\\w\\A.zrs",  "nope\\x.txt"};
    const char *patterns[] = {"*", "*.zrs", "x*", "SUB\\*", "?.TXT", "*.*"};
    std::vector<std::string> fresh;
    for (const char *name : names)
        fresh.push_back(Found(name));
    for (const char *pattern : patterns)
        fresh.push_back(Listed(pattern));
    EXPECT_EQ("X.TXT", fresh[2]);
    EXPECT_EQ("X.TXT", fresh[3]);
    PlatformKeepFolderListings(true);
    for (int pass = 0; pass < 2; ++pass) {
        size_t i = 0;
        for (const char *name : names)
            EXPECT_EQ(fresh[i++], Found(name)) << name;
        for (const char *pattern : patterns)
            EXPECT_EQ(fresh[i++], Listed(pattern)) << pattern;
    }
}

// Lookups of names that differ in case from the stored ones, and of new
// names, in a folder of 300 files, among the layer's own changes: one read.
TEST_F(FolderListingTest, OneReadForTheRunsOwnChanges) {
    for (int i = 0; i < 300; ++i)
        WriteHost(work_ + "/f" + std::to_string(i) + ".txt", "x");
    auto lookups = [] {
        for (int i = 0; i < 300; ++i) {
            std::string upper = "F" + std::to_string(i) + ".TXT";
            EXPECT_NE(INVALID_FILE_ATTRIBUTES, GetFileAttributesA(upper.c_str())) << upper;
            EXPECT_EQ(INVALID_FILE_ATTRIBUTES, GetFileAttributesA(("G" + upper).c_str()));
        }
    };
    unsigned long before = PlatformFolderReads();
    lookups();
    EXPECT_GE(PlatformFolderReads() - before, 600u);

    PlatformKeepFolderListings(true);
    before = PlatformFolderReads();
    lookups();
    // A new file, a temporary file put in place of an output, a rename that
    // changes the case of a name, a deletion, a folder made and removed.
    HANDLE h = CreateFileA("New.log", GENERIC_WRITE, 0, nullptr, CREATE_NEW, 0, nullptr);
    ASSERT_NE(INVALID_HANDLE_VALUE, h);
    CloseHandle(h);
    EXPECT_EQ("New.log", Found("NEW.LOG"));
    char temp[MAX_PATH];
    ASSERT_NE(0u, GetTempFileNameA(".", "zrc", 0, temp));
    EXPECT_EQ(std::string(temp).substr(2), Found(temp));
    ASSERT_TRUE(MoveFileExA(temp, "out.ZRC", MOVEFILE_REPLACE_EXISTING));
    EXPECT_EQ("out.ZRC", Found("OUT.zrc"));
    EXPECT_EQ("-", Found(temp));
    ASSERT_NE(0u, GetTempFileNameA(".", "zrc", 0, temp));
    ASSERT_TRUE(MoveFileExA(temp, "OUT.zrc", MOVEFILE_REPLACE_EXISTING));
    EXPECT_EQ("out.ZRC|", Listed("out.*"));
    ASSERT_TRUE(MoveFileA("f7.txt", "F7.TXT"));
    EXPECT_EQ("F7.TXT", Found("f7.txt"));
    ASSERT_TRUE(DeleteFileA("f8.TXT"));
    EXPECT_EQ("-", Found("F8.txt"));
    ASSERT_TRUE(CreateDirectoryA("Made", nullptr));
    EXPECT_EQ("Made", Found("MADE"));
    ASSERT_TRUE(RemoveDirectoryA("made"));
    EXPECT_EQ("-", Found("MADE"));
    EXPECT_EQ("f100.txt|f101.txt|f102.txt|f103.txt|f104.txt|f105.txt|f106.txt|f107.txt|f108.txt|"
              "f109.txt|",
              Listed("F10?.TXT"));
    EXPECT_EQ(1u, PlatformFolderReads() - before);
    EXPECT_EQ("F7.TXT|", Listed("f7.*"));
    EXPECT_EQ("-", Listed("f8.*"));
}

// Entries made or removed behind the layer's back change the folder's
// stamp: the folder is read again.
TEST_F(FolderListingTest, OtherChangesReadAgain) {
    MakeZrsFolder();
    PlatformKeepFolderListings(true);
    EXPECT_EQ("-", Found("LATE.txt"));
    EXPECT_EQ("-", Listed("l*"));
    WriteHost(work_ + "/Late.TXT", "late");
    Touch(1000);
    EXPECT_EQ("Late.TXT", Found("LATE.txt"));
    EXPECT_EQ("Late.TXT|", Listed("l*"));
    ASSERT_EQ(0, unlink((work_ + "/Late.TXT").c_str()));
    Touch(2000);
    EXPECT_EQ("-", Found("LATE.txt"));
    EXPECT_EQ("-", Listed("l*"));
}

} // namespace
