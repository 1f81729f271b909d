// A scratch folder per test, mapped as drive C: with the working directory
// at its "w" folder (program path C:\w).
#ifndef ZR_TESTS_PLATFORM_FIXTURE_H
#define ZR_TESTS_PLATFORM_FIXTURE_H

#include <gtest/gtest.h>

#include <string>
#include <vector>

class PlatformFolderTest : public ::testing::Test {
  protected:
    void SetUp() override;
    void TearDown() override;

    // The folder C:\w holds A.ZRS, b.Zrs, Data.BIN, X.TXT, x.txt, <C9>.zrs
    // (each file holds its own name) and the empty folder Sub.
    void MakeZrsFolder();

    void WriteHost(const std::string &path, const std::string &content);
    std::string ReadHost(const std::string &path);
    void MakeFolder(const std::string &path);
    // Names in a host folder, sorted by bytes, without "." and "..".
    std::vector<std::string> HostNames(const std::string &folder);

    std::string base_;  // this test's scratch folder
    std::string croot_; // host folder of C:
    std::string work_;  // croot_ + "/w"
    std::string savedCwd_;
};

#endif
