// The stream glue under the gzip writer: whole-item reads, checked writes and
// put-byte, the zero-filling seek, the null box, and the FILE reference the
// open hands over.

#include <cstring>
#include <string>

#include "files/zrfile.h"
#include "gzip_fixture.h"
#include "platform/testing.h"
#include "platform/win32.h"
#include "runtime/zrruntime.h"
#include "tests/support/run_program.h"

namespace {

class GzipGlue : public GzipFolderTest {};

// One read case: the file holds fileSize bytes a, b, c and so on, and count items of size bytes
// each are asked for.
struct ReadRow {
    const char *name;
    uint64_t fileSize;
    uint64_t size, count;
    uint64_t expect;   // items returned
    int64_t tellAfter; // bytes consumed
};

} // namespace

// The 4x3 row gets 2 whole items while the position moves to 10: the 2 bytes of the partial third
// item are consumed but not counted. Size 0 or count 0 reads nothing. 2^33 times 2^33 overflows 64
// bits, so nothing is read.
TEST_F(GzipGlue, ReadReturnsWholeItemsTransferred) {
    const ReadRow rows[] = {
        {"4x3 over 10 bytes", 10, 4, 3, 2, 10},
        {"1x16384 over 6 bytes", 6, 1, 16384, 6, 6},
        {"exact", 12, 4, 3, 3, 12},
        {"item size 0", 10, 0, 3, 0, 0},
        {"count 0", 10, 4, 0, 0, 0},
        {"size x count overflows", 10, uint64_t(1) << 33, uint64_t(1) << 33, 0, 0},
    };
    for (const ReadRow &r : rows) {
        SCOPED_TRACE(r.name);
        std::string content;
        for (uint64_t i = 0; i < r.fileSize; i++)
            content.push_back(char('a' + i));
        WriteHostFile(Host("r.bin"), content);
        zrgzfile *box = ZR_GzFileOpen(Win("r.bin").c_str(), "rb");
        ASSERT_NE(nullptr, box);
        char buf[16384] = {};
        EXPECT_EQ(r.expect, ZR_GzFileRead(buf, r.size, r.count, box));
        EXPECT_EQ(r.tellAfter, ZR_GzFileTell(box));
        EXPECT_EQ(0, memcmp(buf, content.data(), size_t(r.tellAfter)));
        EXPECT_EQ(0, ZR_GzFileError(box));
        EXPECT_EQ(0, ZR_GzFileClose(box));
    }
}

// In append mode the box opens the existing file for reading: writes return 0 items, put-byte
// returns -1, and the file stays unchanged. A missing file gives null and is not created.
TEST_F(GzipGlue, AppendModeOpensForReadingOnly) {
    WriteHostFile(Host("a.txt"), "unchanged");
    zrgzfile *box = ZR_GzFileOpen(Win("a.txt").c_str(), "ab");
    ASSERT_NE(nullptr, box);
    EXPECT_EQ(0u, ZR_GzFileWrite("xyz", 1, 3, box));
    EXPECT_EQ(-1, ZR_GzFilePutByte('x', box));
    char buf[9];
    EXPECT_EQ(9u, ZR_GzFileRead(buf, 1, 9, box));
    EXPECT_EQ(0, memcmp(buf, "unchanged", 9));
    EXPECT_EQ(0, ZR_GzFileClose(box));
    EXPECT_EQ("unchanged", ReadHostFile(Host("a.txt")));
    EXPECT_EQ(nullptr, ZR_GzFileOpen(Win("absent.txt").c_str(), "ab"));
    EXPECT_FALSE(HostExists(Host("absent.txt")));
}

TEST_F(GzipGlue, ReadOpenOfAGzipFileGivesItsContent) {
    if (!*ZR_TEST_GZIP)
        GTEST_SKIP() << "reads what the host's gzip writes, and this build cannot start it";
    WriteHostFile(Host("h.txt"), "hello\n");
    ProgramOptions toGz;
    toGz.outputFile = Host("h.gz");
    // -n keeps gzip from storing the name; the read asks for 100 bytes and gets the 6 decompressed
    // ones.
    ASSERT_EQ(0, RunProgram({ZR_TEST_GZIP, "-n", "-c", Host("h.txt")}, toGz).exitCode);
    zrgzfile *box = ZR_GzFileOpen(Win("h.gz").c_str(), "rb");
    ASSERT_NE(nullptr, box);
    char buf[100] = {};
    EXPECT_EQ(6u, ZR_GzFileRead(buf, 1, 100, box));
    EXPECT_STREQ("hello\n", buf);
    EXPECT_EQ(0, ZR_GzFileClose(box));
}

// With no item store, the box's value is the OS handle itself rather than an item. Closing the box
// closes that handle, so a second CloseHandle fails. The written bytes land in the file as given.
TEST_F(GzipGlue, WithoutAnItemStoreTheBoxHoldsTheOsHandle) {
    ZR_ItemsFree();
    ASSERT_TRUE(MakeHostFolder(Host("t")));
    zrgzfile *box = ZR_GzFileOpen(Win("t\\x.zrc").c_str(), "wb9");
    ASSERT_NE(nullptr, box);
    zrvalue value = box->value;
    EXPECT_NE(0u, value);
    EXPECT_FALSE(ZR_IsItemValue(value));
    EXPECT_EQ(1u, ZR_GzFileWrite("12345", 5, 1, box));
    EXPECT_EQ(0, ZR_GzFileClose(box));
    EXPECT_FALSE(CloseHandle(HANDLE(uintptr_t(value))));
    EXPECT_EQ(DWORD(ERROR_INVALID_HANDLE), GetLastError());
    EXPECT_EQ("12345", ReadHostFile(Host("t/x.zrc")));
}

