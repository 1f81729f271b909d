// The message box frame on standard error, caught through POSIX descriptors.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>

#include "platform/win32.h"

namespace {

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
