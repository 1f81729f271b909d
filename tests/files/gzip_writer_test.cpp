// The gzip file writer: header and trailer fields, round trips through our
// inflate and outside tools, and write failures that must not pass quietly.
#include <zlib.h>

#include <cstring>
#include <fstream>
#include <random>
#include <string>

#include "files/zrgzip.h"
#include "gzip_fixture.h"
#include "runtime/zrruntime.h"
#include "tests/support/run_program.h"
#include "tests/support/scratch.h"

namespace {

// Runs these tests in GzipFolderTest's setup; the empty subclass only gives them their own suite
// name.
class GzipWriter : public GzipFolderTest {};

// Each int is cut to a char, so values such as 0x8B keep their bit pattern.
std::string Bytes(std::initializer_list<int> list) {
    std::string s;
    for (int b : list)
        s.push_back(char(b));
    return s;
}

// The 24-byte image of an empty script and the 55-byte one of "(1 2 add)".
const std::string kEmptyImage =
    Bytes({0x5A, 0x52, 0x53, 0x43, 0x52, 0x49, 0x50, 0x54, 0x18, 0x00, 0x00, 0x00,
           0x01, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x40});
const std::string kAddImage =
    Bytes({0x5A, 0x52, 0x53, 0x43, 0x52, 0x49, 0x50, 0x54, 0x37, 0x00, 0x00, 0x00, 0x05, 0x00,
           0x00, 0x00, 0x01, 0x00, 0x00, 0x00, 0x01, 0x00, 0x00, 0x40, 0x01, 0x00, 0x80, 0x4C,
           0x01, 0x00, 0x00, 0x00, 0x02, 0x00, 0x80, 0x5C, 0x00, 0x00, 0x00, 0x40, 0x0D, 0x00,
           0x43, 0x3A, 0x5C, 0x73, 0x5C, 0x64, 0x65, 0x6D, 0x6F, 0x2E, 0x7A, 0x72, 0x73});

// 5 MB: stretches of seeded random bytes between runs of repeated text.
std::string MixedData() {
    std::mt19937 rng(20261216);
    std::string s;
    s.reserve(5u << 20);
    // Each pass adds 0 to 29999 random bytes, which barely compress, then 0 to 1999 copies of a
    // 10-byte text, which compress well.
    while (s.size() < (5u << 20)) {
        size_t n = rng() % 30000;
        for (size_t i = 0; i < n; i++)
            s.push_back(char(rng() & 0xFF));
        size_t reps = rng() % 2000;
        for (size_t i = 0; i < reps; i++)
            s += "(x 1 add) ";
    }
    // The last pass can overshoot, so the resize cuts the string to exactly 5242880 bytes.
    s.resize(5u << 20);
    return s;
}

// True only if the open, every write and the close all succeed. Example: 55 bytes in pieces of 7
// make eight writes, the last of 6 bytes, and empty data makes no write at all.
bool WriteGzip(const std::string &winPath, const char *mode, const std::string &data,
               size_t piece) {
    zrgzwriter *w = ZR_GzipOpen(winPath.c_str(), mode);
    if (!w)
        return false;
    bool ok = true;
    for (size_t at = 0; at < data.size(); at += piece)
        ok = ZR_GzipWrite(w, data.data() + at, std::min(piece, data.size() - at)) && ok;
    // The close runs even after a failed write, so the writer is always freed.
    return ZR_GzipClose(w) && ok;
}

// Least significant byte first, the gzip trailer's order: 55 gives 37 00 00 00 in hex.
std::string Little32(uint32_t v) {
    return Bytes({int(v & 0xFF), int((v >> 8) & 0xFF), int((v >> 16) & 0xFF), int(v >> 24)});
}

struct RoundTrip {
    const char *name;
    std::string data;
    std::string trailer; // pinned where the issue of the bytes is known
    size_t piece;        // input handed over in pieces of this size
};

} // namespace

