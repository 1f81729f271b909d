// Version blocks of module files, the program's own file name, and the
// program version as the player reports it.
#include <unistd.h>

#include <cstring>
#include <string>
#include <vector>

#include "tests/files/file_fixture.h"
#include "tests/files/pe_builder.h"
#include "tests/support/scratch.h"

namespace {

// A version block: header, key, padding to 40, fixed information.
std::string VersionBlock(uint32_t most, uint32_t least) {
    // The block is 92 bytes: wLength 92, wValueLength 52, and the UTF-16 key at offset 6. A zero
    // wType and zero padding run up to offset 40, where the 52 bytes of fixed information end the
    // block exactly at 92.
    std::vector<uint8_t> b(92, 0);
    PePut16(b, 0, 92);
    PePut16(b, 2, 52);
    const char key[] = "VS_VERSION_INFO";
    // sizeof key counts the terminating zero, so 16 UTF-16 units are written, ending at byte 38.
    for (size_t i = 0; i < sizeof key; ++i)
        PePut16(b, 6 + 2 * i, uint16_t(key[i]));
    // Fixed part: signature, structure version, file version high and low words, then the product
    // version set to the same values.
    PePut32(b, 40, 0xFEEF04BDu);
    PePut32(b, 44, 0x00010000u);
    PePut32(b, 48, most);
    PePut32(b, 52, least);
    PePut32(b, 56, most);
    PePut32(b, 60, least);
    return std::string(b.begin(), b.end());
}

// Each test gets a fresh scratch folder mapped as drive C, so names like "C:\\good.dll" reach the
// files written by WriteLib.
class VersionTest : public FileTest {
  protected:
    void SetUp() override {
        FileTest::SetUp();
        root_ = FreshTestFolder(ZR_TEST_SCRATCH);
        ASSERT_FALSE(root_.empty());
        PlatformSetDriveRoot('C', root_.c_str());
    }
    void TearDown() override {
        RemoveTree(root_);
        FileTest::TearDown();
    }
    void WriteLib(const char *name, const std::vector<PeResource> &resources) {
        std::vector<uint8_t> bytes = BuildPe(resources);
        FILE *f = fopen((root_ + "/" + name).c_str(), "wb");
        ASSERT_NE(f, nullptr);
        fwrite(bytes.data(), 1, bytes.size(), f);
        fclose(f);
    }
    std::string root_;
};

// Resource entries are written as {type, name, data}, with a version block stored as type 16, name
// 1. Each spoiled copy breaks one check: a zeroed signature byte, a value length of 50, a changed
// key letter, or a block cut to 80 bytes while wLength still says 92.
TEST_F(VersionTest, BlocksOfModuleFiles) {
    std::string good = VersionBlock(0x00010002u, 0x00030004u);
    std::string badSignature = good;
    badSignature[40] = 0;
    std::string badValueLength = good;
    badValueLength[2] = 50;
    std::string badKey = good;
    badKey[6] = 'X';
    std::string cut = good.substr(0, 80); // wLength says 92
    WriteLib("plain.dll", {{{"", 10}, {"QM", 0}, "lib-qm"}});
    WriteLib("good.dll", {{{"", 10}, {"QM", 0}, "lib-qm"}, {{"", 16}, {"", 1}, good}});
    WriteLib("sig.dll", {{{"", 16}, {"", 1}, badSignature}});
    WriteLib("value.dll", {{{"", 16}, {"", 1}, badValueLength}});
    WriteLib("key.dll", {{{"", 16}, {"", 1}, badKey}});
    WriteLib("cut.dll", {{{"", 16}, {"", 1}, cut}});
    WriteLib("id2.dll", {{{"", 16}, {"", 2}, good}});

    // Every failing case, a missing file included, must report size 0 with
    // ERROR_RESOURCE_TYPE_NOT_FOUND and reset the handle from 7 to 0.
    for (const char *name : {"C:\\plain.dll", "C:\\sig.dll", "C:\\value.dll", "C:\\key.dll",
                             "C:\\cut.dll", "C:\\id2.dll", "C:\\missing.dll"}) {
        SetLastError(0);
        DWORD handle = 7;
        EXPECT_EQ(GetFileVersionInfoSizeA(name, &handle), 0u) << name;
        EXPECT_EQ(GetLastError(), DWORD(ERROR_RESOURCE_TYPE_NOT_FOUND)) << name;
        EXPECT_EQ(handle, 0u) << name;
        char block[92];
        EXPECT_FALSE(GetFileVersionInfoA(name, 0, sizeof block, block)) << name;
    }

    // Upper-case "GOOD.DLL" finds good.dll, so the name lookup ignores case.
    DWORD size = GetFileVersionInfoSizeA("C:\\GOOD.DLL", nullptr);
    ASSERT_EQ(size, 92u);
    std::vector<uint8_t> block(size);
    ASSERT_TRUE(GetFileVersionInfoA("C:\\good.dll", 0, size, block.data()));
    EXPECT_EQ(std::string(block.begin(), block.end()), good);
    LPVOID value = nullptr;
    UINT length = 0;
    ASSERT_TRUE(VerQueryValueA(block.data(), "\\", &value, &length));
    EXPECT_EQ(length, 52u);
    VS_FIXEDFILEINFO info;
    memcpy(&info, value, sizeof info);
    EXPECT_EQ(info.dwSignature, 0xFEEF04BDu);
    EXPECT_EQ(info.dwFileVersionMS, 0x00010002u);
    EXPECT_EQ(info.dwFileVersionLS, 0x00030004u);
    EXPECT_FALSE(VerQueryValueA(block.data(), "\\StringFileInfo", &value, &length));
    // Byte 41 is the second byte of the little-endian signature at offset 40, so zeroing it makes
    // the root query fail.
    block[41] = 0;
    EXPECT_FALSE(VerQueryValueA(block.data(), "\\", &value, &length));
    EXPECT_FALSE(VerQueryValueA(nullptr, "\\", &value, &length));
}

TEST_F(VersionTest, ProgramFileName) {
    char exe[4096];
    ssize_t n = readlink("/proc/self/exe", exe, sizeof exe - 1);
    ASSERT_GT(n, 0);
    std::string host(exe, size_t(n));
    size_t slash = host.rfind('/');
    PlatformSetDriveRoot('C', host.substr(0, slash).c_str());
    std::string expected = "C:\\" + host.substr(slash + 1);

    char buffer[260];
    EXPECT_EQ(GetModuleFileNameA(nullptr, buffer, sizeof buffer), expected.size());
    EXPECT_EQ(std::string(buffer), expected);
    // A short buffer gets what fits and the zero byte.
    SetLastError(0);
    // With room for 4 bytes, three characters and the zero byte are copied. The call returns the
    // buffer size and sets ERROR_INSUFFICIENT_BUFFER.
    EXPECT_EQ(GetModuleFileNameA(nullptr, buffer, 4), 4u);
    EXPECT_EQ(std::string(buffer), "C:\\");
    EXPECT_EQ(GetLastError(), DWORD(ERROR_INSUFFICIENT_BUFFER));

    // A data module names no file.
    std::vector<uint8_t> bytes = BuildPe({{{"", 10}, {"QM", 0}, "x"}});
    // The process id makes the probe file name differ for each running process.
    std::string lib = host.substr(0, slash) + "/version_probe_" + std::to_string(getpid()) + ".dll";
    FILE *f = fopen(lib.c_str(), "wb");
    ASSERT_NE(f, nullptr);
    fwrite(bytes.data(), 1, bytes.size(), f);
    fclose(f);
    std::string program = "C:\\" + lib.substr(slash + 1);
    HMODULE module = LoadLibraryExA(program.c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE);
    // The file is removed once the load has returned, so the later name query cannot rely on it.
    unlink(lib.c_str());
    ASSERT_NE(module, nullptr);
    SetLastError(0);
    EXPECT_EQ(GetModuleFileNameA(module, buffer, sizeof buffer), 0u);
    EXPECT_EQ(GetLastError(), DWORD(ERROR_MOD_NOT_FOUND));
    FreeLibrary(module);
}

// This program carries no version block: every part is 0, never what the
// variables held before.
TEST_F(VersionTest, ProgramWithoutVersionBlockGivesZeros) {
    // Preset to 9 so the test proves each part is written with 0.
    uint32_t major = 9, minor = 9, build = 9, revision = 9;
    ZR_ExeGetVersion(&major, &minor, &build, &revision);
    EXPECT_EQ(major, 0u);
    EXPECT_EQ(minor, 0u);
    EXPECT_EQ(build, 0u);
    EXPECT_EQ(revision, 0u);

    VARIANT variant;
    // Filling with 0x5A shows that vt and lVal are both set by the call, which also returns the
    // pointer it was given.
    memset(&variant, 0x5A, sizeof variant);
    EXPECT_EQ(ZR_ExeVersionVariant(&variant), &variant);
    EXPECT_EQ(variant.vt, VT_I4);
    EXPECT_EQ(variant.lVal, 0);

    // A VT_I4 variant holds nothing to free, so VariantInit can simply reset it to VT_EMPTY.
    VariantInit(&variant);
    EXPECT_EQ(variant.vt, VT_EMPTY);
}

} // namespace
