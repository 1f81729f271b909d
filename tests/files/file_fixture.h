// A fresh item store per test and a scratch folder as drive C: (see
// drive_host.h).
#ifndef ZR_TESTS_FILES_FILE_FIXTURE_H
#define ZR_TESTS_FILES_FILE_FIXTURE_H

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <string>

#include "crypto/zrsig.h"
#include "files/zrfile.h"
#include "platform/testing.h"
#include "platform/win32.h"
#include "runtime/zrruntime.h"
#include "runtime/zrruntime_internal.h"
#include "tests/files/drive_host.h"
#include "tests/runtime/recording_hooks.h"
#include "tests/support/scratch.h"

inline void WriteHostFile(const std::string &path, const std::string &bytes) {
    FILE *f = fopen(path.c_str(), "wb");
    ASSERT_NE(f, nullptr);
    fwrite(bytes.data(), 1, bytes.size(), f);
    fclose(f);
}

// The file's bytes, or "" when it cannot be read.
inline std::string ReadHostFile(const std::string &path) {
    std::string out;
    FILE *f = fopen(path.c_str(), "rb");
    if (!f)
        return out;
    char buffer[4096];
    size_t n;
    while ((n = fread(buffer, 1, sizeof buffer, f)) > 0)
        out.append(buffer, n);
    fclose(f);
    return out;
}

class FileTest : public ::testing::Test {
  protected:
    void SetUp() override {
        heapBlocks_ = ZR_MemLiveCount();
        ZR_ItemsInit(0);
        RecordingHooksReset();
        std::error_code ec;
        std::filesystem::create_directory(ZR_TEST_SCRATCH, ec);
        EnterTestDrive(ZR_TEST_SCRATCH);
    }

    void TearDown() override {
        LeaveTestDrive();
        ZR_ItemsFree();
        EXPECT_EQ(ZR_MemLiveCount(), heapBlocks_) << "heap blocks left behind";
    }

    static std::string HostPath(const char *name) {
        return std::string(ZR_TEST_SCRATCH) + "/" + name;
    }

    static void WriteHost(const char *name, const std::string &bytes) {
        WriteHostFile(HostPath(name), bytes);
    }

    static std::string ReadHost(const char *name) { return ReadHostFile(HostPath(name)); }

    // The program's name of a file in the test drive's root: C:\name.
    static std::string Drive(const char *name) { return TestDrivePath(ZR_TEST_SCRATCH, name); }

    // A FILE over a new FILEDATA item holding bytes, set up as the openers do.
    static zrvalue MemoryFile(const std::string &bytes, uint8_t writable) {
        zrvalue data = ZR_ItemAddUniq(bytes.data(), int64_t(bytes.size()), ZR_TYPE_FILEDATA, 0);
        zrvalue file = ZR_FileItemCreate(nullptr, nullptr, data, nullptr, 1, writable, 0, 0, 0);
        ZR_ItemRelease(data);
        zrfile *f = ZR_FileItemGet(file);
        f->inMemory = 1;
        f->sizeKnown = 1;
        f->size = int64_t(bytes.size());
        return file;
    }

    uint64_t heapBlocks_ = 0;
};

// FileTest with a fresh C: folder of the test's own, for suites whose tests
// change files there while other tests of the suite run in parallel.
class OwnDriveTest : public FileTest {
  protected:
    void SetUp() override {
        FileTest::SetUp();
        root_ = FreshTestFolder(ZR_TEST_SCRATCH);
        ASSERT_FALSE(root_.empty());
        EnterTestDrive(root_);
    }

    // The program's name of a file in this test's C: folder.
    std::string Drive(const char *name) const { return TestDrivePath(root_, name); }

    std::string Host(const char *name) const { return root_ + "/" + name; }
    void Write(const char *name, const std::string &bytes) const {
        WriteHostFile(Host(name), bytes);
    }
    std::string Read(const char *name) const { return ReadHostFile(Host(name)); }

    std::string root_;
};

// The signature code's reader over a FILE or OS handle value held here.
class FileSigReader {
  public:
    explicit FileSigReader(zrvalue file) : file_(file) { ZR_FileSigReader(&reader_, &file_); }
    FileSigReader(const FileSigReader &) = delete;
    FileSigReader &operator=(const FileSigReader &) = delete;
    const zrsigreader *get() const { return &reader_; }

  private:
    zrvalue file_;
    zrsigreader reader_;
};

#endif
