// File times against the host: the C library's UTC calendar as an outside
// reference, the local offset under the TZ variable, and the folder calls
// and stamping judged by stat.
#include <sys/stat.h>

#include <cstdlib>
#include <ctime>
#include <string>

#include "platform/win32.h"
#include "tests/platform/filetime_ticks.h"
#include "tests/platform/platform_fixture.h"

namespace {

// Each step is 397 days and 3671 seconds, so samples fall on changing times of day and days of the
// week; the first, -11644473600 seconds, is tick 0 under TicksOfEpoch, so the run starts at the
// bottom of the FILETIME range and crosses negative time_t values before 1970.
TEST(FileTimeTest, CivilFieldsAgainstTheCLibrary) {
    // Outside reference: the C library's UTC calendar over a spread of days.
    for (int64_t s = -11644473600ll; s < 7258118400ll; s += 86400ll * 397 + 3671) {
        time_t t = time_t(s);
        struct tm ref;
        ASSERT_NE(gmtime_r(&t, &ref), nullptr);
        FILETIME in = FromTicks(TicksOfEpoch(s));
        SYSTEMTIME out;
        ASSERT_TRUE(FileTimeToSystemTime(&in, &out));
        EXPECT_EQ(out.wYear, ref.tm_year + 1900) << s;
        EXPECT_EQ(out.wMonth, ref.tm_mon + 1) << s;
        EXPECT_EQ(out.wDay, ref.tm_mday) << s;
        EXPECT_EQ(out.wDayOfWeek, ref.tm_wday) << s;
        // Hour, minute and second are folded into seconds of the day; milliseconds go unchecked
        // because every sample is a whole second.
        EXPECT_EQ(out.wHour * 3600 + out.wMinute * 60 + out.wSecond,
                  ref.tm_hour * 3600 + ref.tm_min * 60 + ref.tm_sec)
            << s;
    }
}

TEST(FileTimeTest, LocalOffsetIsThatOfTheInstant) {
    const char *old = getenv("TZ");
    std::string saved = old ? old : "";
    // The rule puts standard time one hour east of UTC and summer time an hour more, from the last
    // Sunday of March at 02:00 local to the last Sunday of October at 03:00 local; tzset makes the
    // C library reread TZ.
    setenv("TZ", "CET-1CEST,M3.5.0,M10.5.0/3", 1);
    tzset();
    struct Row {
        int64_t utc;
        int64_t offset;
    };
    // 1711846800 is 02:00 local standard time, the instant summer time starts, so it already takes
    // 7200 while the second before it takes 3600.
    const Row rows[] = {
        {1677917287, 3600}, // winter
        {1719830096, 7200}, // summer
        {1711846800, 7200}, // 2024-03-31 01:00 UTC, just after the change
        {1711846799, 3600}, // just before
        {0, 3600},
    };
    for (const Row &row : rows) {
        // Converting the local value back must give the exact starting ticks, so both directions
        // must pick the same side of the change.
        FILETIME utc = FromTicks(TicksOfEpoch(row.utc)), local, back;
        ASSERT_TRUE(FileTimeToLocalFileTime(&utc, &local));
        EXPECT_EQ(Ticks(local), TicksOfEpoch(row.utc + row.offset)) << row.utc;
        ASSERT_TRUE(LocalFileTimeToFileTime(&local, &back));
        EXPECT_EQ(Ticks(back), Ticks(utc)) << row.utc;
    }
    // The earlier TZ, or its absence, is put back so later tests see the host's zone again.
    if (old)
        setenv("TZ", saved.c_str(), 1);
    else
        unsetenv("TZ");
    tzset();
}

class FolderCallTest : public PlatformFolderTest {};

TEST_F(FolderCallTest, CreateRemoveAndEnter) {
    MakeZrsFolder();
    struct Row {
        const char *name;
        BOOL ok;
        DWORD error;
    };
    // Rows run in order: "NEW" fails because "new" was just made, so names compare without case,
    // and "SUB\Inner" lands in the existing "sub"; a missing parent gives ERROR_PATH_NOT_FOUND.
    const Row creates[] = {
        {"C:\\w\\new", TRUE, 0},
        {"C:\\w\\NEW", FALSE, ERROR_ALREADY_EXISTS},
        {"C:\\w\\sub", FALSE, ERROR_ALREADY_EXISTS},
        {"C:\\w\\x.txt", FALSE, ERROR_ALREADY_EXISTS},
        {"C:\\w\\none\\deeper", FALSE, ERROR_PATH_NOT_FOUND},
        {"C:\\w\\SUB\\Inner", TRUE, 0},
    };
    for (const Row &row : creates) {
        SetLastError(0);
        EXPECT_EQ(CreateDirectoryA(row.name, nullptr), row.ok) << row.name;
        if (!row.ok) {
            EXPECT_EQ(GetLastError(), row.error) << row.name;
        }
    }
    struct stat st;
    // The host path keeps the parent's stored case "Sub" and the asked case "Inner", though the
    // call wrote "SUB".
    EXPECT_EQ(stat((work_ + "/Sub/Inner").c_str(), &st), 0);

    // Order matters: "sub" is refused while "inner" is in it and is removed only after it; a plain
    // file answers ERROR_DIRECTORY.
    const Row removes[] = {
        {"C:\\w\\sub", FALSE, ERROR_DIR_NOT_EMPTY},
        {"C:\\w\\x.txt", FALSE, ERROR_DIRECTORY},
        {"C:\\w\\gone", FALSE, ERROR_FILE_NOT_FOUND},
        {"C:\\w\\sub\\inner", TRUE, 0},
        {"C:\\w\\SUB", TRUE, 0},
    };
    for (const Row &row : removes) {
        SetLastError(0);
        EXPECT_EQ(RemoveDirectoryA(row.name), row.ok) << row.name;
        if (!row.ok) {
            EXPECT_EQ(GetLastError(), row.error) << row.name;
        }
    }
    EXPECT_NE(stat((work_ + "/Sub").c_str(), &st), 0);

    // The path is asked in upper case, but the current folder reads back in the case stored on
    // disk.
    EXPECT_TRUE(SetCurrentDirectoryA("C:\\W\\NEW"));
    char current[512];
    ASSERT_GT(GetCurrentDirectoryA(sizeof current, current), 0u);
    EXPECT_STREQ(current, "C:\\w\\new");
    EXPECT_FALSE(SetCurrentDirectoryA("C:\\w\\x.txt"));
    EXPECT_EQ(GetLastError(), DWORD(ERROR_DIRECTORY));
    EXPECT_FALSE(SetCurrentDirectoryA("C:\\w\\gone"));
    EXPECT_EQ(GetLastError(), DWORD(ERROR_FILE_NOT_FOUND));
}

TEST_F(FolderCallTest, SetFileTimeStampsAccessAndWrite) {
    MakeZrsFolder();
    HANDLE h = CreateFileA("C:\\w\\x.txt", GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING,
                           FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(h, INVALID_HANDLE_VALUE);
    // 5000000 ticks are half a second, which should reach the host as 500000000 nanoseconds.
    FILETIME write = FromTicks(TicksOfEpoch(1677917287) + 5000000);
    FILETIME access = FromTicks(TicksOfEpoch(1600000000));
    EXPECT_TRUE(SetFileTime(h, nullptr, &access, &write));
    // The refused call must leave the write time set above, as the stat below checks.
    FILETIME huge = FromTicks(1ull << 63);
    EXPECT_FALSE(SetFileTime(h, nullptr, nullptr, &huge));
    EXPECT_EQ(GetLastError(), DWORD(ERROR_INVALID_PARAMETER));
    CloseHandle(h);
    EXPECT_FALSE(SetFileTime(h, nullptr, nullptr, &write));
    EXPECT_EQ(GetLastError(), DWORD(ERROR_INVALID_HANDLE));

    struct stat st;
    ASSERT_EQ(stat((work_ + "/x.txt").c_str(), &st), 0);
    EXPECT_EQ(st.st_mtim.tv_sec, 1677917287);
    EXPECT_EQ(st.st_mtim.tv_nsec, 500000000);
    EXPECT_EQ(st.st_atim.tv_sec, 1600000000);
    WIN32_FILE_ATTRIBUTE_DATA data;
    ASSERT_TRUE(GetFileAttributesExA("C:\\w\\x.txt", GetFileExInfoStandard, &data));
    EXPECT_EQ(Ticks(data.ftLastWriteTime), Ticks(write));
}

// A time of 0 and one of all bits set leave the file's time as it is, as
// no time does.
TEST_F(FolderCallTest, SetFileTimeOfZeroOrAllOnesLeavesTheTime) {
    MakeZrsFolder();
    HANDLE h = CreateFileA("C:\\w\\x.txt", GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING,
                           FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(h, INVALID_HANDLE_VALUE);
    const FILETIME start = FromTicks(TicksOfEpoch(1677917287));
    ASSERT_TRUE(SetFileTime(h, nullptr, &start, &start));
    FILETIME zero = {0, 0}, ones = {0xFFFFFFFFu, 0xFFFFFFFFu};
    // The same pointer goes to access and write, so each value is tried on both fields; the call
    // reports success while the stat still shows the starting second.
    for (const FILETIME *when : {&zero, &ones}) {
        EXPECT_TRUE(SetFileTime(h, nullptr, when, when));
        struct stat after;
        ASSERT_EQ(stat((work_ + "/x.txt").c_str(), &after), 0);
        EXPECT_EQ(after.st_mtim.tv_sec, 1677917287);
        EXPECT_EQ(after.st_atim.tv_sec, 1677917287);
    }
    CloseHandle(h);
}

// Success means the file holds the time asked for: a valid time that the
// host's file system cannot hold (ext4 keeps nothing before 1901-12-13) is a
// failure, and the file keeps the times it had.
TEST_F(FolderCallTest, SetFileTimeFailsWhenTheTimeDoesNotStay) {
    MakeZrsFolder();
    HANDLE h = CreateFileA("C:\\w\\x.txt", GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING,
                           FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(h, INVALID_HANDLE_VALUE);
    const FILETIME start = FromTicks(TicksOfEpoch(1677917287));
    ASSERT_TRUE(SetFileTime(h, nullptr, &start, &start));
    // Which rows succeed depends on the host's file system; the test only ties the result to what
    // the host then records.
    const uint64_t rows[] = {
        1,                         // 1601-01-01, the first FILETIME but 0
        TicksOfEpoch(0) - 1,       // 1969-12-31 23:59:59.9999999
        TicksOfEpoch(1719830096),  // 2024-07-01
        TicksOfEpoch(16725225600), // 2500-01-01
    };
    for (uint64_t ticks : rows) {
        SCOPED_TRACE(ticks);
        struct stat before;
        // Read anew each round, since a row that succeeded sets the time a later failing row must
        // leave alone.
        ASSERT_EQ(stat((work_ + "/x.txt").c_str(), &before), 0);
        FILETIME when = FromTicks(ticks);
        SetLastError(0);
        BOOL ok = SetFileTime(h, nullptr, nullptr, &when);
        struct stat after;
        ASSERT_EQ(stat((work_ + "/x.txt").c_str(), &after), 0);
        // Judged by the host's own record of the file.
        int64_t asked = int64_t(ticks / 10000000) - 11644473600;
        bool stayed = after.st_mtim.tv_sec == asked;
        EXPECT_EQ(bool(ok), stayed);
        // A failure must also leave the write time, nanoseconds included, as it was before the
        // call.
        if (!ok) {
            EXPECT_EQ(GetLastError(), DWORD(ERROR_INVALID_PARAMETER));
            EXPECT_EQ(after.st_mtim.tv_sec, before.st_mtim.tv_sec);
            EXPECT_EQ(after.st_mtim.tv_nsec, before.st_mtim.tv_nsec);
        }
    }
    CloseHandle(h);
}

} // namespace