TEST_F(GzipWriter, RoundTripsCheckedByOurInflateAndOutsideTools) {
    std::string mixed = MixedData();
    // The 5 MB trailer is checked against zlib's own CRC-32 instead of a pinned value.
    uint32_t mixedCrc =
        uint32_t(crc32(0, reinterpret_cast<const Bytef *>(mixed.data()), uInt(mixed.size())));
    // A trailer is the CRC-32 and then the length, both little-endian. Empty input gives eight
    // zeros, and 0x18 and 0x37 are the lengths 24 and 55. Pieces of 7 do not divide 55, so the
    // last write is short.
    const RoundTrip cases[] = {
        {"empty", "", Bytes({0, 0, 0, 0, 0, 0, 0, 0}), 1},
        {"image24", kEmptyImage, Bytes({0x02, 0xAF, 0x97, 0x94, 0x18, 0x00, 0x00, 0x00}), 24},
        {"image55", kAddImage, Bytes({0x47, 0x08, 0x3A, 0x41, 0x37, 0x00, 0x00, 0x00}), 7},
        {"mixed5mb", mixed, Little32(mixedCrc) + Little32(uint32_t(mixed.size())), 1u << 20},
        {"mixed5mb_one_call", mixed, Little32(mixedCrc) + Little32(uint32_t(mixed.size())),
         mixed.size()},
    };
    for (const RoundTrip &c : cases) {
        SCOPED_TRACE(c.name);
        std::string name = std::string(c.name) + ".zrc";
        ASSERT_TRUE(WriteGzip(Win(name), "wb9", c.data, c.piece));
        std::string gz = ReadHostFile(Host(name));
        // 10 header bytes plus 8 trailer bytes; this keeps both substr calls in range.
        ASSERT_GE(gz.size(), 18u);
        // Magic, deflate method, no flags, zero time, extra flags 2 for level 9, then the system
        // byte.
        EXPECT_EQ(Bytes({0x1F, 0x8B, 0x08, 0x00, 0x00, 0x00, 0x00, 0x00, 0x02, 0x0B}),
                  gz.substr(0, 10));
        EXPECT_EQ(c.trailer, gz.substr(gz.size() - 8));
        std::string back;
        ASSERT_TRUE(GunzipWhole(gz, &back));
        EXPECT_TRUE(back == c.data);
        // The outside tools, where this build can start them.
        std::string raw = Host(std::string(c.name) + ".raw");
        WriteHostFile(raw, c.data);
        if (*ZR_TEST_GZIP) {
            // gzip -t checks the CRC and the length without writing the data out.
            EXPECT_EQ(0, RunProgram({ZR_TEST_GZIP, "-t", Host(name)}).exitCode);
            ProgramOptions decompressed;
            decompressed.errors = ErrorStream::Inherited;
            ProgramRun gunzip = RunProgram({ZR_TEST_GZIP, "-dc", Host(name)}, decompressed);
            EXPECT_EQ(0, gunzip.exitCode);
            EXPECT_TRUE(gunzip.out == ReadHostFile(raw));
        }
        if (*ZR_TEST_PYTHON3) {
            // sys.exit(False) exits with 0, so the script succeeds only when Python's gzip module
            // reads back exactly the raw file.
            EXPECT_EQ(0, RunProgram({ZR_TEST_PYTHON3, "-c",
                                     "import gzip,sys; sys.exit(gzip.open(sys.argv[1]).read() != "
                                     "open(sys.argv[2],\"rb\").read())",
                                     Host(name), raw})
                             .exitCode);
        }
    }
}

TEST_F(GzipWriter, EmptyInputIsTwentyBytes) {
    zrgzwriter *w = ZR_GzipOpen(Win("e.zrc").c_str(), "wb9");
    ASSERT_NE(nullptr, w);
    ASSERT_TRUE(ZR_GzipClose(w));
    std::string gz = ReadHostFile(Host("e.zrc"));
    // 20 bytes: the 10-byte header, the 8-byte trailer and 2 bytes of a deflate stream that holds
    // no data.
    EXPECT_EQ(20u, gz.size());
    if (*ZR_TEST_PYTHON3) {
        // wbits 31 selects a gzip wrapper. The script fails if data comes out, if the stream does
        // not reach its end, or if bytes follow it.
        EXPECT_EQ(0,
                  RunProgram({ZR_TEST_PYTHON3, "-c",
                              "import zlib,sys; d=open(sys.argv[1],\"rb\").read(); "
                              "o=zlib.decompressobj(31); sys.exit(o.decompress(d) != b\"\" or not "
                              "o.eof or o.unused_data != b\"\")",
                              Host("e.zrc")})
                      .exitCode);
    }
}

TEST_F(GzipWriter, ModeDigitSetsLevelAndExtraFlags) {
    // Expected extra flags: 2 at level 9, 4 at level 1, and 0 otherwise, including the digitless
    // wb and the upper-case W6.
    struct Row {
        const char *mode;
        int xfl;
    } rows[] = {{"wb9", 2}, {"wb1", 4}, {"wb", 0}, {"W6", 0}, {"wb0", 0}};
    std::string data(100000, 'z');
    for (const Row &r : rows) {
        SCOPED_TRACE(r.mode);
        // Each row overwrites l.gz, so the size check after the loop sees the file of the last
        // row, wb0.
        ASSERT_TRUE(WriteGzip(Win("l.gz"), r.mode, data, data.size()));
        std::string gz = ReadHostFile(Host("l.gz"));
        ASSERT_GE(gz.size(), 18u);
        // Byte 8 of the gzip header holds the extra flags.
        EXPECT_EQ(r.xfl, uint8_t(gz[8]));
        std::string back;
        ASSERT_TRUE(GunzipWhole(gz, &back));
        EXPECT_TRUE(back == data);
    }
    // Level 0 stores: the output is bigger than the input.
    EXPECT_GT(ReadHostFile(Host("l.gz")).size(), data.size());
}

