// A scratch folder per test with the working directory at its "w" folder.
// Where the host layer maps drives (ZR_TEST_REAL_DRIVES 0), the scratch
// folder is drive C:, so the program path of "w" is C:\w; over the real
// drives (ZR_TEST_REAL_DRIVES 1, the Windows build) C: is the machine's own,
// so tests name w's files through Work(), and a test that needs C: itself
// skips with its reason.
#ifndef ZR_TESTS_PLATFORM_FIXTURE_H
#define ZR_TESTS_PLATFORM_FIXTURE_H

#include <gtest/gtest.h>

#include <string>
#include <vector>

// Reasons to skip over the real drives.
constexpr const char kNeedsTwoCases[] =
    "needs X.TXT and x.txt side by side, which one Windows folder cannot hold";

class PlatformFolderTest : public ::testing::Test {
  protected:
    void SetUp() override;
    void TearDown() override;

    // The folder w holds A.ZRS, b.Zrs, Data.BIN, X.TXT, x.txt, <C9>.zrs
    // (each file holds its own name) and the empty folder Sub. Over the real
    // drives x.txt is left out: it is the same name as X.TXT there.
    void MakeZrsFolder();

    // The program's absolute name of name in w: C:\w\name where drives are
    // mapped, over the real drives w's own path.
    std::string Work(const std::string &name) const;

    void WriteHost(const std::string &path, const std::string &content);
    std::string ReadHost(const std::string &path);
    void MakeFolder(const std::string &path);
    // Takes the write permission away (the read-only attribute on Windows).
    void MakeReadOnly(const std::string &path);
    // Names in a host folder, sorted by bytes, without "." and "..".
    std::vector<std::string> HostNames(const std::string &folder);

    std::string base_;  // this test's scratch folder
    std::string croot_; // host folder of C: where drives are mapped
    std::string work_;  // croot_ + "/w", the working directory
    std::string savedCwd_;

  private:
    // Per host: makes croot_ drive C: where drives are mapped and enters
    // work_; the other undoes it, back in savedCwd_.
    void EnterWork();
    void LeaveWork();
};

#endif
