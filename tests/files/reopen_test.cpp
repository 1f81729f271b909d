// Changing a FILE's access by opening its file again. Windows refuses a
// second open that the first handle does not share, so the old handle must
// be gone first, and a failed open must still leave the FILE working.
#include <cstring>
#include <filesystem>
#include <string>

#include "files/zrfile.h"
#include "tests/files/file_fixture.h"
#include "tests/support/scratch.h"

namespace {

std::string Text(zrvalue v) {
    if (!ZR_IsItemValue(v))
        return "<null>";
    return std::string(ZR_ItemData(v), ZR_ItemLength(v));
}

std::string ReadSome(zrvalue file, int64_t n) {
    std::string bytes(size_t(n), '\0');
    bytes.resize(size_t(ZR_FileRead(file, &bytes[0], n)));
    return bytes;
}

class ReopenTest : public OwnDriveTest {
  protected:
    void SetUp() override {
        OwnDriveTest::SetUp();
        if (HasFatalFailure())
            return;
        std::error_code ec;
        ASSERT_TRUE(std::filesystem::create_directory(Host("data"), ec)) << ec.message();
        for (const char *name : {"data/a.txt", "data/ro.txt"})
            Write(name, std::string("content of ") + name);
        ASSERT_TRUE(MakeHostReadOnly(Host("data/ro.txt")));
    }

    void TearDown() override {
        RemoveTree(root_);
        FileTest::TearDown();
    }
};

TEST_F(ReopenTest, ReopenKeepsAWorkingFileWhenTheOpenFails) {
    // The writing open fails twice over: the file is read-only, and another
    // handle that shares only reading holds it (Wine, run as root, would
    // write into the read-only file; the POSIX layer has no sharing modes).
    HANDLE held = CreateFileA(Drive("data\\ro.txt").c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr,
                              OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(held, INVALID_HANDLE_VALUE);
    zrvalue ro = ZR_FileOpenRead(nullptr, Drive("data\\ro.txt").c_str());
    ASSERT_TRUE(ZR_IsFileItem(ro));
    EXPECT_EQ(ReadSome(ro, 3), "con");
    EXPECT_FALSE(ZR_FileReopen(ro, 1, 1));
    zrfile *f = ZR_FileItemGet(ro);
    EXPECT_EQ(f->readable, 1);
    EXPECT_EQ(f->writable, 0);
    // Read on from where it was, and from the start.
    EXPECT_EQ(ReadSome(ro, 4), "tent");
    EXPECT_EQ(ZR_FileSeek(ro, 0, 0), 0);
    EXPECT_EQ(ReadSome(ro, 7), "content");
    EXPECT_EQ(ZR_FileGetSize(ro), int64_t(strlen("content of data/ro.txt")));
    ZR_FileClose(ro);
    ZR_ItemRelease(ro);
    EXPECT_TRUE(CloseHandle(held));

    zrvalue a = ZR_FileOpenRead(nullptr, Drive("data\\a.txt").c_str());
    ASSERT_TRUE(ZR_IsFileItem(a));
    EXPECT_TRUE(ZR_FileReopen(a, 1, 1));
    f = ZR_FileItemGet(a);
    EXPECT_EQ(f->writable, 1);
    EXPECT_EQ(ZR_FileWrite(a, "CONTENT", 7), 7);
    EXPECT_TRUE(ZR_FileReopen(a, 1, 1)); // already so
    ZR_FileClose(a);
    ZR_ItemRelease(a);
    EXPECT_EQ(Read("data/a.txt"), "CONTENT of data/a.txt");

    // A memory FILE changes its flags only; its content stays.
    zrvalue memory = MemoryFile("in memory", 0);
    zrvalue underlying = ZR_FileItemGet(memory)->underlying;
    EXPECT_TRUE(ZR_FileReopen(memory, 1, 1));
    EXPECT_EQ(ZR_FileItemGet(memory)->underlying, underlying);
    EXPECT_EQ(ZR_FileItemGet(memory)->writable, 1);
    char text[9];
    EXPECT_EQ(ZR_FileRead(memory, text, 9), 9);
    EXPECT_EQ(std::string(text, 9), "in memory");
    ZR_FileClose(memory);
    ZR_ItemRelease(memory);
    EXPECT_FALSE(ZR_FileReopen(ZR_NULL_HANDLE, 1, 0));
}

// A write-only open shares nothing: the same file opens for reading too
// only once that handle is closed. What was written stays.
TEST_F(ReopenTest, AWriteOnlyFileOpensForReadingWithWhatWasWritten) {
    zrvalue w = ZR_FileOpenWrite(nullptr, Drive("data\\w.bin").c_str());
    ASSERT_TRUE(ZR_IsFileItem(w));
    EXPECT_EQ(ZR_FileWrite(w, "written", 7), 7);
    EXPECT_TRUE(ZR_FileReopen(w, 1, 1));
    EXPECT_EQ(ZR_FileItemGet(w)->readable, 1);
    EXPECT_EQ(ZR_FileGetSize(w), 7);
    EXPECT_EQ(ZR_FileSeek(w, 0, 0), 0);
    EXPECT_EQ(ReadSome(w, 16), "written");
    EXPECT_TRUE(ZR_FileReopen(w, 1, 0));
    EXPECT_EQ(ZR_FileItemGet(w)->writable, 0);
    EXPECT_EQ(ZR_FileWrite(w, "more", 4), 0);
    ZR_FileClose(w);
    ZR_ItemRelease(w);
    EXPECT_EQ(Read("data/w.bin"), "written");
}

// A file the search path found opens again at the same place, not under
// its bare name in the current folder: here the instance's own folder.
TEST_F(ReopenTest, AFileTheSearchFoundOpensAgainWhereItWasFound) {
    std::error_code ec;
    ASSERT_TRUE(std::filesystem::create_directory(Host("inst"), ec)) << ec.message();
    Write("inst/data.bin", "there");
    char saved[1024];
    ASSERT_GT(ZR_DirGetCurrent(nullptr, saved, sizeof saved), 0u);
    ASSERT_EQ(ZR_DirSetCurrent(nullptr, Drive("data").c_str()), 1);
    zrinstance inst = {};
    strcpy(inst.directory, Drive("inst\\").c_str());
    zrvalue found = ZR_FileOpenSource(&inst, "data.bin");
    ASSERT_TRUE(ZR_IsFileItem(found));
    Write("data/data.bin", "other");
    EXPECT_TRUE(ZR_FileReopen(found, 1, 1));
    EXPECT_EQ(Text(ZR_FileItemGet(found)->name), "data.bin");
    EXPECT_EQ(ZR_FileWrite(found, "THERE", 5), 5);
    ZR_FileClose(found);
    ZR_ItemRelease(found);
    EXPECT_EQ(ZR_DirSetCurrent(nullptr, saved), 1);
    EXPECT_EQ(Read("inst/data.bin"), "THERE");
    EXPECT_EQ(Read("data/data.bin"), "other");
}

} // namespace
