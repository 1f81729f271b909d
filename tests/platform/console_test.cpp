// The message box frame on standard error.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

#include "platform/testing.h"
#include "platform/win32.h"

namespace {

std::string g_text, g_caption;
int g_calls = 0;

void Capture(const char *text, const char *caption) {
    g_text = text;
    g_caption = caption;
    ++g_calls;
}

TEST(PlatformMessageBox, CaptureSeam) {
    struct Row {
        const char *text;
        const char *caption;
        const char *shownCaption;
    } rows[] = {
        {"a\r\nb", "cap", "cap"},
        {"no caption", nullptr, "Error"},
        {"", "", ""},
        {"\xC9t\xE9", "\xB5", "\xB5"},
    };
    PlatformSetMessageBoxWriter(Capture);
    for (const Row &row : rows) {
        g_calls = 0;
        EXPECT_EQ(IDOK, MessageBoxA(nullptr, row.text, row.caption, MB_OK));
        EXPECT_EQ(1, g_calls);
        EXPECT_EQ(row.text, g_text);
        EXPECT_EQ(row.shownCaption, g_caption);
    }
    PlatformSetMessageBoxWriter(nullptr);
}

// Standard output and error go to one file: what was printed before the box
// comes first, then the exact frame.
TEST(PlatformMessageBox, FrameOnStandardError) {
    mkdir(ZR_TEST_SCRATCH, 0777);
    std::string path = std::string(ZR_TEST_SCRATCH) + "/messagebox.txt";
    fflush(stdout);
    fflush(stderr);
    int savedOut = dup(1), savedErr = dup(2);
    ASSERT_GE(savedOut, 0);
    ASSERT_GE(savedErr, 0);
    FILE *sink = fopen(path.c_str(), "wb");
    ASSERT_NE(nullptr, sink);
    dup2(fileno(sink), 1);
    dup2(fileno(sink), 2);
    printf("printed first|");
    int result = MessageBoxA(nullptr, "a\r\nb", "cap", 0);
    int resultNull = MessageBoxA(nullptr, "t", nullptr, 0);
    fflush(stdout);
    dup2(savedOut, 1);
    dup2(savedErr, 2);
    close(savedOut);
    close(savedErr);
    fclose(sink);
    EXPECT_EQ(IDOK, result);
    EXPECT_EQ(IDOK, resultNull);
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    EXPECT_EQ("printed first|"
              "--- message box ---\ncaption: cap\na\r\nb\n--- end ---\n"
              "--- message box ---\ncaption: Error\nt\n--- end ---\n",
              text.str());
    remove(path.c_str());
}

} // namespace
