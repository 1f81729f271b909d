/*
 * Tests how the file layer turns a name into an open FILE. The names cover file URLs with percent
 * escapes, the disk: and instance prefixes, and a search that tries the current directory, then
 * C:\Orvasto\, then the instance directory, and that stops for names with a backslash. Table cases
 * open each name and compare the content, the recorded name and the size. Other tests cover write
 * and update opens, checked opens with their error codes, over-long and resource names, and
 * loading a file into memory.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "crypto/rsa/rsa.h"
#include "files/zrfile.h"
#include "open_fixture.h"
#include "platform/testing.h"
#include "platform/win32.h"
#include "runtime/zrruntime.h"
#include "tests/runtime/recording_hooks.h"

namespace {

// One row of the search table: the files to create, the name to open and the expected result.
struct ReadCase {
    const char *label;
    std::vector<std::pair<std::string, std::string>> files; // host path below C:, bytes
    const char *name;
    const char *content;  // null: the open gives 0
    const char *fileName; // the FILE's name field
};

TEST_F(OpenTest, ReadNameFormsAndSearchOrder) {
    // The search looks in C:\Orvasto\ itself; ReadNameFormsOnAnyDrive below
    // holds the cases that do not.
    if (ZR_TEST_REAL_DRIVES)
        GTEST_SKIP() << "puts files in C:\\Orvasto, which over the real drives is the "
                        "machine's own";
    // %20 and a lower-case %2b decode, %00 refuses the whole open, and a % without two digits
    // after it stays as it is. A URL's recorded name becomes a backslash path, while other names
    // keep the form they were given. From C:\cwd, ..\x\y.txt reaches C:\x\y.txt.
    const ReadCase cases[] = {
        {"file URL with an escaped blank",
         {{"dir/my file.txt", "url"}},
         "file:///C:/dir/my%20file.txt",
         "url",
         "C:\\dir\\my file.txt"},
        {"file URL in other letter case, lower-case escape",
         {{"dir/a+b.txt", "plus"}},
         "FILE:///C:/dir/a%2bb.txt",
         "plus",
         "C:\\dir\\a+b.txt"},
        {"escaped zero byte", {{"a.txt", "a"}}, "file:///C:/a.txt%00.png", nullptr, nullptr},
        {"percent without two digits stays",
         {{"dir/5%x", "pct"}},
         "file:///C:/dir/5%x",
         "pct",
         "C:\\dir\\5%x"},
        {"current directory first",
         {{"cwd/data.bin", "here"}, {"Orvasto/data.bin", "there"}},
         "data.bin",
         "here",
         "data.bin"},
        {"bare name under C:\\Orvasto\\",
         {{"Orvasto/data.bin", "there"}},
         "data.bin",
         "there",
         "data.bin"},
        {"disk: prefix searches too",
         {{"Orvasto/data.bin", "there"}},
         "DISK:data.bin",
         "there",
         "data.bin"},
        {"a backslash stops the search",
         {{"Orvasto/sub/data.bin", "there"}},
         "sub\\data.bin",
         nullptr,
         nullptr},
        {"a slash does not",
         {{"Orvasto/sub/data.bin", "there"}},
         "sub/data.bin",
         "there",
         "sub/data.bin"},
        {"absolute path", {{"x/y.txt", "abs"}}, "C:\\x\\y.txt", "abs", "C:\\x\\y.txt"},
        {"instance prefix with no registered instance",
         {{"cwd/f.dat", "ins"}},
         "ins:0x10:f.dat",
         "ins",
         "f.dat"},
        {"missing everywhere", {}, "nothing.bin", nullptr, nullptr},
        {"unknown drive", {}, "Q:\\x.bin", nullptr, nullptr},
        {"dot-dot steps resolve inside the drive",
         {{"x/y.txt", "dots"}},
         "..\\x\\y.txt",
         "dots",
         "..\\x\\y.txt"},
    };
    for (const ReadCase &c : cases) {
        SCOPED_TRACE(c.label);
        // Each case gets a fresh root, so files from earlier cases cannot be found; without this,
        // missing everywhere would see data.bin.
        TearDown();
        SetUp();
        for (const auto &f : c.files)
            WriteHost(f.first, f.second);
        // No instance is passed, so no instance directory is tried.
        zrvalue file = ZR_FileOpenSource(nullptr, c.name);
        if (!c.content) {
            EXPECT_EQ(file, 0u);
            continue;
        }
        zrfile *record = ZR_FileItemGet(file);
        ASSERT_NE(record, nullptr);
        EXPECT_EQ(ReadAllFrom(file), c.content);
        EXPECT_EQ(ItemText(record->name), c.fileName);
        EXPECT_EQ(record->sizeKnown, 1);
        // The size is known right after the open and matches the content length.
        EXPECT_EQ(record->size, int64_t(strlen(c.content)));
        // Released inside the loop, before the next case's TearDown frees the item store.
        ZR_ItemRelease(file);
    }
}

// The name forms that need no C:\Orvasto, with the test's folder named by
// its drive path, so that they hold over the real drives too.
TEST_F(OpenTest, ReadNameFormsOnAnyDrive) {
    // A file URL of the drive path: '/' for '\\', escapes as given.
    auto url = [this](const std::string &relative) {
        // Drive gives backslashes, but the URL form needs slashes; escapes in relative are kept
        // for the open to decode.
        std::string text = "file:///" + Drive(relative);
        std::replace(text.begin(), text.end(), '\\', '/');
        return text;
    };
    struct Row {
        const char *label;
        std::vector<std::pair<std::string, std::string>> files; // host path, bytes
        std::string name;
        const char *content; // null: the open gives 0
        std::string fileName;
    };
    // Upper-casing the scheme keeps the rest of the URL. The current-directory rows stand in for
    // the C:\Orvasto cases, and the dot-dot row reads x/y.txt one level above cwd.
    const Row rows[] = {
        {"file URL with an escaped blank",
         {{"dir/my file.txt", "url"}},
         url("dir/my%20file.txt"),
         "url",
         Drive("dir\\my file.txt")},
        {"file URL in other letter case, lower-case escape",
         {{"dir/a+b.txt", "plus"}},
         "FILE" + url("dir/a%2bb.txt").substr(4),
         "plus",
         Drive("dir\\a+b.txt")},
        {"escaped zero byte", {{"a.txt", "a"}}, url("a.txt%00.png"), nullptr, ""},
        {"percent without two digits stays",
         {{"dir/5%x", "pct"}},
         url("dir/5%x"),
         "pct",
         Drive("dir\\5%x")},
        {"current directory", {{"cwd/data.bin", "here"}}, "data.bin", "here", "data.bin"},
        {"disk: prefix", {{"cwd/data.bin", "here"}}, "DISK:data.bin", "here", "data.bin"},
        {"absolute path", {{"x/y.txt", "abs"}}, Drive("x\\y.txt"), "abs", Drive("x\\y.txt")},
        {"instance prefix with no registered instance",
         {{"cwd/f.dat", "ins"}},
         "ins:0x10:f.dat",
         "ins",
         "f.dat"},
        {"unknown drive", {}, "Q:\\x.bin", nullptr, ""},
        {"dot-dot steps", {{"x/y.txt", "dots"}}, "..\\x\\y.txt", "dots", "..\\x\\y.txt"},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.label);
        // The folder is not reset between rows, and each row writes its files just before its
        // open, so dots replaces abs in x/y.txt.
        for (const auto &f : row.files)
            WriteHost(f.first, f.second);
        zrvalue file = ZR_FileOpenSource(nullptr, row.name.c_str());
        if (!row.content) {
            EXPECT_EQ(file, 0u);
            continue;
        }
        zrfile *record = ZR_FileItemGet(file);
        ASSERT_NE(record, nullptr);
        EXPECT_EQ(ReadAllFrom(file), row.content);
        EXPECT_EQ(ItemText(record->name), row.fileName);
        EXPECT_EQ(record->sizeKnown, 1);
        EXPECT_EQ(record->size, int64_t(strlen(row.content)));
        ZR_ItemRelease(file);
    }
}

TEST_F(OpenTest, InstancePrefixAsksForTheRegisteredInstance) {
    // Clears earlier recorded calls so only this open's hooks are counted.
    RecordingHooksReset();
    // With no instance registered for that id, the write open lands in the current directory.
    ASSERT_NE(ZR_FileOpenWrite(nullptr, "ins:0x10:out.bin"), 0u);
    EXPECT_TRUE(HostExists("cwd/out.bin"));
    std::vector<RecordedCall> calls = RecordedCalls();
    size_t asked = 0;
    for (const RecordedCall &call : calls)
        if (call.hook == "StubInstanceFromId") {
            asked++;
            // The hex 0x10 in the name reaches the hook as 16, and exactly once.
            EXPECT_EQ(call.argument, 16u);
        }
    EXPECT_EQ(asked, 1u);
}

TEST_F(OpenTest, InstanceDirectoryIsTheLastTry) {
    WriteHost("inst/data.bin", "inst");
    zrinstance inst = {};
    strcpy(inst.directory, Drive("inst\\").c_str());
    inst.gunzip = 1;
    // data.bin is in neither cwd nor C:\Orvasto, so only the instance directory, tried last, finds
    // it.
    zrvalue file = ZR_FileOpenSource(&inst, "data.bin");
    ASSERT_NE(ZR_FileItemGet(file), nullptr);
    EXPECT_EQ(ReadAllFrom(file), "inst");
    EXPECT_EQ(ItemText(ZR_FileItemGet(file)->name), "data.bin");
    ZR_ItemRelease(file);
    EXPECT_EQ(ZR_FileOpenSource(&inst, "sub\\data.bin"), 0u);
}

TEST_F(OpenTest, WriteOpens) {
    // disk: resolves to the current directory, and the FILE is write-only.
    zrvalue file = ZR_FileOpenWrite(nullptr, "disk:out.bin");
    zrfile *record = ZR_FileItemGet(file);
    ASSERT_NE(record, nullptr);
    EXPECT_EQ(record->readable, 0);
    EXPECT_EQ(record->writable, 1);
    EXPECT_EQ(ZR_FileWrite(file, "abc", 3), 3);
    ZR_ItemRelease(file);
    EXPECT_EQ(ReadHost("cwd/out.bin"), "abc");

    // A write open truncates and does not search.
    ASSERT_NE((file = ZR_FileOpenWrite(nullptr, "out.bin")), 0u);
    ZR_ItemRelease(file);
    EXPECT_EQ(ReadHost("cwd/out.bin"), "");
    // A missing folder, a null name and a file URL all give 0, and the URL open creates nothing at
    // the drive root.
    EXPECT_EQ(ZR_FileOpenWrite(nullptr, Drive("missing\\out.bin").c_str()), 0u);
    EXPECT_EQ(ZR_FileOpenWrite(nullptr, nullptr), 0u);
    EXPECT_EQ(ZR_FileOpenWrite(nullptr, "file:///C:/u.bin"), 0u);
    EXPECT_FALSE(HostExists("u.bin"));
}

TEST_F(OpenTest, UpdateOpenNeedsAnExistingFile) {
    // An update open of a missing file fails and does not create it.
    EXPECT_EQ(ZR_FileOpenUpdate(nullptr, "absent.bin"), 0u);
    EXPECT_FALSE(HostExists("cwd/absent.bin"));
    WriteHost("cwd/u.bin", "hello");
    zrvalue file = ZR_FileOpenUpdate(nullptr, "DISK:u.bin");
    zrfile *record = ZR_FileItemGet(file);
    ASSERT_NE(record, nullptr);
    EXPECT_EQ(record->readable, 1);
    EXPECT_EQ(record->writable, 1);
    EXPECT_EQ(record->size, 5);
    // Writing starts at position 0 and replaces one byte without truncating: hello becomes Jello,
    // still 5 bytes.
    EXPECT_EQ(ZR_FileWrite(file, "J", 1), 1);
    ZR_ItemRelease(file);
    EXPECT_EQ(ReadHost("cwd/u.bin"), "Jello");
}

TEST_F(OpenTest, CheckedOpenLowerCasesTheName) {
    WriteHost("cwd/Data.BIN", "mixed");
    uint32_t code = 0;
    zrvalue file = ZR_FileOpenChecked(nullptr, "Data.BIN", nullptr, ZR_FileKindData, &code);
    ASSERT_NE(ZR_FileItemGet(file), nullptr);
    // The recorded name is lower-cased although the file was asked for as Data.BIN.
    EXPECT_EQ(ItemText(ZR_FileItemGet(file)->name), "data.bin");
    EXPECT_EQ(ReadAllFrom(file), "mixed");
    EXPECT_EQ(code, 0u);
    ZR_ItemRelease(file);
}

TEST_F(OpenTest, LongNamesAreRefusedNotCut) {
    uint32_t code = 0;
    std::string name(1024, 'a');
    // A 1024-byte name is refused with code 9 instead of being cut.
    EXPECT_EQ(ZR_FileOpenChecked(nullptr, name.c_str(), nullptr, ZR_FileKindData, &code), 0u);
    EXPECT_EQ(code, 9u);
    // A name that a cut at 1023 bytes would turn into an existing one.
    WriteHost("cwd/short.bin", "s");
    std::string padded = "short.bin" + std::string(1100, ' ');
    // The padded name is 1109 bytes; both a search open and a write open refuse an over-long name.
    EXPECT_EQ(ZR_FileOpenSource(nullptr, padded.c_str()), 0u);
    EXPECT_EQ(ZR_FileOpenWrite(nullptr, name.c_str()), 0u);
}

TEST_F(OpenTest, ResourceNamesThatFindNothingFail) {
    if (ZR_TEST_REAL_DRIVES)
        GTEST_SKIP() << "a module in a missing folder: Wine's LoadLibraryExA says 2 "
                        "(ERROR_FILE_NOT_FOUND) where our layer says 3 (ERROR_PATH_NOT_FOUND)";
    struct ResourceCase {
        const char *name;
        DWORD lastError;
    };
    const ResourceCase cases[] = {
        // The test program has no resource data of its own.
        {"resource:", 1812},
        {"RESOURCE:::BITMAP", 1812},
        // "MZ" alone is no PE image; C:\dir does not exist.
        {"resource:lib.dll:LOGO:PNG", 193},
        {"resource:C:\\dir\\lib.dll:LOGO:ICON", 3},
    };
    WriteHost("cwd/lib.dll", "MZ");
    for (const ResourceCase &c : cases) {
        uint32_t code = 0;
        // Cleared first, so the expected code cannot come from an earlier call.
        SetLastError(0);
        EXPECT_EQ(ZR_FileOpenChecked(nullptr, c.name, nullptr, ZR_FileKindData, &code), 0u)
            << c.name;
        // Every resource failure reports code 9; the cause shows only in the last error.
        EXPECT_EQ(code, 9u) << c.name;
        EXPECT_EQ(GetLastError(), c.lastError) << c.name;
    }
    // The prefix checks ignore letter case and reject null and strings too short to hold the
    // prefix.
    EXPECT_TRUE(ZR_PathIsResource("Resource:x"));
    EXPECT_FALSE(ZR_PathIsResource("resourc"));
    EXPECT_TRUE(ZR_PathIsDisk("DiSk:x"));
    EXPECT_FALSE(ZR_PathIsDisk("dis"));
    EXPECT_FALSE(ZR_PathIsDisk(nullptr));
}

// ---- Opens without a signature check -------------------------------------------

const char *RefuseKind(zrvalue file) {
    (void)file;
    // Names no kind for any file, so a checked open that calls it fails with ZR_FILE_ERROR_KIND.
    return nullptr;
}

// A key of 0 bits (one that could not be read) still asks for a check, which
// nothing passes: here the kind callback already refuses.
TEST_F(OpenTest, NoKeyIsAPlainOpenAndAKeyOfZeroBitsIsNot) {
    WriteHost("cwd/data.bin", "plain");
    // 77 is a marker: a plain open must leave the code as it was.
    uint32_t code = 77;
    zrvalue file = ZR_FileOpenChecked(nullptr, "data.bin", nullptr, RefuseKind, &code);
    ASSERT_NE(ZR_FileItemGet(file), nullptr);
    EXPECT_EQ(ReadAllFrom(file), "plain");
    EXPECT_EQ(code, 77u);
    ZR_ItemRelease(file);
    RsaPublicKey none = {};
    EXPECT_EQ(ZR_FileOpenChecked(nullptr, "data.bin", &none, RefuseKind, &code), 0u);
    EXPECT_EQ(code, uint32_t(ZR_FILE_ERROR_KIND));
    file = ZR_FileOpenRead(nullptr, "DATA.bin");
    ASSERT_NE(ZR_FileItemGet(file), nullptr);
    EXPECT_EQ(ReadAllFrom(file), "plain");
    ZR_ItemRelease(file);
    // The data kind callback gives DATA for a zero handle.
    EXPECT_STREQ(ZR_FileKindData(0), "DATA");
}

TEST_F(OpenTest, LoadToMemoryTakesTheRestOfTheFile) {
    std::string bytes;
    for (int i = 0; i < 40000; i++)
        bytes.push_back(char(i * 7));
    WriteHost("cwd/big.bin", bytes);
    zrvalue file = ZR_FileOpenSource(nullptr, "big.bin");
    zrfile *record = ZR_FileItemGet(file);
    ASSERT_NE(record, nullptr);
    // With the position at 100, loading keeps only the rest: 40000 - 100 = 39900 bytes, and the
    // position restarts at 0.
    ASSERT_EQ(ZR_FileSeek(file, 100, 0), 100);
    ASSERT_TRUE(ZR_FileLoadToMemory(record));
    EXPECT_EQ(record->inMemory, 1);
    EXPECT_EQ(record->pos, 0);
    EXPECT_EQ(record->size, 39900);
    // The FILE now reads from a FILEDATA item instead of the host file.
    EXPECT_EQ(ZR_GetItemType(record->underlying), uint32_t(ZR_TYPE_FILEDATA));
    EXPECT_EQ(ReadAllFrom(file), bytes.substr(100));
    ZR_ItemRelease(file);
}

} // namespace
