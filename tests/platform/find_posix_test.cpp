// Listing attributes from POSIX modes and symbolic links.
#include <sys/stat.h>
#include <unistd.h>

#include <string>

#include "platform/crt.h"
#include "platform/win32.h"
#include "platform_fixture.h"

namespace {

using FindTest = PlatformFolderTest;

TEST_F(FindTest, AttributesAndSizes) {
    MakeZrsFolder();
    WriteHost(work_ + "/.cfg", "12345");
    // Read-only mode makes X.TXT list with FILE_ATTRIBUTE_READONLY.
    ASSERT_EQ(0, chmod((work_ + "/X.TXT").c_str(), 0444));
    // The link resolves to Sub in the same folder and lists as a folder of size 0, like its
    // target.
    ASSERT_EQ(0, symlink("Sub", (work_ + "/link").c_str()));
    // A leading dot, as in .cfg, adds FILE_ATTRIBUTE_HIDDEN, though "." and ".." are not hidden.
    struct Row {
        const char *name;
        DWORD attributes;
        uint64_t size;
    } rows[] = {
        {".", FILE_ATTRIBUTE_DIRECTORY, 0},
        {"..", FILE_ATTRIBUTE_DIRECTORY, 0},
        {".cfg", FILE_ATTRIBUTE_ARCHIVE | FILE_ATTRIBUTE_HIDDEN, 5},
        {"Data.BIN", FILE_ATTRIBUTE_ARCHIVE, 8},
        {"link", FILE_ATTRIBUTE_DIRECTORY, 0},
        {"Sub", FILE_ATTRIBUTE_DIRECTORY, 0},
        {"X.TXT", FILE_ATTRIBUTE_ARCHIVE | FILE_ATTRIBUTE_READONLY, 5},
    };
    WIN32_FIND_DATAA data;
    HANDLE h = FindFirstFileA("*", &data);
    ASSERT_NE(INVALID_HANDLE_VALUE, h);
    // Names not in the table are skipped; the number of matches must equal the number of rows.
    size_t checked = 0;
    do {
        for (const Row &row : rows) {
            if (row.name != std::string(data.cFileName))
                continue;
            ++checked;
            EXPECT_EQ(row.attributes, data.dwFileAttributes) << row.name;
            EXPECT_EQ(row.size, (uint64_t{data.nFileSizeHigh} << 32) | data.nFileSizeLow)
                << row.name;
        }
    } while (FindNextFileA(h, &data));
    EXPECT_TRUE(FindClose(h));
    EXPECT_EQ(sizeof rows / sizeof rows[0], checked);

    // The C-runtime form carries the same facts, times in seconds.
    struct stat st;
    ASSERT_EQ(0, stat((work_ + "/Data.BIN").c_str(), &st));
    _finddata_t crt;
    // The pattern differs in case from the stored name, and the stored spelling comes back.
    intptr_t ch = _findfirst("data.BIN", &crt);
    ASSERT_NE(-1, ch);
    EXPECT_STREQ("Data.BIN", crt.name);
    EXPECT_EQ(_A_ARCH, crt.attrib);
    EXPECT_EQ(8u, crt.size);
    // time_write must equal the host's modification time in whole seconds.
    EXPECT_EQ(static_cast<int64_t>(st.st_mtime), crt.time_write);
    EXPECT_EQ(0, _findclose(ch));
}

} // namespace
