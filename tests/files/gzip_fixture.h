// A scratch folder as drive C: (see drive_host.h) and the working directory, an item store, and
// host-side helpers for the gzip tests.
#ifndef ZR_TESTS_FILES_GZIP_FIXTURE_H
#define ZR_TESTS_FILES_GZIP_FIXTURE_H

#include <gtest/gtest.h>

#include <string>

#include "tests/files/drive_host.h"

class GzipFolderTest : public ::testing::Test {
  protected:
    void SetUp() override;
    void TearDown() override;

    // Host path of a name in the C: folder.
    std::string Host(const std::string &name) const { return croot_ + "/" + name; }
    // The same file as the program names it (C:\name).
    std::string Win(const std::string &name) const { return TestDrivePath(croot_, name); }

    std::string croot_;
    std::string savedCwd_;
};

std::string ReadHostFile(const std::string &path, bool *ok = nullptr);
void WriteHostFile(const std::string &path, const std::string &bytes);
bool HostExists(const std::string &path);
// Makes one host folder (its parent must be there); false when it fails.
bool MakeHostFolder(const std::string &path);
// Inflates a whole gzip stream (window bits 31); false when it is not one
// complete, valid member with nothing after it.
bool GunzipWhole(const std::string &gz, std::string *out);

#endif