TEST_F(GzipWriter, OnlyWriteModesOpenAndOthersTouchNoFile) {
    WriteHostFile(Host("keep.zrc"), "original");
    // After each refused mode, keep.zrc still holds its text and new.zrc was never created.
    for (const char *mode : {"ab", "rb", "r", "", "+w"}) {
        SCOPED_TRACE(mode);
        EXPECT_EQ(nullptr, ZR_GzipOpen(Win("keep.zrc").c_str(), mode));
        EXPECT_EQ(nullptr, ZR_GzipOpen(Win("new.zrc").c_str(), mode));
        EXPECT_EQ("original", ReadHostFile(Host("keep.zrc")));
        EXPECT_FALSE(HostExists(Host("new.zrc")));
    }
    EXPECT_EQ(nullptr, ZR_GzipOpen(nullptr, "wb9"));
    EXPECT_EQ(nullptr, ZR_GzipOpen(Win("new.zrc").c_str(), nullptr));
}

TEST_F(GzipWriter, OpenFailuresGiveNull) {
    WriteHostFile(Host("ro.zrc"), "old");
    ASSERT_TRUE(MakeHostReadOnly(Host("ro.zrc")));
    // An append open that succeeds shows that the read-only flag is not enforced here. The stream
    // writes nothing before it closes.
    if (ZR_TEST_REAL_DRIVES && std::ofstream(Host("ro.zrc"), std::ios::app))
        GTEST_SKIP() << "read-only files can be written here (Wine run as root)";
    ASSERT_TRUE(MakeHostFolder(Host("folder.zrc")));
    const char *names[] = {"missing\\x.zrc", "ro.zrc", "folder.zrc"};
    for (const char *n : names) {
        SCOPED_TRACE(n);
        EXPECT_EQ(nullptr, ZR_GzipOpen(Win(n).c_str(), "wb9"));
    }
    // The failed opens left ro.zrc as it was and created no missing folder.
    EXPECT_EQ("old", ReadHostFile(Host("ro.zrc")));
    EXPECT_FALSE(HostExists(Host("missing")));
}

TEST_F(GzipWriter, FullDeviceIsReportedNotWrittenShort) {
    // The header goes out at the open; when the device takes it, the
    // compressed data or the trailer cannot follow and the close says so.
    zrgzwriter *w = ZR_GzipOpen("Z:\\dev\\full", "wb9");
    if (w) {
        // The write must succeed and the loss must show at the close, so a short file is never
        // reported as whole.
        EXPECT_TRUE(ZR_GzipWrite(w, kAddImage.data(), kAddImage.size()));
        EXPECT_FALSE(ZR_GzipClose(w));
    }
    SUCCEED() << (w ? "failed at close" : "failed at open");
}

TEST_F(GzipWriter, WriteAfterFailureAndNullWriter) {
    EXPECT_FALSE(ZR_GzipWrite(nullptr, "a", 1));
    EXPECT_FALSE(ZR_GzipClose(nullptr));
    zrgzwriter *w = ZR_GzipOpen(Win("n.zrc").c_str(), "wb9");
    ASSERT_NE(nullptr, w);
    EXPECT_TRUE(ZR_GzipWrite(w, nullptr, 0));
    // Null data with a nonzero length fails, and the writer then stays failed: a valid write and
    // the close both give false.
    EXPECT_FALSE(ZR_GzipWrite(w, nullptr, 5));
    EXPECT_FALSE(ZR_GzipWrite(w, "abc", 3));
    EXPECT_FALSE(ZR_GzipClose(w));
}

TEST(ZlibAlloc, HugeAndOverflowingRequestsGiveNull) {
    // The product of the two counts overflows 32 bits and must not yield a small block.
    EXPECT_EQ(nullptr, ZR_ZlibAlloc(nullptr, 0xFFFFFFFFu, 0xFFFFFFFFu));
    // 65536 times 65536 is 2^32 bytes, one past the 32-bit range.
    EXPECT_EQ(nullptr, ZR_ZlibAlloc(nullptr, 0x10000u, 0x10000u));
    // 1000 items of 16 bytes make 16000 bytes; the memset proves the whole block is usable.
    void *p = ZR_ZlibAlloc(nullptr, 1000, 16);
    ASSERT_NE(nullptr, p);
    memset(p, 1, 16000);
    ZR_ZlibFree(nullptr, p);
}
