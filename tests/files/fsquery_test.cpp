// File-system queries over a fixture tree under C:\data.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>

#include "files/zrfile.h"
#include "tests/files/file_fixture.h"
#include "tests/support/run_program.h"
#include "tests/support/scratch.h"

namespace {

// A POSIX TZ string that carries its own summer-time switch rules, so offsets come out the same on
// any host; the GetTime and SetTime tests install it through ZoneRule, and the stat child process
// gets it in its environment, so the library and the host tool work in one zone.
const char kCetRule[] = "CET-1CEST,M3.5.0,M10.5.0/3";

// Copies the item's exact bytes, embedded zeros included. A value that ZR_IsItemValue rejects
// gives the text <null>, so a failed call shows plainly in an EXPECT_EQ message instead of
// comparing as an empty string.
std::string Text(zrvalue v) {
    if (!ZR_IsItemValue(v))
        return "<null>";
    return std::string(ZR_ItemData(v), ZR_ItemLength(v));
}

// Sets TZ for the test's life; rules need no time-zone database.
class ZoneRule {
  public:
    // Remembers whether TZ was set, and its text, before replacing it; tzset makes the C library
    // take the new TZ before any conversion runs.
    explicit ZoneRule(const char *rule) {
        const char *old = getenv("TZ");
        hadOld_ = old != nullptr;
        if (old)
            old_ = old;
        setenv("TZ", rule, 1);
        tzset();
    }
    // Puts back the earlier TZ, or removes it when there was none, then calls tzset again so tests
    // run later in the same process see the host's zone.
    ~ZoneRule() {
        if (hadOld_)
            setenv("TZ", old_.c_str(), 1);
        else
            unsetenv("TZ");
        tzset();
    }

  private:
    // Keeps an unset TZ apart from one set to an empty string, since getenv gives null for the one
    // and an empty text for the other, so the destructor restores the exact earlier state.
    bool hadOld_ = false;
    std::string old_;
};

class FsQueryTest : public OwnDriveTest {
  protected:
    // Removes data and a left behind by an earlier run first, because the mkdir below is asserted
    // to succeed and would fail on an existing folder.
    void SetUp() override {
        OwnDriveTest::SetUp();
        // An ASSERT failing inside the base SetUp only returns from that function, so this check
        // keeps the tree from being built on a drive that was not set up.
        if (HasFatalFailure())
            return;
        RemoveTree(Host("data"));
        RemoveTree(Host("a"));
        ASSERT_EQ(mkdir(Host("data").c_str(), 0777), 0);
        for (const char *name :
             {"data/a.txt", "data/B.TXT", "data/c.log", "data/.h.txt", "data/ro.txt"})
            Write(name, std::string("content of ") + name);
        // The mode is set after Write, which needs the file writable; ro.txt then serves listing
        // flag 1 and the refusals of SetTime, delete and open for writing.
        chmod(Host("data/ro.txt").c_str(), 0444);
        // A folder with a file-like name, so the *.txt listing, DirRemove by that name and delete
        // all meet a folder.
        mkdir(Host("data/d.txt").c_str(), 0777);
        mkdir(Host("data/sub").c_str(), 0777);
    }

    // Removes the same folders SetUp cleared, and root_, before the base teardown runs.
    void TearDown() override {
        RemoveTree(Host("data"));
        RemoveTree(Host("a"));
        RemoveTree(root_);
        FileTest::TearDown();
    }

    // Sets both the access time and the modification time to whole seconds on the host file; an
    // ASSERT failing here ends only this helper, so the test itself goes on.
    void SetMtime(const char *name, time_t seconds) {
        struct timespec times[2] = {{seconds, 0}, {seconds, 0}};
        ASSERT_EQ(utimensat(AT_FDCWD, Host(name).c_str(), times, 0), 0);
    }

