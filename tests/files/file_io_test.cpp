// FILE items over memory and over OS handles: reading, writing, seeking,
// truncating, filling, sizes and closing.
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "file_fixture.h"

namespace {

// The calls a scripted step can make; SEEK clamps to the file's bounds, while SEEK_EXTEND
// (ZR_FileSeekExtend) grows the file with zero bytes when the target lies past the end.
enum Op { READ, WRITE, SEEK, TELL, TRUNCATE, FILL, SEEK_EXTEND };

// One scripted call with its argument and the state expected right after it.
struct Step {
    Op op;
    int64_t a;        // count, offset or fill count
    int32_t origin;   // seeks
    const char *text; // bytes to write
    // Expected return value, then the zrfile's pos and size fields as they must read after the
    // call; RunSteps checks all three on every step.
    int64_t result;
    int64_t pos;
    int64_t size;
};

// Performs one step on file and hands back the call's own return value; only READ fills readBack,
// with the bytes actually read.
int64_t RunStep(zrvalue file, const Step &s, std::string *readBack) {
    switch (s.op) {
    case READ: {
        // One spare byte keeps data() a real pointer even for a count of 0.
        std::vector<char> buffer(size_t(s.a) + 1);
        int64_t n = ZR_FileRead(file, buffer.data(), s.a);
        // A negative return is clamped to 0 so the size_t conversion cannot become huge.
        readBack->assign(buffer.data(), size_t(n > 0 ? n : 0));
        return n;
    }
    case WRITE:
        // The text is written without its terminating zero, so the expected result is its strlen;
        // a is not used here.
        return ZR_FileWrite(file, s.text, int64_t(strlen(s.text)));
    case SEEK:
        return ZR_FileSeek(file, s.a, s.origin);
    case TELL:
        return ZR_FileTell(file);
    case TRUNCATE:
        return ZR_FileTruncate(file);
    case FILL:
        // Fills with 'z', the byte the tests' expected contents are built from.
        return ZR_FileFill(file, 'z', s.a);
    case SEEK_EXTEND:
        return ZR_FileSeekExtend(file, s.a, s.origin);
    }
    // Reached only for a value outside the enum.
    return 0;
}

// Reads pos and size straight from the zrfile record after each call, so the record is fetched
// once up front; ASSERT_NE ends this function early when file is not a FILE, and every failure is
// labelled with its step index.
void RunSteps(zrvalue file, const std::vector<Step> &steps) {
    zrfile *f = ZR_FileItemGet(file);
    ASSERT_NE(f, nullptr);
    for (size_t i = 0; i < steps.size(); ++i) {
        std::string readBack;
        EXPECT_EQ(RunStep(file, steps[i], &readBack), steps[i].result) << "step " << i;
        EXPECT_EQ(f->pos, steps[i].pos) << "step " << i;
        EXPECT_EQ(f->size, steps[i].size) << "step " << i;
    }
}

// Repeating decimal digits, e.g. Digits(12) is "012345678901", so each byte shows its offset
// modulo 10 and a misplaced write is visible in a comparison.
std::string Digits(size_t n) {
    std::string out;
    for (size_t i = 0; i < n; ++i)
        out.push_back(char('0' + i % 10));
    return out;
}

// Uses the item's length, not a terminating zero, so embedded zero bytes such as those from a
// seek-extend are kept.
std::string ItemBytes(zrvalue item) {
    return std::string(ZR_ItemData(item), ZR_ItemLength(item));
}

TEST_F(FileTest, MemoryFileSteps) {
    zrvalue file = MemoryFile(Digits(100), 1);
    // Origins are 0 start, 1 current, 2 end. Plain seeks clamp: -5 gives 0 and 110 gives 100 on a
    // 100-byte file; end minus 10 gives 90, plus 3 from there gives 93. Truncate at 8 returns 1
    // and drops size to 8, the 4-byte write makes 12, and the fill from 12 ends at 2061.
    RunSteps(file, {
                       {SEEK, 95, 0, nullptr, 95, 95, 100},
                       {READ, 10, 0, nullptr, 5, 100, 100},    // cut at the end
                       {READ, 10, 0, nullptr, 0, 100, 100},    // nothing left
                       {SEEK, -5, 0, nullptr, 0, 0, 100},      // before the start
                       {SEEK, 110, 0, nullptr, 100, 100, 100}, // beyond the end
                       {SEEK, -10, 2, nullptr, 90, 90, 100},
                       {SEEK, 3, 1, nullptr, 93, 93, 100},
                       {TELL, 0, 0, nullptr, 93, 93, 100},
                       {SEEK_EXTEND, 110, 0, nullptr, 110, 110, 110},
                       {SEEK, 8, 0, nullptr, 8, 8, 110},
                       {TRUNCATE, 0, 0, nullptr, 1, 8, 8},
                       {WRITE, 0, 0, "abcd", 4, 12, 12},
                       {SEEK, 0, 2, nullptr, 12, 12, 12},
                       {FILL, 2049, 0, nullptr, 2049, 2061, 2061},
                   });
    // The truncate removed the ten zero bytes the extend added, so only eight digits precede the
    // written text.
    zrfile *f = ZR_FileItemGet(file);
    std::string expected = Digits(8) + "abcd" + std::string(2049, 'z');
    EXPECT_EQ(ItemBytes(f->underlying), expected);
    ZR_ItemRelease(file);
}

TEST_F(FileTest, SeekExtendAppendsZeroBytes) {
    zrvalue file = MemoryFile(Digits(100), 1);
    // The return is the new position, and size follows it to 110.
    EXPECT_EQ(ZR_FileSeekExtend(file, 110, 0), 110);
    zrfile *f = ZR_FileItemGet(file);
    EXPECT_EQ(f->size, 110);
    // Ten zero bytes fill the gap from the old end at 100 to the new position at 110.
    EXPECT_EQ(ItemBytes(f->underlying), Digits(100) + std::string(10, '\0'));
    ZR_ItemRelease(file);
}

// A write starting at 8 in a 10-byte file ends at 12, so the underlying item itself must grow, not
// only the size field.
TEST_F(FileTest, WriteBeyondTheSizeGrowsTheItem) {
    zrvalue file = MemoryFile(Digits(10), 1);
    ZR_FileSeek(file, 8, 0);
    EXPECT_EQ(ZR_FileWrite(file, "WXYZ", 4), 4);
    zrfile *f = ZR_FileItemGet(file);
    EXPECT_EQ(ZR_ItemLength(f->underlying), 12u);
    EXPECT_EQ(f->size, 12);
    EXPECT_EQ(ItemBytes(f->underlying), Digits(8) + "WXYZ");
    ZR_ItemRelease(file);
}

TEST_F(FileTest, FillWritesWholePieces) {
    for (int64_t n : {int64_t(2048), int64_t(2049), int64_t(1), int64_t(0), int64_t(-3)}) {
        zrvalue file = MemoryFile("", 1);
        // Zero and negative counts write nothing and return 0; positive counts return the count.
        EXPECT_EQ(ZR_FileFill(file, 0xAB, n), n > 0 ? n : 0) << n;
        zrfile *f = ZR_FileItemGet(file);
        // For counts of zero or less the item's bytes are not inspected, so the comparison is
        // against an empty text.
        std::string bytes = n > 0 ? ItemBytes(f->underlying) : std::string();
        EXPECT_EQ(bytes, std::string(size_t(n > 0 ? n : 0), char(0xAB))) << n;
        ZR_ItemRelease(file);
    }
}

// A FILE without read or write permission transfers nothing in that direction: writes return 0,
// truncation fails, and reads from the write-only FILE return 0.
TEST_F(FileTest, ReadOnlyAndWriteOnlyFilesRefuse) {
    zrvalue readOnly = MemoryFile("abc", 0);
    EXPECT_EQ(ZR_FileWrite(readOnly, "x", 1), 0);
    EXPECT_FALSE(ZR_FileTruncate(readOnly));
    zrvalue data = ZR_ItemAddUniq("abc", 3, ZR_TYPE_FILEDATA, 0);
    // Made directly, not through MemoryFile, with read 0 and write 1.
    zrvalue writeOnly = ZR_FileItemCreate(nullptr, nullptr, data, nullptr, 0, 1, 0, 0, 0);
    ZR_ItemRelease(data);
    char buffer[4];
    EXPECT_EQ(ZR_FileRead(writeOnly, buffer, 3), 0);
    ZR_ItemRelease(readOnly);
    ZR_ItemRelease(writeOnly);
}

// A write into a FILE over an interned text leaves every other holder of
// that text alone.
TEST_F(FileTest, WriteIntoAnInternedTextCopiesIt) {
    // The text comes from ZR_ItemAddCString, the same call that later returns the identical value
    // for equal text.
    zrvalue v = ZR_ItemAddCString("abcdef", 0);
    zrvalue file = ZR_FileItemCreate(nullptr, "t", v, nullptr, 1, 1, 0, 0, 0);
    zrfile *f = ZR_FileItemGet(file);
    f->inMemory = 1;
    f->sizeKnown = 1;
    f->size = 6;
    EXPECT_EQ(ZR_FileWrite(file, "XY", 2), 2);
    EXPECT_EQ(ZR_FileSeek(file, 0, 0), 0);
    // Zeroed so the six bytes read back form a terminated C string for EXPECT_STREQ.
    char buffer[8] = {};
    EXPECT_EQ(ZR_FileRead(file, buffer, 8), 6);
    EXPECT_STREQ(buffer, "XYcdef");
    // The FILE's write went to a copy; the original item still holds its text.
    EXPECT_EQ(ItemBytes(v), "abcdef");
    zrvalue again = ZR_ItemAddCString("abcdef", 0);
    // Adding the same text again still finds v, so the store's lookup of that text was not changed
    // by the write.
    EXPECT_EQ(again, v);
    ZR_ItemRelease(again);
    ZR_ItemRelease(file);
    ZR_ItemRelease(v);
}

// Negative counts and null data pointers return 0 and leave position, size and bytes untouched.
TEST_F(FileTest, NegativeCountsAndNullDataTransferNothing) {
    zrvalue file = MemoryFile("abcdef", 1);
    char buffer[8];
    EXPECT_EQ(ZR_FileRead(file, buffer, -1), 0);
    EXPECT_EQ(ZR_FileWrite(file, "x", -1), 0);
    EXPECT_EQ(ZR_FileWrite(file, nullptr, 4), 0);
    EXPECT_EQ(ZR_FileRead(file, nullptr, 4), 0);
    zrfile *f = ZR_FileItemGet(file);
    EXPECT_EQ(f->pos, 0);
    EXPECT_EQ(f->size, 6);
    EXPECT_EQ(ItemBytes(f->underlying), "abcdef");
    ZR_ItemRelease(file);
}

// Whatever the slot held, the buffer has n writable bytes.
TEST_F(FileTest, BufferSizeAlwaysHandsOutTheBytesAskedFor) {
    // The slots start as an array, an interned text, an integer and null; each must come back as a
    // 64-byte STRING item.
    zrvalue array = ZR_ArrayNew();
    zrvalue interned = ZR_ItemAddCString("short", 0);
    // This extra reference is the slot's, dropped by ZR_SlotRelease in the loop, so the test's own
    // reference keeps the text alive for the check after it.
    ZR_ItemAddRef(interned);
    zrvalue slots[] = {array, interned, ZR_MakeInt(7), ZR_NULL_HANDLE};
    for (zrvalue &slot : slots) {
        char *bytes = ZR_ItemBufferSize(nullptr, &slot, 64);
        ASSERT_NE(bytes, nullptr);
        memset(bytes, 'q', 64);
        EXPECT_EQ(ZR_GetItemType(slot), uint32_t(ZR_TYPE_STRING));
        EXPECT_EQ(ZR_ItemLength(slot), 64u);
        ZR_SlotRelease(&slot);
    }
    // The interned text was replaced in its slot, not written over.
    EXPECT_EQ(ItemBytes(interned), "short");
    ZR_ItemRelease(interned);
    // With no slot at all there is nothing to fill, and null comes back.
    EXPECT_EQ(ZR_ItemBufferSize(nullptr, nullptr, 64), nullptr);
}

// ZR_FilesInit hands the file layer's close calls to the store: a QM item
// made by hand then closes the OS handle in its word 1 when released.
TEST_F(FileTest, FilesInitLetsTheStoreCloseQmItems) {
    // Clears the store's close calls first, so only ZR_FilesInit can set them again.
    ZR_ItemsSetFileClose(nullptr, nullptr);
    ZR_FilesInit();
    HANDLE h = CreateFileA(Drive("qm-init.bin").c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                           FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(h, INVALID_HANDLE_VALUE);
    zrvalue text = ZR_ItemAddCString("qm text", 0);
    ZR_ItemAddRef(text); // the QM item's reference
    // Word 0 is the text item, word 1 the OS handle value.
    uint64_t words[2] = {text, uint64_t(uintptr_t(h))};
    zrvalue qm = ZR_ItemAddUniq(words, sizeof words, ZR_TYPE_QM, 0);
    ZR_ItemRelease(qm);
    // CloseHandle failing with ERROR_INVALID_HANDLE shows the release already closed the handle.
    EXPECT_FALSE(CloseHandle(h));
    EXPECT_EQ(GetLastError(), DWORD(ERROR_INVALID_HANDLE));
    // Drops the test's own reference so the heap count check in TearDown balances.
    ZR_ItemRelease(text);
}

// Making a FILE registers the close calls too: releasing the item closes the
// OS handle under it.
TEST_F(FileTest, MakingAFileLetsTheStoreCloseIt) {
    // With the close calls cleared, only ZR_FileItemCreate can set them again.
    ZR_ItemsSetFileClose(nullptr, nullptr);
    HANDLE h = CreateFileA(Drive("file-init.bin").c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                           FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(h, INVALID_HANDLE_VALUE);
    // Here the underlying value is the OS handle itself, with read 0 and write 1.
    zrvalue file =
        ZR_FileItemCreate(nullptr, nullptr, uint64_t(uintptr_t(h)), nullptr, 0, 1, 0, 0, 0);
    ASSERT_NE(ZR_FileItemGet(file), nullptr);
    ZR_ItemRelease(file);
    EXPECT_FALSE(ZR_IsItemValue(file));
    EXPECT_FALSE(CloseHandle(h));
    EXPECT_EQ(GetLastError(), DWORD(ERROR_INVALID_HANDLE));
}

// ZR_FileClose ends transfers but leaves the item alive; a second close of the same record returns
// false.
TEST_F(FileTest, ClosedFileTransfersNothing) {
    zrvalue file = MemoryFile("abc", 1);
    EXPECT_TRUE(ZR_FileClose(file));
    EXPECT_TRUE(ZR_IsItemValue(file));
    char buffer[4];
    EXPECT_EQ(ZR_FileRead(file, buffer, 3), 0);
    EXPECT_EQ(ZR_FileWrite(file, "x", 1), 0);
    EXPECT_FALSE(ZR_FileItemClose(ZR_FileItemGet(file)));
    ZR_ItemRelease(file);
}

TEST_F(FileTest, CreateWithoutUnderlyingOrWithoutStore) {
    // An underlying value of 0 gives no FILE; the result is 0.
    EXPECT_EQ(ZR_FileItemCreate(nullptr, "x", 0, nullptr, 1, 0, 0, 0, 0), 0u);
    ZR_ItemsFree();
    // With the store freed, the underlying value 44 comes back as it was given.
    EXPECT_EQ(ZR_FileItemCreate(nullptr, "x", 44, nullptr, 1, 0, 0, 0, 0), 44u);
    // Re-creating the store lets TearDown free it as it does after every test.
    ZR_ItemsInit(0);
}

TEST_F(FileTest, CreateFillsTheRecord) {
    // Bytes 1 to 16, so a copy from the wrong place or of the wrong length fails the memcmp.
    uint8_t extra[16];
    for (int i = 0; i < 16; ++i)
        extra[i] = uint8_t(i + 1);
    zrvalue data = ZR_ItemAddUniq("ab", 2, ZR_TYPE_FILEDATA, 0);
    zrvalue file = ZR_FileItemCreate(nullptr, "Name.TXT", data, extra, 1, 0, 0, 0, 0);
    zrfile *f = ZR_FileItemGet(file);
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(f->self, file);
    EXPECT_EQ(f->underlying, data);
    EXPECT_EQ(ItemBytes(f->name), "Name.TXT");
    EXPECT_EQ(f->gzName, ZR_NULL_HANDLE);
    EXPECT_EQ(memcmp(f->extra, extra, 16), 0);
    // The recording hooks saw exactly one owner attach when the FILE was made.
    EXPECT_EQ(RecordedCount("StubOwnerAttach"), 1u);
    ZR_ItemRelease(data);
    // The FILE still holds its own reference to data, so the item outlives the test's release.
    EXPECT_TRUE(ZR_IsItemValue(data)); // the FILE's reference
    ZR_ItemRelease(file);
    EXPECT_FALSE(ZR_IsItemValue(data));
    EXPECT_EQ(RecordedCount("StubOwnerDetach"), 1u);
}

// ---------------------------------------------------------------------------
// OS handles
// ---------------------------------------------------------------------------

zrvalue OsFile(const char *name, uint8_t read, uint8_t write) {
    // All-ones is the layer's failure value; EXPECT_NE reports it but the FILE is created
    // regardless.
    uint64_t h = ZR_FileOsOpen(name, read, write);
    EXPECT_NE(h, ~uint64_t(0)) << name;
    return ZR_FileItemCreate(nullptr, name, h, nullptr, read, write, 0, 0, 0);
}

TEST_F(FileTest, OsFileSteps) {
    WriteHost("os.bin", Digits(100));
    zrvalue file = OsFile(Drive("os.bin").c_str(), 1, 1);
    // Over an OS handle the size starts unknown (0): the end seek by -1 reaches 99 without setting
    // size, and only the end seek by 0 records 100. A write inside the known size leaves size at
    // 104 until the truncate sets 12.
    RunSteps(file, {
                       {SEEK, -1, 2, nullptr, 99, 99, 0},    // an end seek that learns nothing
                       {SEEK, 0, 2, nullptr, 100, 100, 100}, // learns the size
                       {SEEK, 95, 0, nullptr, 95, 95, 100},
                       {READ, 10, 0, nullptr, 5, 100, 100},
                       {READ, 10, 0, nullptr, 0, 100, 100},
                       {SEEK, -5, 0, nullptr, 0, 0, 100},
                       {SEEK, 110, 0, nullptr, 100, 100, 100},
                       {SEEK_EXTEND, 104, 0, nullptr, 104, 104, 104},
                       {SEEK, 8, 0, nullptr, 8, 8, 104},
                       {WRITE, 0, 0, "abcd", 4, 12, 104},
                       {TRUNCATE, 0, 0, nullptr, 1, 12, 12},
                       {FILL, 2049, 0, nullptr, 2049, 2061, 2061},
                   });
    ZR_ItemRelease(file);
    // The bytes on disk after release: the four zeros from the extend to 104 were overwritten by
    // "abcd" or cut by the truncate.
    EXPECT_EQ(ReadHost("os.bin"), Digits(8) + "abcd" + std::string(2049, 'z'));
}

// A seek to the current position leaves the OS position alone; a tell puts
// it back at the FILE's position.
TEST_F(FileTest, SeekToThePositionTouchesNothingTellRepositions) {
    WriteHost("pos.bin", Digits(100));
    zrvalue file = OsFile(Drive("pos.bin").c_str(), 1, 0);
    // The OS handle under the FILE, moved below directly to put the two positions out of step.
    zrvalue raw = ZR_FileItemGet(file)->underlying;
    EXPECT_EQ(ZR_FileSeek(file, 20, 0), 20);
    EXPECT_EQ(ZR_FileSeek(raw, 50, 0), 50);
    // The FILE already believes it is at 20, so no OS seek is made and the handle stays at 50.
    EXPECT_EQ(ZR_FileSeek(file, 20, 0), 20);
    EXPECT_EQ(ZR_FileTell(raw), 50);
    // The tell reports the FILE's 20 and also moves the OS handle there.
    EXPECT_EQ(ZR_FileTell(file), 20);
    EXPECT_EQ(ZR_FileTell(raw), 20);
    ZR_ItemRelease(file);
}

TEST_F(FileTest, CloseTwiceClosesTheHandleOnce) {
    WriteHost("one.bin", "first");
    WriteHost("two.bin", "second");
    zrvalue first = OsFile(Drive("one.bin").c_str(), 1, 0);
    EXPECT_TRUE(ZR_FileClose(first));
    // If the handle value is reused, a second close of first must not close second's handle; the
    // later read of six bytes shows it did not.
    zrvalue second = OsFile(Drive("two.bin").c_str(), 1, 0); // may reuse the handle value
    EXPECT_TRUE(ZR_FileClose(first));
    char buffer[8] = {};
    EXPECT_EQ(ZR_FileRead(second, buffer, 8), 6);
    EXPECT_STREQ(buffer, "second");
    // Closing the value 0 also reports success.
    EXPECT_TRUE(ZR_FileClose(0));
    ZR_ItemRelease(first);
    ZR_ItemRelease(second);
}

// The store's release of a FILE closes what it stands on.
TEST_F(FileTest, ReleasingTheItemClosesTheHandle) {
    WriteHost("rel.bin", "x");
    zrvalue file = OsFile(Drive("rel.bin").c_str(), 1, 0);
    // Taken before the release, since the zrfile record is gone after it.
    HANDLE h = reinterpret_cast<HANDLE>(uintptr_t(ZR_FileItemGet(file)->underlying));
    ZR_ItemRelease(file);
    EXPECT_FALSE(ZR_IsItemValue(file));
    EXPECT_FALSE(CloseHandle(h));
}

// The ZR_File calls also accept a raw OS handle value. There a negative seek fails with -1 and
// keeps position 3, where a FILE would clamp to 0.
TEST_F(FileTest, RawHandleWriteAndSize) {
    uint64_t h = ZR_FileOsOpen(Drive("raw.bin").c_str(), 0, 1);
    ASSERT_NE(h, ~uint64_t(0));
    EXPECT_EQ(ZR_FileWrite(h, "abcdefg", 7), 7);
    EXPECT_EQ(ZR_FileSeek(h, 3, 0), 3);
    EXPECT_EQ(ZR_FileGetSize(h), 7);
    EXPECT_EQ(ZR_FileTell(h), 3);
    EXPECT_TRUE(ZR_FileTruncate(h));
    EXPECT_EQ(ZR_FileSeek(h, -1, 0), -1);
    EXPECT_EQ(ZR_FileTell(h), 3);
    EXPECT_TRUE(ZR_FileClose(h));
    std::error_code ec;
    int64_t size = int64_t(std::filesystem::file_size(HostPath("raw.bin"), ec));
    ASSERT_FALSE(ec) << ec.message();
    EXPECT_EQ(size, 3);
    // Given as a text item whose name differs in letter case, and as the BString converted from
    // it, the file gives the same size; a missing file gives 0.
    zrvalue name = ZR_ItemAddCString(Drive("RAW.BIN").c_str(), 0);
    EXPECT_EQ(ZR_FileGetSize(name), size);
    zrvalue wide = ZR_ValueToBString(nullptr, name);
    EXPECT_EQ(ZR_FileGetSize(wide), size);
    ZR_ItemRelease(wide);
    ZR_ItemRelease(name);
    zrvalue missing = ZR_ItemAddCString(Drive("missing.bin").c_str(), 0);
    EXPECT_EQ(ZR_FileGetSize(missing), 0);
    ZR_ItemRelease(missing);
}

// Numbers the layer never issued are no handles.
TEST_F(FileTest, UnissuedHandleNumbersFail) {
    // Values the layer never handed out: reads, writes and closes fail with ERROR_INVALID_HANDLE
    // set, seeks return -1 and sizes 0.
    for (uint64_t h : {uint64_t(3), uint64_t(400), uint64_t(1) << 40}) {
        char buffer[4];
        EXPECT_EQ(ZR_FileRead(h, buffer, 4), 0) << h;
        EXPECT_EQ(GetLastError(), DWORD(ERROR_INVALID_HANDLE));
        EXPECT_EQ(ZR_FileWrite(h, "abc", 3), 0) << h;
        EXPECT_EQ(GetLastError(), DWORD(ERROR_INVALID_HANDLE));
        EXPECT_FALSE(ZR_FileTruncate(h)) << h;
        EXPECT_EQ(ZR_FileSeek(h, 5, 0), -1) << h;
        EXPECT_EQ(ZR_FileGetSize(h), 0) << h;
        EXPECT_FALSE(ZR_FileClose(h)) << h;
        EXPECT_EQ(GetLastError(), DWORD(ERROR_INVALID_HANDLE));
    }
}

// A seek the underlying refuses leaves the FILE where it was, and a
// seek-extend then writes nothing.
TEST_F(FileTest, FailedUnderlyingSeekKeepsThePosition) {
    WriteHost("neg.bin", Digits(10));
    zrvalue file = OsFile(Drive("neg.bin").c_str(), 1, 1);
    zrfile *f = ZR_FileItemGet(file);
    EXPECT_EQ(ZR_FileSeek(file, 4, 0), 4);
    // The FILE's size is still unknown, so the seek goes to the OS, which refuses it.
    EXPECT_EQ(ZR_FileSeek(file, -20, 2), -1); // size unknown: the OS refuses
    EXPECT_EQ(f->pos, 4);
    // Origin 7 is outside 0 to 2, so nothing is sought or written.
    EXPECT_EQ(ZR_FileSeekExtend(file, 9, 7), -1); // no such origin
    EXPECT_EQ(f->pos, 4);
    ZR_ItemRelease(file);
    EXPECT_EQ(ReadHost("neg.bin"), Digits(10));
}

TEST_F(FileTest, OsOpenModes) {
    // 77 is set beforehand so a call that leaves g_lastFileError untouched can be told apart.
    g_lastFileError = 77;
    // Asking for neither reading nor writing fails without setting the error.
    EXPECT_EQ(ZR_FileOsOpen(Drive("none.bin").c_str(), 0, 0), ~uint64_t(0));
    EXPECT_EQ(g_lastFileError, 77u);
    // Opening a missing file for reading, with or without writing, fails and sets the error to 2.
    EXPECT_EQ(ZR_FileOsOpen(Drive("none.bin").c_str(), 1, 0), ~uint64_t(0));
    EXPECT_EQ(g_lastFileError, 2u);
    EXPECT_EQ(ZR_FileOsOpen(Drive("none.bin").c_str(), 1, 1), ~uint64_t(0));
    EXPECT_EQ(g_lastFileError, 2u);
    // Write-only opening creates the file, which is left empty.
    uint64_t h = ZR_FileOsOpen(Drive("made.bin").c_str(), 0, 1);
    ASSERT_NE(h, ~uint64_t(0));
    EXPECT_TRUE(ZR_FileClose(h));
    EXPECT_EQ(ReadHost("made.bin"), "");
}

TEST_F(FileTest, Accessors) {
    zrvalue text = ZR_ItemAddCString("t", 0);
    zrvalue data = ZR_ItemAddUniq("ab", 2, ZR_TYPE_FILEDATA, 0);
    // Both 0 and ZR_NULL_HANDLE count as empty handles.
    EXPECT_TRUE(ZR_HandleIsEmpty(0));
    EXPECT_TRUE(ZR_HandleIsEmpty(ZR_NULL_HANDLE));
    EXPECT_FALSE(ZR_HandleIsEmpty(text));
    EXPECT_TRUE(ZR_IsTextItem(text));
    EXPECT_FALSE(ZR_IsTextItem(data));
    EXPECT_TRUE(ZR_IsFileDataItem(data));
    EXPECT_EQ(ZR_FileDataGet(data), ZR_ItemData(data));
    EXPECT_EQ(ZR_FileDataGet(text), nullptr);
    EXPECT_EQ(ZR_FileItemGet(text), nullptr);
    EXPECT_EQ(ZR_MemBufGet(text), nullptr);
    // An integer value and a packed number both convert to the plain OS handle number.
    EXPECT_EQ(ZR_HandleToOs(ZR_MakeInt(40)), 40u);
    EXPECT_EQ(ZR_HandleToOs(ZR_NumPack64(8.0)), 8u);
    zrvalue slot = ZR_NULL_HANDLE;
    EXPECT_EQ(ZR_TextItemWide(&slot), nullptr);
    EXPECT_EQ(ZR_TextItemWide(nullptr), nullptr);
    // The slot takes its own reference, released by ZR_SlotRelease below.
    slot = ZR_ItemAddRef(text);
    // The wide form is zero-terminated: 't' then 0.
    uint16_t *wide = ZR_TextItemWide(&slot);
    ASSERT_NE(wide, nullptr);
    EXPECT_EQ(wide[0], 't');
    EXPECT_EQ(wide[1], 0);
    ZR_SlotRelease(&slot);
    ZR_ItemRelease(text);
    ZR_ItemRelease(data);
}

} // namespace