TEST_F(GzipGlue, CloseReleasesTheFileItem) {
    zrgzfile *box = ZR_GzFileOpen(Win("f.bin").c_str(), "wb");
    ASSERT_NE(nullptr, box);
    zrvalue value = box->value;
    EXPECT_TRUE(ZR_IsItemValue(value));
    EXPECT_EQ(0, ZR_GzFileClose(box));
    EXPECT_FALSE(ZR_IsItemValue(value));
}

// Only the low 8 bits are written, so 0x141 gives 0x41 and -1 gives 0xFF; each call returns 0.
TEST_F(GzipGlue, PutByteWritesTheLowByte) {
    zrgzfile *box = ZR_GzFileOpen(Win("p.bin").c_str(), "wb");
    ASSERT_NE(nullptr, box);
    EXPECT_EQ(0, ZR_GzFilePutByte(0x141, box));
    EXPECT_EQ(0, ZR_GzFilePutByte(-1, box));
    EXPECT_EQ(0, ZR_GzFileClose(box));
    EXPECT_EQ(std::string("\x41\xFF", 2), ReadHostFile(Host("p.bin")));
}

TEST_F(GzipGlue, WritesToAFullDeviceFail) {
    // A device that is always full, so put-byte gives -1 and the write gives 0 items.
    zrgzfile *box = ZR_GzFileOpen("Z:\\dev\\full", "wb");
    ASSERT_NE(nullptr, box);
    EXPECT_EQ(-1, ZR_GzFilePutByte('a', box));
    EXPECT_EQ(0u, ZR_GzFileWrite("abcd", 2, 2, box));
    ZR_GzFileClose(box);
}

// Each call on a null box returns 0 or -1 and touches nothing else.
TEST_F(GzipGlue, NullBox) {
    char buf[4] = {};
    EXPECT_EQ(0u, ZR_GzFileRead(buf, 1, 4, nullptr));
    EXPECT_EQ(0u, ZR_GzFileWrite(buf, 1, 4, nullptr));
    EXPECT_EQ(-1, ZR_GzFilePutByte('a', nullptr));
    EXPECT_EQ(0, ZR_GzFileTell(nullptr));
    EXPECT_EQ(-1, ZR_GzFileClose(nullptr));
    EXPECT_EQ(0, ZR_GzFileSeek(nullptr, 10, 0));
    EXPECT_EQ(0, ZR_GzFileError(nullptr));
}

TEST_F(GzipGlue, SeekBeyondTheEndOfAWritableFileFillsZeros) {
    zrgzfile *box = ZR_GzFileOpen(Win("s.bin").c_str(), "wb");
    ASSERT_NE(nullptr, box);
    ASSERT_EQ(1u, ZR_GzFileWrite("0123456789", 10, 1, box));
    // Seeking from 10 to 100 in a writable file fills the gap with 90 zeros. Seeking back to 10
    // later does not cut them off, so the file keeps 100 bytes.
    EXPECT_EQ(0, ZR_GzFileSeek(box, 100, 0));
    EXPECT_EQ(100, ZR_GzFileTell(box));
    // A negative 32-bit offset is sign-extended: 90 back from here.
    EXPECT_EQ(0, ZR_GzFileSeek(box, -90, 1));
    EXPECT_EQ(10, ZR_GzFileTell(box));
    EXPECT_EQ(0, ZR_GzFileClose(box));
    std::string got = ReadHostFile(Host("s.bin"));
    EXPECT_EQ("0123456789" + std::string(90, '\0'), got);
}

TEST_F(GzipGlue, FailedOpenGivesNull) {
    ASSERT_TRUE(MakeHostFolder(Host("dir")));
    // A folder, a name whose folder is missing, a null name and a null mode all give null.
    EXPECT_EQ(nullptr, ZR_GzFileOpen(Win("dir").c_str(), "wb"));
    EXPECT_EQ(nullptr, ZR_GzFileOpen(Win("no\\such.bin").c_str(), "wb"));
    EXPECT_EQ(nullptr, ZR_GzFileOpen(nullptr, "wb"));
    EXPECT_EQ(nullptr, ZR_GzFileOpen(Win("x").c_str(), nullptr));
}

TEST_F(GzipGlue, BoxThatCannotBeAllocatedReleasesTheFile) {
    // Count the heap calls of a whole open (after one to warm the store up),
    // then fail only the last one: the box, taken once the file is open.
    unsigned long calls = 0;
    for (int round = 0; round < 2; round++) {
        unsigned long before = PlatformHeapCallCount();
        zrgzfile *box = ZR_GzFileOpen(Win("m.bin").c_str(), "wb");
        calls = PlatformHeapCallCount() - before;
        ASSERT_NE(nullptr, box);
        ASSERT_EQ(0, ZR_GzFileClose(box));
    }
    ASSERT_GE(calls, 1u);
    // The open is counted on the second round, once the store is warm, so the failure hits the box
    // and not a first-time allocation. An unchanged liveCount shows the opened file's item was
    // released.
    uint32_t live = ZR_Items.liveCount;
    PlatformFailHeapAllocations(calls - 1, 1);
    zrgzfile *box = ZR_GzFileOpen(Win("m.bin").c_str(), "wb");
    PlatformFailHeapAllocations(0, 0);
    EXPECT_EQ(nullptr, box);
    EXPECT_EQ(live, ZR_Items.liveCount);
}