    // Gives -1 when stat fails, so a file that is gone compares unequal to any real modification
    // time.
    time_t Mtime(const char *name) {
        struct stat st;
        if (stat(Host(name).c_str(), &st) != 0)
            return -1;
        return st.st_mtime;
    }
};

// The expected listings show how flags act on this tree. Flag 0 leaves out ro.txt, .h.txt and the
// folder d.txt; 1 adds ro.txt, 2 adds .h.txt and 3 adds both; 4 adds nothing here; 16 gives only
// folders, with . and .. for a bare *. Names end in CRLF, and a.txt comes before B.TXT, which a
// byte-wise sort would reverse. A pattern that matches nothing and a missing folder both give the
// null handle rather than an empty text.
TEST_F(FsQueryTest, ListingsFilterByPatternAndAttributes) {
    struct Row {
        const char *pattern;
        uint32_t flags;
        const char *expected; // null: the null handle
    };
    const Row rows[] = {
        {"C:\\data\\*.txt", 0, "a.txt\r\nB.TXT\r\n"},
        {"C:\\data\\*.txt", 1, "a.txt\r\nB.TXT\r\nro.txt\r\n"},
        {"C:\\data\\*.txt", 2, ".h.txt\r\na.txt\r\nB.TXT\r\n"},
        {"C:\\data\\*.txt", 3, ".h.txt\r\na.txt\r\nB.TXT\r\nro.txt\r\n"},
        {"C:\\data\\*.txt", 4, "a.txt\r\nB.TXT\r\n"},
        {"C:\\data\\*.txt", 16, "d.txt\r\n"},
        {"C:\\data\\*", 16, ".\r\n..\r\nd.txt\r\nsub\r\n"},
        {"C:\\data\\*.none", 0, nullptr},
        {"C:\\data\\?.LOG", 0, "c.log\r\n"},
        {"C:\\missing\\*", 0, nullptr},
    };
    for (const Row &row : rows) {
        // No instance is passed. As the ?.LOG row shows, ? matches one character and the match
        // ignores case.
        zrvalue listed = ZR_FileListDirectory(nullptr, row.pattern, row.flags);
        SCOPED_TRACE(std::string(row.pattern) + " flags " + std::to_string(row.flags));
        if (!row.expected) {
            EXPECT_EQ(listed, ZR_NULL_HANDLE);
            continue;
        }
        EXPECT_EQ(Text(listed), row.expected);
        // Interned: the same text made again is the same item.
        zrvalue again = ZR_ItemAddText(row.expected, int64_t(strlen(row.expected)), 0);
        EXPECT_EQ(again, listed);
        ZR_ItemRelease(again);
        ZR_ItemRelease(listed);
    }
}

TEST_F(FsQueryTest, ListingGrowsPastOneBlockAndRefusesLongPatterns) {
    std::string expected;
    // Each name is 31 characters plus CRLF, 33 bytes, so 600 names give 19,800 bytes of listing;
    // name + 9 skips the 9-character data/sub/ prefix.
    for (int i = 0; i < 600; ++i) {
        char name[64];
        snprintf(name, sizeof name, "data/sub/entry-with-a-long-name-%04d.bin", i);
        Write(name, "");
        expected += std::string(name + 9) + "\r\n";
    }
    // Guards the premise: the listing must need more than two 8192-byte blocks for the test to
    // exercise growth.
    ASSERT_GT(expected.size(), 8192u * 2);
    zrvalue listed = ZR_FileListDirectory(nullptr, "C:\\data\\sub\\*.bin", 0);
    EXPECT_EQ(Text(listed), expected);
    ZR_ItemRelease(listed);

    // The pattern is 1,110 characters long; even when folders are asked for, the call must give
    // the null handle.
    std::string longPattern = "C:\\data\\" + std::string(1100, 'x') + "\\*";
    EXPECT_EQ(ZR_FileListDirectory(nullptr, longPattern.c_str(), 16), ZR_NULL_HANDLE);
}

// FileExists accepts a wildcard and a disk: prefix and matches case-insensitively. FileIsDirectory
// gives false for a trailing backslash and for a null name. DirExists accepts the trailing
// backslash and mixed case but rejects a file.
TEST_F(FsQueryTest, ExistenceAndFolderTests) {
    EXPECT_TRUE(ZR_FileExists(nullptr, "C:\\data\\*.txt"));
    EXPECT_TRUE(ZR_FileExists(nullptr, "disk:C:\\DATA\\A.TXT"));
    EXPECT_FALSE(ZR_FileExists(nullptr, "C:\\data\\zz"));
    EXPECT_TRUE(ZR_FileIsDirectory(nullptr, "C:\\data"));
    EXPECT_FALSE(ZR_FileIsDirectory(nullptr, "C:\\data\\"));
    EXPECT_FALSE(ZR_FileIsDirectory(nullptr, "C:\\data\\a.txt"));
    EXPECT_FALSE(ZR_FileIsDirectory(nullptr, nullptr));
    EXPECT_TRUE(ZR_DirExists(nullptr, "C:\\data\\"));
    EXPECT_TRUE(ZR_DirExists(nullptr, "C:\\Data\\Sub"));
    EXPECT_FALSE(ZR_DirExists(nullptr, "C:\\data\\a.txt"));
    EXPECT_FALSE(ZR_DirExists(nullptr, "C:\\data\\zz"));
}

// A zeroed instance and a null one both give local time, and with utc set the same instant comes
// out 10,000 lower. The July stamp falls in summer time, so its local value uses that offset, not
// the one in force when the test runs.
TEST_F(FsQueryTest, GetTimeUsesTheOffsetOfTheInstant) {
    ZoneRule zone(kCetRule);
    zrinstance local = {};
    zrinstance utc = {};
    utc.utc = 1;
    SetMtime("data/a.txt", 1677917287); // 2023-03-04 09:08:07 CET
    EXPECT_EQ(ZR_FileGetTime(&local, "C:\\data\\a.txt", nullptr), 86888494068228791);
    EXPECT_EQ(ZR_FileGetTime(nullptr, "C:\\data\\a.txt", nullptr), 86888494068228791);
    EXPECT_EQ(ZR_FileGetTime(&utc, "C:\\data\\a.txt", nullptr), 86888494068218791);
    SetMtime("data/B.TXT", 1719830096); // 2024-07-01 12:34:56 CEST
    EXPECT_EQ(ZR_FileGetTime(&local, "C:\\data\\b.txt", nullptr), 86933148843237952);
    // The same path as 16-bit characters ending in a zero, used when the narrow name is null.
    const uint16_t wide[] = {'C', ':', '\\', 'd', 'a', 't', 'a', '\\', 'a', '.', 't', 'x', 't', 0};
    EXPECT_EQ(ZR_FileGetTime(&local, nullptr, wide), 86888494068228791);
    // A missing file, a file named with a trailing backslash and two null names all give 0.
    EXPECT_EQ(ZR_FileGetTime(&local, "C:\\data\\zz", nullptr), 0);
    // Only a folder takes a trailing backslash.
    EXPECT_EQ(ZR_FileGetTime(&local, "C:\\data\\a.txt\\", nullptr), 0);
    EXPECT_EQ(ZR_FileGetTime(&local, nullptr, nullptr), 0);

    // The ByItem form takes a slot holding the name item; ZR_SlotRelease drops that reference
    // through the slot.
    zrvalue name = ZR_ItemAddCString("C:\\data\\a.txt", 0);
    EXPECT_EQ(ZR_FileGetTimeByItem(&local, &name), 86888494068228791);
    ZR_SlotRelease(&name);
}

// The date is a YYYYMMDD integer and the time is HHMMSS, so 20230304 and 90807 stamp 09:08:07
// local time, the same instant SetMtime used in the GetTime test.
TEST_F(FsQueryTest, SetTimeStampsLocalTimeAndRefusesInvalidDates) {
    ZoneRule zone(kCetRule);
    zrinstance inst = {};
    EXPECT_EQ(ZR_FileSetTime(&inst, "C:\\data\\a.txt", 20230304, 90807), 0);
    EXPECT_EQ(Mtime("data/a.txt"), 1677917287);
    EXPECT_EQ(ZR_FileGetTime(&inst, "C:\\data\\a.txt", nullptr), 86888494068228791);

    // Outside reference: the host's own formatting under the same rule.
    ProgramOptions cet;
    cet.environment = {std::string("TZ=") + kCetRule};
    // %y prints the modification time in the zone that TZ gives; its first 19 characters hold the
    // date and time without the fraction and the offset.
    ProgramRun stat = RunProgram({"stat", "-c", "%y", Host("data/a.txt")}, cet);
    ASSERT_EQ(stat.exitCode, 0) << stat.out;
    EXPECT_EQ(stat.out.substr(0, 19), "2023-03-04 09:08:07");

    struct Row {
        const char *name;
        int32_t date;
        int32_t time;
    };
    // Refused in turn: month 13, February 29 of a common year, hour 25, minute 60 (86007), a
    // negative date, 1600-12-31, the read-only file and a missing file.
    const Row refused[] = {
        {"C:\\data\\a.txt", 20231304, 90807},  {"C:\\data\\a.txt", 20230229, 90807},
        {"C:\\data\\a.txt", 20230304, 250000}, {"C:\\data\\a.txt", 20230304, 86007},
        {"C:\\data\\a.txt", -20230304, 90807}, {"C:\\data\\a.txt", 16001231, 0},
        {"C:\\data\\ro.txt", 20230304, 90807}, {"C:\\data\\zz", 20230304, 90807},
    };
    for (const Row &row : refused) {
        SCOPED_TRACE(std::string(row.name) + " " + std::to_string(row.date) + " " +
                     std::to_string(row.time));
        // Both mtimes are read before each try, so every refusal is checked to leave all files
        // untouched, not only the one named.
        time_t before = Mtime("data/a.txt"), beforeRo = Mtime("data/ro.txt");
        EXPECT_EQ(ZR_FileSetTime(&inst, row.name, row.date, row.time), 1);
        EXPECT_EQ(Mtime("data/a.txt"), before);
        EXPECT_EQ(Mtime("data/ro.txt"), beforeRo);
    }

    // With utc set the stamp is taken as UTC, and the 2024 leap day is accepted, unlike the 2023
    // one above.
    inst.utc = 1;
    EXPECT_EQ(ZR_FileSetTime(&inst, "C:\\data\\c.log", 20240229, 235959), 0);
    EXPECT_EQ(Mtime("data/c.log"), 1709251199); // 2024-02-29 23:59:59 UTC
}

// DirRemove returns 0 on success and a nonzero code otherwise; the code differs for a non-empty
// folder and for a file. D.TXT removes the folder d.txt because names match case-insensitively.
TEST_F(FsQueryTest, FolderWrappers) {
    Write("data/sub/inner", "x");
    EXPECT_EQ(ZR_DirRemove(nullptr, "C:\\data\\sub"), 145u);
    EXPECT_EQ(ZR_DirRemove(nullptr, "C:\\data\\c.log"), 267u);
    EXPECT_EQ(ZR_DirRemove(nullptr, "C:\\data\\D.TXT"), 0u);
    struct stat st;
    EXPECT_NE(stat(Host("data/d.txt").c_str(), &st), 0);

    // DirSetCurrent changes the process's working directory, so the directory is saved here and
    // restored with chdir before the handle checks.
    char saved[4096];
    ASSERT_NE(getcwd(saved, sizeof saved), nullptr);
    EXPECT_NE(ZR_DirSetCurrent(nullptr, "C:\\DATA\\sub"), 0);
    char current[512];
    // The return is the length written without its terminator; the buffer size of 0 further down
    // gives 0.
    uint32_t n = ZR_DirGetCurrent(nullptr, current, sizeof current);
    EXPECT_EQ(n, strlen(current));
    // A relative name now resolves in data\sub, where inner was written.
    EXPECT_TRUE(ZR_FileExists(nullptr, "inner"));
    // A file is refused as the current folder, with the same code that DirRemove gave for a file.
    EXPECT_EQ(ZR_DirSetCurrent(nullptr, "C:\\data\\a.txt"), 0);
    EXPECT_EQ(GetLastError(), 267u);
    EXPECT_EQ(chdir(saved), 0);
    EXPECT_EQ(ZR_DirGetCurrent(nullptr, current, 0), 0u);

    HANDLE h = CreateFileA("C:\\data\\a.txt", GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                           FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(h, INVALID_HANDLE_VALUE);
    // HandleClose takes the slot's address, closes the handle and clears the slot. A second call
    // on the cleared slot and a call with a null pointer are both accepted.
    void *slot = h;
    ZR_HandleClose(&slot);
    EXPECT_EQ(slot, nullptr);
    EXPECT_FALSE(CloseHandle(h)); // already closed
    ZR_HandleClose(&slot);
    ZR_HandleClose(nullptr);
}

TEST_F(FsQueryTest, MoveAndDeleteWrappers) {
    struct Row {
        const char *from; // null: delete `to`
        const char *to;
        int32_t ok;
        DWORD error;
    };
    const Row rows[] = {
        // An existing target in another case is never replaced.
        {"C:\\data\\a.txt", "C:\\data\\B.TXT", 0, ERROR_ALREADY_EXISTS},
        {"C:\\data\\a.txt", "C:\\data\\b.txt", 0, ERROR_ALREADY_EXISTS},
        {"C:\\data\\a.txt", "C:\\data\\sub", 0, ERROR_ALREADY_EXISTS},
        // Only the case changes: renamed.
        {"C:\\data\\a.txt", "C:\\data\\A.TXT", 1, 0},
        {"C:\\data\\gone.txt", "C:\\data\\x.txt", 0, ERROR_FILE_NOT_FOUND},
        {"C:\\data\\c.log", "C:\\data\\SUB\\c2.log", 1, 0},
        {nullptr, "C:\\data\\ro.txt", 0, ERROR_ACCESS_DENIED},
        {nullptr, "C:\\data\\d.txt", 0, ERROR_ACCESS_DENIED},
        {nullptr, "C:\\data\\gone.txt", 0, ERROR_FILE_NOT_FOUND},
        {nullptr, "C:\\data\\b.TXT", 1, 0},
    };
    for (const Row &row : rows) {
        // Cleared before each call, so a failing row's code can only come from that call.
        SetLastError(0);
        int32_t ok =
            row.from ? ZR_FileMove(nullptr, row.from, row.to) : ZR_FileDelete(nullptr, row.to);
        // Only truth is compared, since success may be any nonzero value.
        EXPECT_EQ(ok != 0, row.ok != 0) << (row.from ? row.from : "delete") << " " << row.to;
        if (!row.ok) {
            EXPECT_EQ(GetLastError(), row.error)
                << (row.from ? row.from : "delete") << " " << row.to;
        }
    }
    struct stat st;
    EXPECT_EQ(Read("data/A.TXT"), "content of data/a.txt");
    EXPECT_NE(stat(Host("data/a.txt").c_str(), &st), 0);
    EXPECT_NE(stat(Host("data/B.TXT").c_str(), &st), 0);
    EXPECT_EQ(Read("data/sub/c2.log"), "content of data/c.log");
    EXPECT_EQ(Read("data/ro.txt"), "content of data/ro.txt");
    EXPECT_EQ(stat(Host("data/d.txt").c_str(), &st), 0);
}

// opened is set to 7 before each call, so each check proves that the call wrote it.
TEST_F(FsQueryTest, OpenFromArgTakesTheTopCell) {
    zrinstance inst{};
    zrvalue cells[4];
    // The four cells are the stack's storage; the stack starts empty.
    ZR_InstanceInit(&inst, cells, 4);
    uint8_t opened = 7;
    // No argument, or an empty stack: nothing opened.
    EXPECT_EQ(ZR_FileOpenFromArg(&inst, 0, &opened, 0), 0u);
    EXPECT_EQ(opened, 0);
    opened = 7;
    EXPECT_EQ(ZR_FileOpenFromArg(&inst, 1, &opened, 0), 0u);
    EXPECT_EQ(opened, 0);
    // Neither empty case recorded an error code.
    EXPECT_TRUE(RecordedErrorCodes().empty());

    struct Row {
        const char *name;
        uint8_t wantWrite;
        bool opens;
        const char *firstBytes;
    };
    // Names in any case open the fixture files. ro.txt opens for reading but not for writing, and
    // a missing name fails either way.
    const Row rows[] = {
        {"C:\\data\\a.txt", 0, true, "content of data/a.txt"},
        {"c:\\DATA\\B.txt", 1, true, "content of data/B.TXT"},
        {"C:\\data\\ro.txt", 0, true, "content of data/ro.txt"},
        {"C:\\data\\ro.txt", 1, false, nullptr},
        {"C:\\data\\zz.txt", 0, false, nullptr},
        {"C:\\data\\zz.txt", 1, false, nullptr},
    };
    for (const Row &row : rows) {
        ASSERT_TRUE(
            ZR_StackPushResult(&inst, ZR_ItemAddText(row.name, int64_t(strlen(row.name)), 0)));
        opened = 7;
        zrvalue file = ZR_FileOpenFromArg(&inst, 1, &opened, row.wantWrite);
        EXPECT_EQ(opened, row.opens ? 1 : 0) << row.name;
        EXPECT_EQ(ZR_IsFileItem(file), row.opens) << row.name;
        // An opened FILE is always readable, writable only when asked, and starts at the file's
        // first byte. The call made it, so the test closes and releases it.
        if (row.opens && ZR_IsFileItem(file)) {
            zrfile *f = ZR_FileItemGet(file);
            EXPECT_EQ(f->readable, 1);
            EXPECT_EQ(f->writable, row.wantWrite);
            std::string expected = row.firstBytes;
            std::string got(expected.size(), '\0');
            EXPECT_EQ(ZR_FileRead(file, &got[0], int64_t(got.size())), int64_t(got.size()));
            EXPECT_EQ(got, expected);
            ZR_FileClose(file);
            ZR_ItemRelease(file);
        } else {
            EXPECT_EQ(file, 0u) << row.name;
        }
        // The call leaves its argument cell on the stack, whether or not it opened anything.
        EXPECT_EQ(ZR_StackDepth(&inst), 1);
        ZR_StackPopRelease(&inst);
    }

    // A FILE on top comes back as it is; the caller does not own it.
    zrvalue held = ZR_FileOpenRead(nullptr, "C:\\data\\c.log");
    ASSERT_TRUE(ZR_IsFileItem(held));
    ASSERT_TRUE(ZR_StackPush(&inst, held));
    opened = 7;
    // Asked for writing with an argument count of 2, the read-only FILE still comes back unchanged
    // and gains no write access; a null opened pointer is also accepted.
    EXPECT_EQ(ZR_FileOpenFromArg(&inst, 2, &opened, 1), held);
    EXPECT_EQ(opened, 0);
    EXPECT_EQ(ZR_FileItemGet(held)->writable, 0);
    EXPECT_EQ(ZR_FileOpenFromArg(&inst, 1, nullptr, 0), held);
    ZR_StackPopRelease(&inst);

    // A number is taken as its text: the cell becomes a STRING.
    Write("data/42", "forty-two");
    ASSERT_TRUE(ZR_StackPushInt(&inst, 42));
    char saved[4096];
    ASSERT_NE(getcwd(saved, sizeof saved), nullptr);
    // The working directory is set to data, so the text 42 resolves to the data/42 file; it is
    // restored right after the call.
    ASSERT_TRUE(ZR_DirSetCurrent(nullptr, "C:\\data"));
    zrvalue file = ZR_FileOpenFromArg(&inst, 1, &opened, 0);
    EXPECT_EQ(chdir(saved), 0);
    EXPECT_EQ(opened, 1);
    EXPECT_TRUE(ZR_IsFileItem(file));
    // The only cell now holds a STRING in place of the integer that was pushed.
    EXPECT_EQ(ZR_GetItemType(ZR_StackCell(&inst, 0)), uint32_t(ZR_TYPE_STRING));
    ZR_FileClose(file);
    ZR_ItemRelease(file);
    ZR_StackPopRelease(&inst);
    // held was opened by the test, so it is closed and released here, and the stack ends empty.
    ZR_FileClose(held);
    ZR_ItemRelease(held);
    EXPECT_EQ(ZR_StackDepth(&inst), 0);
}

// ReadAll returns what lies from the current position to the end: after 10 bytes are skipped, the
// last 2,990 of 3,000.
TEST_F(FsQueryTest, ReadAllReadsFromThePosition) {
    std::string bytes;
    for (int i = 0; i < 3000; ++i)
        bytes += char('a' + i % 26);
    Write("data/big.bin", bytes);
    Write("data/empty.bin", "");
    zrvalue file = ZR_FileOpenRead(nullptr, "C:\\data\\big.bin");
    ASSERT_TRUE(ZR_IsFileItem(file));
    char skip[10];
    ASSERT_EQ(ZR_FileRead(file, skip, 10), 10);
    zrvalue all = ZR_FileReadAll(file);
    EXPECT_EQ(Text(all), bytes.substr(10));
    ZR_ItemRelease(all);
    ZR_FileClose(file);
    ZR_ItemRelease(file);

    file = ZR_FileOpenRead(nullptr, "C:\\data\\empty.bin");
    all = ZR_FileReadAll(file);
    // An empty file gives a STRING item of length 0, not the null handle.
    EXPECT_EQ(ZR_GetItemType(all), uint32_t(ZR_TYPE_STRING));
    EXPECT_EQ(ZR_ItemLength(all), 0u);
    ZR_ItemRelease(all);
    ZR_FileClose(file);
    ZR_ItemRelease(file);

    // A memory FILE without a known size: read in pieces to its end.
    std::string large(600000, 'q');
    large[599999] = 'z';
    zrvalue memory = MemoryFile(large, 0);
    // Clearing sizeKnown and size leaves ReadAll no size to allocate for, so it must read in
    // pieces; the z at byte 599,999 shows that the last piece arrives.
    ZR_FileItemGet(memory)->sizeKnown = 0;
    ZR_FileItemGet(memory)->size = 0;
    all = ZR_FileReadAll(memory);
    EXPECT_EQ(Text(all), large);
    ZR_ItemRelease(all);
    ZR_FileClose(memory);
    ZR_ItemRelease(memory);
}

// The portable cases of ZR_FileReopen are in reopen_test.cpp; this one
// needs C:\Orvasto, which over the real drives is the machine's own.
TEST_F(FsQueryTest, ReopenOpensTheFileTheSearchPathFound) {
    // A file the search path found opens again at the same place, not under
    // its bare name in the current folder.
    ASSERT_EQ(mkdir(Host("Orvasto").c_str(), 0777), 0);
    // Only the Orvasto copy exists when data.bin is opened from data, so the search path finds it
    // there.
    Write("Orvasto/data.bin", "there");
    char saved[4096];
    ASSERT_NE(getcwd(saved, sizeof saved), nullptr);
    ASSERT_TRUE(ZR_DirSetCurrent(nullptr, "C:\\data"));
    zrvalue found = ZR_FileOpenRead(nullptr, "data.bin");
    ASSERT_TRUE(ZR_IsFileItem(found));
    // A file with the same bare name now sits in the current folder, and the reopen must not pick
    // it.
    Write("data/data.bin", "other");
    // After the reopen, the 5-byte write lands in the Orvasto copy, and the name item stays the
    // bare data.bin.
    EXPECT_TRUE(ZR_FileReopen(found, 1, 1));
    EXPECT_EQ(Text(ZR_FileItemGet(found)->name), "data.bin");
    EXPECT_EQ(ZR_FileWrite(found, "THERE", 5), 5);
    ZR_FileClose(found);
    ZR_ItemRelease(found);
    EXPECT_EQ(chdir(saved), 0);
    // The host files show where the write went and that the data copy was left alone.
    EXPECT_EQ(Read("Orvasto/data.bin"), "THERE");
    EXPECT_EQ(Read("data/data.bin"), "other");
    RemoveTree(Host("Orvasto"));
}

} // namespace
