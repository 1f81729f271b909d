// Path texts, memory search, content sniffing and folder making: the file
// layer's queries that need no fixture tree (fsquery_test.cpp has the tree).
#include <cstring>
#include <filesystem>
#include <string>

#include "files/zrfile.h"
#include "tests/files/file_fixture.h"
#include "tests/support/scratch.h"

namespace {

namespace fs = std::filesystem;

// Each test's own folder is removed before FileTest::TearDown restores the drive map, frees the
// store and checks the heap count.
class FsPathTest : public OwnDriveTest {
  protected:
    void TearDown() override {
        RemoveTree(root_);
        FileTest::TearDown();
    }
};

TEST_F(FsPathTest, PathSplitAndAddSlash) {
    struct SplitRow {
        const char *path, *dir, *file;
    };
    // The directory part runs through the last backslash or slash, or through a drive's colon; "."
    // and ".." are all directory, a name with no separator all file. Both buffers start as "junk"
    // so every row shows they are overwritten.
    const SplitRow splits[] = {
        {"a\\b/c", "a\\", "b/c"},
        {"C:x", "C:", "x"},
        {"..", "..", ""},
        {".", ".", ""},
        {"a/b", "a/", "b"},
        {"name", "", "name"},
        {"", "", ""},
        {"C:\\d\\", "C:\\d\\", ""},
    };
    for (const SplitRow &row : splits) {
        char dir[64] = "junk", file[64] = "junk";
        ZR_PathSplit(row.path, dir, sizeof dir, file, sizeof file);
        EXPECT_STREQ(dir, row.dir) << row.path;
        EXPECT_STREQ(file, row.file) << row.path;
    }
    struct SlashRow {
        const char *in, *out;
    };
    // A backslash is added only to a non-empty path not already ending in a backslash or a colon.
    const SlashRow slashes[] = {
        {"C:", "C:"}, {"C:\\dir\\", "C:\\dir\\"}, {"C:\\dir", "C:\\dir\\"}, {"", ""}};
    for (const SlashRow &row : slashes) {
        char text[64];
        strcpy(text, row.in);
        ZR_PathAddSlash(text, sizeof text);
        EXPECT_STREQ(text, row.out) << row.in;
    }
    // Four bytes holding "abc" leave no room for a backslash and its terminator, so the text is
    // unchanged.
    char small[4] = "abc";
    ZR_PathAddSlash(small, sizeof small);
    EXPECT_STREQ(small, "abc");
}

// Returns a pointer to the first match; "abd" ends at byte 6, so a haystack length of 5 misses it,
// and an empty needle or null haystack gives null.
TEST_F(FsPathTest, MemFindBounds) {
    const char buffer[] = "abcabd";
    EXPECT_EQ(ZR_MemFind(buffer, 6, "abd", 3), buffer + 3);
    EXPECT_EQ(ZR_MemFind(buffer, 6, "abc", 3), buffer);
    EXPECT_EQ(ZR_MemFind(buffer, 5, "abd", 3), nullptr);
    EXPECT_EQ(ZR_MemFind(buffer, 2, "abc", 3), nullptr);
    EXPECT_EQ(ZR_MemFind(buffer, 6, "", 0), nullptr);
    EXPECT_EQ(ZR_MemFind(nullptr, 6, "a", 1), nullptr);
}

TEST_F(FsPathTest, SniffingRecognisesContentAndKeepsThePosition) {
    // Writes put at offset, first padding the text with zero bytes when it is too short.
    auto at = [](std::string bytes, size_t offset, const std::string &put) {
        if (bytes.size() < offset + put.size())
            bytes.resize(offset + put.size(), '\0');
        bytes.replace(offset, put.size(), put);
        return bytes;
    };
    // The values' bytes in the machine's own byte order.
    auto u32 = [](uint32_t v) { return std::string(reinterpret_cast<const char *>(&v), 4); };
    auto u16 = [](uint16_t v) { return std::string(reinterpret_cast<const char *>(&v), 2); };
    std::string bmp = at(at(std::string(64, 'x'), 0, "BM"), 28, u16(24) + u16(0));
    std::string png = std::string("\x89PNG\r\n\x1a\n", 8) + std::string(40, 'p');
    std::string gifLate = at(std::string(128, '\0'), 128, "GIF89a");
    std::string wmf = at(at(at(u32(0x9AC6CDD7), 22, u16(1) + u16(9)), 28, u32(1000)), 60, "w");
    std::string emf = at(at(std::string(60, 'e'), 40, u32(0x464D4520)), 48, u32(1234));
    std::string jpegExif = at(std::string("\xFF\xD8\xFF\x00", 4), 6, "Exif");
    struct Row {
        const char *what;
        std::string bytes;
        zrfiletype type;
        // The sentinel 7 shows whether the sniffer wrote the size out; only the wmf and emf rows
        // change it.
        uint32_t size; // expected sizeOut, 7 = untouched
    };
    const Row rows[] = {
        {"bmp", bmp, ZR_FILETYPE_BMP, 7},
        {"png", png, ZR_FILETYPE_PNG, 7},
        {"gif second pass", gifLate, ZR_FILETYPE_GIF, 7},
        {"empty", "", ZR_FILETYPE_NONE, 7},
        {"wmf", wmf, ZR_FILETYPE_WMF, 2022},
        {"ico", std::string("\0\0\1\0", 4) + "rest", ZR_FILETYPE_ICO, 7},
        {"pic", "\x34\x12rest", ZR_FILETYPE_PIC, 7},
        {"tiff", std::string("II*\0", 4) + "rest", ZR_FILETYPE_TIFF, 7},
        {"emf", emf, ZR_FILETYPE_EMF, 1234},
        {"jfif", std::string("\xFF\xD8\xFF\xE0", 4) + "rest", ZR_FILETYPE_JPEG, 7},
        {"exif", jpegExif, ZR_FILETYPE_JPEG, 7},
        {"pdf late", at(std::string(500, 'z'), 500, "%PDF-1.4"), ZR_FILETYPE_PDF, 7},
        {"pdf beyond 1024", at(std::string(1100, 'z'), 1100, "%PDF"), ZR_FILETYPE_NONE, 7},
        {"text", "plain text", ZR_FILETYPE_NONE, 7},
    };
    // Each row must be recognised, report its size when it has one, and leave the FILE at position
    // 0.
    for (const Row &row : rows) {
        SCOPED_TRACE(row.what);
        zrvalue file = MemoryFile(row.bytes, 0);
        uint32_t size = 7;
        EXPECT_EQ(ZR_FileSniffType(file, &size), row.type);
        EXPECT_EQ(size, row.size);
        EXPECT_EQ(ZR_FileTell(file), 0);
        ZR_FileClose(file);
        ZR_ItemRelease(file);
    }
    EXPECT_STREQ(g_fileTypeNames[ZR_FILETYPE_JPEG], "jpeg");
    EXPECT_STREQ(g_fileTypeNames[ZR_FILETYPE_NONE], "");
    // Neither 0 nor ZR_NULL_HANDLE is a file, so no type is found.
    EXPECT_EQ(ZR_FileSniffType(0, nullptr), ZR_FILETYPE_NONE);
    EXPECT_EQ(ZR_FileSniffType(ZR_NULL_HANDLE, nullptr), ZR_FILETYPE_NONE);

    // From a position other than the start, the position stays too.
    zrvalue file = MemoryFile("xx" + png, 0);
    char two[2];
    // Moves the FILE to 2 so the check below shows the sniff restores a non-zero position too.
    ASSERT_EQ(ZR_FileRead(file, two, 2), 2);
    EXPECT_EQ(ZR_FileSniffType(file, nullptr), ZR_FILETYPE_PNG);
    EXPECT_EQ(ZR_FileTell(file), 2);
    ZR_FileClose(file);
    ZR_ItemRelease(file);
}

TEST_F(FsPathTest, EnsureForFileMakesEachFolderOnce) {
    zru32map cache = {};
    // Makes a and a\b and returns true, remembering the folder in the cache.
    EXPECT_TRUE(ZR_DirEnsureForFile(nullptr, &cache, Drive("a\\b\\file.txt").c_str()));
    EXPECT_TRUE(fs::is_directory(Host("a/b")));
    RemoveTree(Host("a"));
    // Known to the cache: nothing is made again.
    EXPECT_FALSE(ZR_DirEnsureForFile(nullptr, &cache, Drive("a\\b\\other.txt").c_str()));
    EXPECT_FALSE(fs::exists(Host("a")));
    // A name with no folder part has nothing to make.
    EXPECT_FALSE(ZR_DirEnsureForFile(nullptr, &cache, "nofolder.txt"));
    ZR_DirCacheClear(&cache);
    EXPECT_TRUE(ZR_DirEnsureForFile(nullptr, &cache, Drive("a\\b\\file.txt").c_str()));
    // Clearing drops the cache's references, so TearDown's heap count check balances.
    ZR_DirCacheClear(&cache);
    // The cache held the only references: the store is back to its start.
}

// Non-zero when a folder was made, 0 when it already existed; a trailing backslash still makes the
// last folder.
TEST_F(FsPathTest, MakePathReturnsTheLastCall) {
    EXPECT_NE(ZR_DirMakePath(nullptr, Drive("a\\b\\c").c_str()), 0);
    EXPECT_TRUE(fs::is_directory(Host("a/b/c")));
    EXPECT_EQ(ZR_DirMakePath(nullptr, Drive("a\\b\\c").c_str()), 0); // exists
    // The last call is the one inside the loop.
    EXPECT_NE(ZR_DirMakePath(nullptr, Drive("a\\b\\d\\").c_str()), 0);
    EXPECT_TRUE(fs::is_directory(Host("a/b/d")));
    // Empty and null paths make nothing and return 0.
    EXPECT_EQ(ZR_DirMakePath(nullptr, ""), 0);
    EXPECT_EQ(ZR_DirMakePath(nullptr, nullptr), 0);
    // A 16384-character folder name fails to be made, and ZR_DirEnsureForFile then returns false
    // for a file below it.
    std::string longPath = Drive("a\\") + std::string(16384, 'x');
    EXPECT_EQ(ZR_DirMakePath(nullptr, longPath.c_str()), 0);
    zru32map cache = {};
    EXPECT_FALSE(ZR_DirEnsureForFile(nullptr, &cache, (longPath + "\\f").c_str()));
    ZR_DirCacheClear(&cache);
}

} // namespace
