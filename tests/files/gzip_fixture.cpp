/*
 * Implements the gzip fixture and its host helpers. SetUp makes a fresh scratch folder, records
 * the working directory, maps the folder as drive C: and enters it, then starts an item store;
 * TearDown undoes these steps in the reverse order. The helpers work on host paths with iostreams
 * and std::filesystem, and GunzipWhole inflates with zlib.
 */
#include "gzip_fixture.h"

#include <zlib.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "runtime/zrruntime.h"
#include "tests/files/drive_host.h"
#include "tests/support/scratch.h"

namespace fs = std::filesystem;

void GzipFolderTest::SetUp() {
    croot_ = FreshTestFolder(ZR_TEST_SCRATCH);
    ASSERT_FALSE(croot_.empty());
    std::error_code ec;
    savedCwd_ = fs::current_path(ec).string();
    ASSERT_FALSE(ec) << ec.message();
    EnterTestDrive(croot_);
    fs::current_path(croot_, ec);
    ASSERT_FALSE(ec) << croot_ << ": " << ec.message();
    ZR_ItemsInit(1);
}

void GzipFolderTest::TearDown() {
    ZR_ItemsFree();
    // savedCwd_ is empty when SetUp stopped before recording it, and then the directory is left as
    // it is.
    if (!savedCwd_.empty()) {
        std::error_code ec;
        fs::current_path(savedCwd_, ec);
        EXPECT_FALSE(ec) << savedCwd_ << ": " << ec.message();
    }
    LeaveTestDrive();
    if (!croot_.empty())
        RemoveTree(croot_);
}

std::string ReadHostFile(const std::string &path, bool *ok) {
    std::ifstream in(path, std::ios::binary);
    // ok tells only whether the file opened; a missing file gives an empty string.
    if (ok)
        *ok = bool(in);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

void WriteHostFile(const std::string &path, const std::string &bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), std::streamsize(bytes.size()));
    ASSERT_TRUE(bool(out)) << path;
}

bool HostExists(const std::string &path) {
    std::error_code ec;
    return fs::exists(path, ec);
}

bool MakeHostFolder(const std::string &path) {
    std::error_code ec;
    return fs::create_directory(path, ec);
}

bool GunzipWhole(const std::string &gz, std::string *out) {
    z_stream s = {};
    if (inflateInit2(&s, 31) != Z_OK)
        return false;
    out->clear();
    s.next_in = reinterpret_cast<Bytef *>(const_cast<char *>(gz.data()));
    s.avail_in = uInt(gz.size());
    char buf[65536];
    int rc;
    // Each round gives up to 64 KB. Z_OK means more may follow; any other code, whether end of
    // stream or an error, ends the loop.
    do {
        s.next_out = reinterpret_cast<Bytef *>(buf);
        s.avail_out = sizeof buf;
        rc = inflate(&s, Z_NO_FLUSH);
        out->append(buf, sizeof buf - s.avail_out);
    } while (rc == Z_OK);
    bool whole = rc == Z_STREAM_END && s.avail_in == 0;
    inflateEnd(&s);
    return whole;
}
