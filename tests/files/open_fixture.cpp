/*
 * Gives each OpenTest a fresh host folder of its own, named after the suite and test. The folder
 * is mapped as the test drive and holds Orvasto and cwd, with cwd as the current directory, over a
 * new item store. TearDown frees the store, leaves the drive and steps out of the folder. Host and
 * Drive give the host's name and the program's name for the same relative path. The other helpers
 * read and write host files, drain a FILE, and build gzip members by hand with zlib.
 */
#include "open_fixture.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <zlib.h>

#include "platform/testing.h"
#include "runtime/zrruntime.h"
#include "tests/files/drive_host.h"
#include "tests/support/scratch.h"

namespace fs = std::filesystem;

void OpenTest::SetUp() {
    const ::testing::TestInfo *info = ::testing::UnitTest::GetInstance()->current_test_info();
    std::string name = std::string(info->test_suite_name()) + "_" + info->name();
    // A '/' in a parameterized test's name would create nested folders, so it becomes '_'.
    for (char &c : name)
        if (c == '/')
            c = '_';
    root_ = std::string(ZR_TEST_SCRATCH) + "/open/" + name;
    // Clears whatever an earlier run, or an earlier SetUp in the same test, left in this root.
    RemoveTree(root_);
    fs::create_directories(root_ + "/Orvasto");
    fs::create_directories(root_ + "/cwd");
    EnterTestDrive(root_);
    std::error_code ec;
    fs::current_path(root_ + "/cwd", ec);
    ASSERT_FALSE(ec) << ec.message();
    ZR_ItemsInit(1);
}

void OpenTest::TearDown() {
    ZR_ItemsFree();
    LeaveTestDrive();
    PlatformSetMessageBoxWriter(nullptr);
    std::error_code ec;
    // Steps out so the root is no longer the current directory when a later SetUp removes it.
    fs::current_path(ZR_TEST_SCRATCH, ec);
    if (ec)
        ADD_FAILURE() << "cannot leave the scratch folder";
}

std::string OpenTest::Host(const std::string &relative) const {
    return root_ + "/" + relative;
}

void OpenTest::WriteHost(const std::string &relative, const std::string &bytes) const {
    std::string path = Host(relative);
    // Host always puts a '/' before the relative part, so rfind finds one: cwd/x.bin gives the
    // folder root/cwd.
    std::string folder = path.substr(0, path.rfind('/'));
    fs::create_directories(folder);
    std::ofstream out(path, std::ios::binary);
    out.write(bytes.data(), std::streamsize(bytes.size()));
    ASSERT_TRUE(out.good()) << path;
}

std::string OpenTest::Drive(const std::string &relative) const {
    return TestDrivePath(root_, relative);
}

bool OpenTest::HostExists(const std::string &relative) const {
    std::error_code ec;
    return fs::exists(Host(relative), ec);
}

std::string OpenTest::ReadHost(const std::string &relative) const {
    std::ifstream in(Host(relative), std::ios::binary);
    std::stringstream all;
    all << in.rdbuf();
    return all.str();
}

void OpenTest::Shell(const std::string &command) const {
    ASSERT_EQ(system(command.c_str()), 0) << command;
}

std::string ReadAllFrom(zrvalue file) {
    std::string out;
    char buffer[4096];
    for (;;) {
        // Reads on from the current position; a result of 0 or a negative error both end the loop.
        int64_t got = ZR_FileRead(file, buffer, sizeof buffer);
        if (got < 1)
            break;
        out.append(buffer, size_t(got));
    }
    return out;
}

std::string ItemText(zrvalue handle) {
    if (!ZR_IsItemValue(handle))
        return "";
    return std::string(ZR_ItemData(handle), ZR_ItemLength(handle));
}

std::string MakeGzip(const std::string &content, const GzipParts &parts) {
    std::string out = {char(0x1F), char(0x8B), char(parts.method), char(parts.flags), 0, 0, 0,
                       0,          0,          char(0x0B)};
    // Bit 4 adds the extra field behind its 2-byte little-endian length, bit 8 adds the name and
    // bit 16 the comment, each ending in a zero byte.
    if (parts.flags & 4) {
        out.push_back(char(parts.extra.size() & 0xFF));
        out.push_back(char(parts.extra.size() >> 8));
        out += parts.extra;
    }
    if (parts.flags & 8)
        out += parts.name + std::string(1, '\0');
    if (parts.flags & 16)
        out += parts.comment + std::string(1, '\0');
    // Bit 2 adds the low 16 bits of the CRC-32 of every header byte so far.
    if (parts.flags & 2) {
        uLong crc = crc32(0, reinterpret_cast<const Bytef *>(out.data()), uInt(out.size()));
        out.push_back(char(crc & 0xFF));
        out.push_back(char((crc >> 8) & 0xFF));
    }
    z_stream s = {};
    // Window bits of -15 give raw deflate, with no zlib header or trailer.
    EXPECT_EQ(deflateInit2(&s, 9, Z_DEFLATED, -15, 8, Z_DEFAULT_STRATEGY), Z_OK);
    // deflateBound plus some slack lets a single Z_FINISH call finish the stream.
    std::string body(deflateBound(&s, uLong(content.size())) + 16, '\0');
    s.next_in = reinterpret_cast<Bytef *>(const_cast<char *>(content.data()));
    s.avail_in = uInt(content.size());
    s.next_out = reinterpret_cast<Bytef *>(&body[0]);
    s.avail_out = uInt(body.size());
    EXPECT_EQ(deflate(&s, Z_FINISH), Z_STREAM_END);
    body.resize(s.total_out);
    deflateEnd(&s);
    out += body;
    uLong crc = crc32(0, reinterpret_cast<const Bytef *>(content.data()), uInt(content.size()));
    uint32_t size = uint32_t(content.size());
    // The trailer holds the CRC-32 of the content, then its length modulo 2^32, both
    // little-endian.
    for (int i = 0; i < 4; i++)
        out.push_back(char((crc >> (8 * i)) & 0xFF));
    for (int i = 0; i < 4; i++)
        out.push_back(char((size >> (8 * i)) & 0xFF));
    return out;
}
