// Taking names apart (query part, file-name part, extension) and folding
// the dot steps of a path.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>

#include "runtime/zrruntime.h"

namespace {

// Gives the offset of a returned pointer within text, or -1 for null, so the rows can state
// positions as the expected suffix texts.
int64_t At(const char *result, const char *text) {
    return result ? result - text : -1;
}

TEST(PathParts, FileNameExtensionAndSearchedLength) {
    struct Row {
        const char *name;
        uint64_t searched;
        const char *fileName;  // expected text from the file-name part on
        const char *extension; // null: none
    } rows[] = {
        {"dir/sub\\file", 12, "sub\\file", nullptr}, // '/' wins over a later '\'
        {"scheme://server/dir/a.php?x=1/2", 25, "a.php?x=1/2", ".php?x=1/2"},
        {"dir/a?b", 7, "a?b", nullptr}, // no "://": '?' is a character
        {"C:name.ext", 10, "name.ext", ".ext"},
        {"name", 4, "name", nullptr},
        {"dir.d\\name", 10, "name", nullptr},
        {"C:\\w\\demo.zrs", 13, "demo.zrs", ".zrs"},
        {"C:\\w\\a.b.c", 10, "a.b.c", ".c"},
        {"dir\\sub/file.x", 14, "file.x", ".x"},
        {"C:\\w\\", 5, "", nullptr},
        {"http://h/p?q", 10, "p?q", nullptr},
        {"http://h/f.zip?v=1.2", 14, "f.zip?v=1.2", ".2"}, // a '.' in the query counts
        {"a://b", 5, "b", nullptr},
        {"", 0, "", nullptr},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(ZR_UrlPathLength(row.name), row.searched);
        const char *fileName = ZR_PathFileName(row.name);
        ASSERT_NE(fileName, nullptr);
        // Checking offsets as well as text shows that the returned pointers point into the given
        // name, not into a copy.
        EXPECT_EQ(At(fileName, row.name), int64_t(strlen(row.name) - strlen(row.fileName)));
        EXPECT_STREQ(fileName, row.fileName);
        const char *extension = ZR_PathExtension(row.name);
        if (row.extension) {
            ASSERT_NE(extension, nullptr);
            EXPECT_EQ(At(extension, row.name), int64_t(strlen(row.name) - strlen(row.extension)));
        } else {
            EXPECT_EQ(extension, nullptr);
        }
    }
    // A null name gives a length of 0 and null pointers.
    EXPECT_EQ(ZR_UrlPathLength(nullptr), 0u);
    EXPECT_EQ(ZR_PathFileName(nullptr), nullptr);
    EXPECT_EQ(ZR_PathExtension(nullptr), nullptr);
}

// The extension pointer points into the caller's writable buffer, so cutting at it and copying a
// new extension edits the name in place.
TEST(PathParts, ExtensionPointerCutsAndExtends) {
    char name[32] = "C:\\w\\demo.zrs";
    char *extension = ZR_PathExtension(name);
    ASSERT_NE(extension, nullptr);
    *extension = '\0';
    EXPECT_STREQ(name, "C:\\w\\demo");
    strcpy(extension, ".log");
    EXPECT_STREQ(name, "C:\\w\\demo.log");
}

// Only backslash steps fold. "\.\" is dropped, and "step\..\" removes the step before it. Climbing
// above the first step, even over a drive, leaves a leading backslash. Forward slashes, a leading
// "..", a final ".." with no separator after it, and "..." stay as they are.
TEST(PathNormalize, FoldsDotSteps) {
    struct Row {
        const char *in, *out;
    } rows[] = {
        {"a\\.\\b", "a\\b"},
        {"a\\b\\..\\c", "a\\c"},
        {"b\\..\\c", "\\c"},
        {"\\..\\c", "\\c"},
        {"a\\..\\..\\b", "\\b"},
        {"x\\.\\y\\..\\z", "x\\z"},
        {"\\..\\z", "\\z"},
        {"C:\\..\\x", "\\x"}, // climbs over the drive
        {"C:\\w\\sub\\..\\demo.zrs", "C:\\w\\demo.zrs"},
        {"a\\b\\c\\..\\..\\d", "a\\d"},
        {"a\\.\\.\\b", "a\\b"},
        {"\\.\\", "\\"},
        {"a\\.\\..\\b", "\\b"},
        {"a/./b/../c", "a/./b/../c"}, // forward slashes stay
        {"..\\x", "..\\x"},
        {"a\\b\\..", "a\\b\\.."},
        {"a\\...\\b", "a\\...\\b"},
        {"", ""},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.in);
        // An exact-size heap copy, so any access outside the text is caught
        // by AddressSanitizer.
        size_t size = strlen(row.in) + 1;
        std::unique_ptr<char[]> exact(new char[size]);
        memcpy(exact.get(), row.in, size);
        ZR_PathNormalize(exact.get());
        EXPECT_STREQ(exact.get(), row.out);

        // And inside guard bytes that must keep their value.
        char guarded[64];
        // Normalizing only shortens the text, so every byte from the original terminator on, and
        // every byte before the start, must keep its '#'.
        memset(guarded, '#', sizeof guarded);
        memcpy(guarded + 16, row.in, size);
        ZR_PathNormalize(guarded + 16);
        EXPECT_STREQ(guarded + 16, row.out);
        for (int i = 0; i < 16; i++)
            ASSERT_EQ(guarded[i], '#') << "byte " << i << " before the text";
        for (size_t i = 16 + size; i < sizeof guarded; i++)
            ASSERT_EQ(guarded[i], '#') << "byte " << i << " after the text";
    }
}

} // namespace
