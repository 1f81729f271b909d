// Positions, lengths and attribute records of files.
#include <string>
#include <vector>

#include "platform/win32.h"
#include "platform_fixture.h"

namespace {

using FilePointerTest = PlatformFolderTest;

// An ASCII name as a wide string, with its terminating zero.
std::vector<WCHAR> Wide(const std::string &name) {
    // Widens each char by value, so only ASCII names keep their meaning.
    std::vector<WCHAR> wide(name.begin(), name.end());
    wide.push_back(0);
    return wide;
}

HANDLE Open(const char *path, DWORD access) {
    // Write access creates or truncates the file. Any other access opens an existing file only.
    DWORD disposition = access == GENERIC_WRITE ? CREATE_ALWAYS : OPEN_EXISTING;
    return CreateFileA(path, access, 0, nullptr, disposition, FILE_ATTRIBUTE_NORMAL, nullptr);
}

TEST_F(FilePointerTest, MovesAndReportsBothWords) {
    WriteHost(work_ + "/p.bin", std::string(100, 'p'));
    HANDLE h = Open(Work("p.bin").c_str(), GENERIC_READ);
    ASSERT_NE(h, INVALID_HANDLE_VALUE);
    // The rows share one file pointer. 10 from the start, then +5, gives 15. -20 from 15 would be
    // -5 and fails. The end minus 1 is 99 on the 100-byte file. 2^33 lies past the end and is
    // allowed. Method 3 is unknown, and -5 from the start fails.
    struct Row {
        int64_t distance;
        DWORD method;
        int64_t expected; // -1: fails
        DWORD error;
    } rows[] = {
        {10, FILE_BEGIN, 10, 0},
        {5, FILE_CURRENT, 15, 0},
        {-20, FILE_CURRENT, -1, ERROR_NEGATIVE_SEEK},
        {-1, FILE_END, 99, 0},
        {int64_t(1) << 33, FILE_BEGIN, int64_t(1) << 33, 0},
        {0, 3, -1, ERROR_INVALID_PARAMETER},
        {-5, FILE_BEGIN, -1, ERROR_NEGATIVE_SEEK},
    };
    for (const Row &row : rows) {
        // Splits the 64-bit distance: the low 32 bits go in the distance argument and the high 32
        // bits in high. For -20 the high word is all ones; for 1<<33 the low word is 0 and high is
        // 2.
        LONG high = LONG(uint64_t(row.distance) >> 32);
        SetLastError(0);
        DWORD low = SetFilePointer(h, LONG(uint32_t(row.distance)), &high, row.method);
        // A failed call must leave high as it was passed in, so it is compared with the word
        // computed before the call.
        if (row.expected < 0) {
            EXPECT_EQ(low, INVALID_SET_FILE_POINTER) << row.distance;
            EXPECT_EQ(GetLastError(), row.error) << row.distance;
            EXPECT_EQ(high, LONG(uint64_t(row.distance) >> 32)) << "high word unchanged";
        } else {
            // Joins the returned low word with the updated high word. For 1<<33, high 2 and low 0
            // give 8589934592.
            EXPECT_EQ((int64_t(uint32_t(high)) << 32) | low, row.expected) << row.distance;
        }
    }
    LARGE_INTEGER to, at;
    // SetFilePointerEx takes and returns the whole 64-bit position in one value, with no word
    // split.
    to.QuadPart = 7;
    EXPECT_TRUE(SetFilePointerEx(h, to, &at, FILE_BEGIN));
    EXPECT_EQ(at.QuadPart, 7);
    // Without a high word the distance is the low word, sign-extended.
    EXPECT_EQ(SetFilePointer(h, -2, nullptr, FILE_CURRENT), 5u);
    EXPECT_TRUE(CloseHandle(h));
    // After CloseHandle the value no longer names a handle, so the layer refuses it with
    // ERROR_INVALID_HANDLE.
    EXPECT_EQ(SetFilePointer(h, 0, nullptr, FILE_BEGIN), INVALID_SET_FILE_POINTER);
    EXPECT_EQ(GetLastError(), DWORD(ERROR_INVALID_HANDLE));
}

TEST_F(FilePointerTest, EndOfFileAndSize) {
    HANDLE h = Open(Work("e.bin").c_str(), GENERIC_WRITE);
    ASSERT_NE(h, INVALID_HANDLE_VALUE);
    // Moving the pointer past the end does not change the size. SetEndOfFile then sets the length
    // to the pointer.
    EXPECT_EQ(SetFilePointer(h, 30, nullptr, FILE_BEGIN), 30u);
    EXPECT_TRUE(SetEndOfFile(h)); // lengthens
    // Starts at 9 so the check shows that GetFileSize wrote the high word.
    DWORD high = 9;
    EXPECT_EQ(GetFileSize(h, &high), 30u);
    EXPECT_EQ(high, 0u);
    EXPECT_EQ(SetFilePointer(h, 12, nullptr, FILE_BEGIN), 12u);
    EXPECT_TRUE(SetEndOfFile(h)); // shortens
    LARGE_INTEGER size;
    EXPECT_TRUE(GetFileSizeEx(h, &size));
    EXPECT_EQ(size.QuadPart, 12);
    EXPECT_TRUE(CloseHandle(h));
    // After the close, GetFileSize answers INVALID_FILE_SIZE and sets ERROR_INVALID_HANDLE.
    EXPECT_EQ(GetFileSize(h, nullptr), INVALID_FILE_SIZE);
    EXPECT_EQ(GetLastError(), DWORD(ERROR_INVALID_HANDLE));

    HANDLE reader = Open(Work("e.bin").c_str(), GENERIC_READ);
    ASSERT_NE(reader, INVALID_HANDLE_VALUE);
    // A handle opened for reading only cannot set the end of file.
    EXPECT_FALSE(SetEndOfFile(reader));
    // Wine answers ERROR_INVALID_PARAMETER where Windows answers this.
    if (!ZR_TEST_REAL_DRIVES) {
        EXPECT_EQ(GetLastError(), DWORD(ERROR_ACCESS_DENIED));
    }
    CloseHandle(reader);
    // The file was lengthened to 30 bytes without being written and then cut to 12, so it reads
    // back as 12 zero bytes.
    EXPECT_EQ(ReadHost(work_ + "/e.bin"), std::string(12, '\0'));
}

TEST_F(FilePointerTest, AttributeRecords) {
    MakeZrsFolder();
    WIN32_FILE_ATTRIBUTE_DATA data;
    // The files MakeZrsFolder makes hold their own host names, so data.bin's size is the length of
    // Data.BIN.
    ASSERT_TRUE(GetFileAttributesExA(Work("data.bin").c_str(), GetFileExInfoStandard, &data));
    EXPECT_EQ(data.nFileSizeLow, 8u); // holds "Data.BIN"
    EXPECT_EQ(data.nFileSizeHigh, 0u);
    EXPECT_EQ(data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY, 0u);
    ASSERT_TRUE(GetFileAttributesExA(Work("Sub").c_str(), GetFileExInfoStandard, &data));
    EXPECT_NE(data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY, 0u);
    EXPECT_EQ(data.nFileSizeLow, 0u);
    EXPECT_FALSE(GetFileAttributesExA(Work("none").c_str(), GetFileExInfoStandard, &data));
    EXPECT_EQ(GetLastError(), DWORD(ERROR_FILE_NOT_FOUND));
    // Only GetFileExInfoStandard is accepted; any other level gives ERROR_INVALID_PARAMETER.
    EXPECT_FALSE(GetFileAttributesExA(Work("data.bin").c_str(), GetFileExMaxInfoLevel, &data));
    EXPECT_EQ(GetLastError(), DWORD(ERROR_INVALID_PARAMETER));

    std::vector<WCHAR> wide = Wide(Work("X.txt"));
    // The wide call finds the same file as the narrow one. The file holds a five-character name,
    // so its size is 5.
    ASSERT_TRUE(GetFileAttributesExW(wide.data(), GetFileExInfoStandard, &data));
    EXPECT_EQ(data.nFileSizeLow, 5u);
    // Work("") ends in a separator, so inserting one character before the terminating zero makes
    // U+20AC the whole file name.
    std::vector<WCHAR> euro = Wide(Work(""));
    euro.insert(euro.end() - 1, 0x20AC);
    EXPECT_FALSE(GetFileAttributesExW(euro.data(), GetFileExInfoStandard, &data));
    EXPECT_EQ(GetLastError(), DWORD(ERROR_FILE_NOT_FOUND)); // narrowed to 0x80, not there
    // The layer's narrow calls cannot name what the code page lacks; Windows
    // takes the wide name as it is.
    if (!ZR_TEST_REAL_DRIVES) {
        // A character the code page lacks cannot be narrowed, so the layer answers
        // ERROR_INVALID_NAME and does not look for the file.
        const WCHAR alien[] = {'C', ':', '\\', 0x4E00, 0};
        EXPECT_FALSE(GetFileAttributesExW(alien, GetFileExInfoStandard, &data));
        EXPECT_EQ(GetLastError(), DWORD(ERROR_INVALID_NAME));
    }
}

} // namespace
