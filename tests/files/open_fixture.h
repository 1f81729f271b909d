// A scratch C: drive of its own for each test, with C:\Orvasto\ and a current
// directory C:\cwd, over a fresh item store.
#ifndef ZR_TESTS_FILES_OPEN_FIXTURE_H
#define ZR_TESTS_FILES_OPEN_FIXTURE_H

#include <gtest/gtest.h>

#include <string>

#include "files/zrfile.h"
#include "tests/files/drive_host.h"

// Reason to skip where the build names no host gzip or python3 (ZR_TEST_GZIP,
// ZR_TEST_PYTHON3 empty: a Windows program cannot start them).
constexpr const char kNeedsHostShell[] =
    "makes its files with the host's gzip or python3 through the POSIX shell, "
    "which this build cannot start";

class OpenTest : public ::testing::Test {
  protected:
    void SetUp() override;
    void TearDown() override;

    // Host path of a file below the scratch C: folder ("cwd/x.bin").
    std::string Host(const std::string &relative) const;
    void WriteHost(const std::string &relative, const std::string &bytes) const;
    bool HostExists(const std::string &relative) const;
    std::string ReadHost(const std::string &relative) const;
    // The program's name of a file below the scratch C: folder
    // ("C:\\cwd\\x.bin" where C: is mapped to it).
    std::string Drive(const std::string &relative) const;
    // Runs a shell command in the current directory; fails the test when it does.
    void Shell(const std::string &command) const;

    std::string root_;
};

// Everything a FILE reads from position 0 on.
std::string ReadAllFrom(zrvalue file);
// The text of a STRING handle ("" for none).
std::string ItemText(zrvalue handle);
// A gzip member built here: raw deflate of content behind a header with the
// given flag byte and fields.
struct GzipParts {
    uint8_t method = 8;
    uint8_t flags = 0;
    std::string extra;
    std::string name;
    std::string comment;
};
std::string MakeGzip(const std::string &content, const GzipParts &parts);

#endif
