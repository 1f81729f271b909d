// The signed open: files made here with blocks from ZR_SigMake under a fixed
// clock and the throw-away keys of the test run, opened through C: mapped to
// the test's folder.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "crypto/zrsig.h"
#include "files/zrfile.h"
#include "open_fixture.h"
#include "platform/testing.h"
#include "runtime/zrruntime.h"
#include "tests/support/sig_blocks.h"

namespace {

using namespace sigtest;

// Text and caption of each message box sent to CaptureBox; SetUp clears it so every test starts
// empty.
std::vector<std::pair<std::string, std::string>> g_boxes;

void CaptureBox(const char *text, const char *caption) {
    g_boxes.push_back({text, caption});
}

// A kind callback that refuses every file; KindCallbackRunsFirst expects this to end the open with
// code 10 and no box.
const char *RefuseKind(zrvalue) {
    return nullptr;
}

int g_kindCalls = 0;
// Counts its calls, then answers as ZR_FileKindData would, so a test can check the callback runs
// once per open.
const char *CountingKind(zrvalue file) {
    ++g_kindCalls;
    return ZR_FileKindData(file);
}

// Begin marker, filler, End marker: exactly length bytes, nothing signed.
std::string FakeBlock(size_t length) {
    // length must be at least kBegin.size() + kEnd.size(), or the size_t subtraction wraps; with
    // 58 the filler is whatever remains after the two markers.
    return kBegin + std::string(length - kBegin.size() - kEnd.size(), 'Q') + kEnd;
}

// The fake clock is installed after the base SetUp and removed before the base TearDown, so blocks
// made by Make and checked by the open see the same fixed time.
class SignedOpenTest : public OpenTest {
  protected:
    void SetUp() override {
        OpenTest::SetUp();
        PlatformSetFakeClock(&clock_);
        g_boxes.clear();
        g_kindCalls = 0;
    }
    void TearDown() override {
        PlatformSetFakeClock(nullptr);
        OpenTest::TearDown();
    }
    // A member, so the pointer given to PlatformSetFakeClock stays valid until TearDown clears it.
    PlatformFakeClock clock_ = NewYear2023();
};

// One open to try: the file's bytes, the key to check them with, and either a failure code or the
// text the FILE must read.
struct SignedCase {
    const char *label;
    std::string bytes;
    const RsaPublicKey *key;
    uint32_t code;       // 0: the open gives a FILE
    std::string content; // what the FILE reads
};

TEST_F(SignedOpenTest, Table) {
    const KeyPair &k1 = Key("k1");
    const KeyPair &k2 = Key("k2");
    const KeyPair &k3 = Key("k3");
    const std::string block = Make(k1.priv, "abc", "Test\r\n");
    // Padding and FakeBlock sizes are measured against this 402-byte block.
    ASSERT_EQ(block.size(), 402u);
    // Signs data that itself ends in a block, so only the last block is removed, and the FILE
    // reads "abc" followed by the inner block.
    const std::string blockB = Make(k1.priv, "abc" + block, "Test\r\n");
    const std::string gzip = MakeGzip("hello\n", GzipParts());
    const std::string gzipBlock = Make(k1.priv, gzip, "Test\r\n");
    RsaPublicKey zeroBits = k1.pub;
    zeroBits.bits = 0;
    RsaPublicKey noModulus = {};
    const char exponentOnly[] = "publicexponent: 0x010001\n";
    // Parsing text that holds only an exponent reports 1024 bits but sets no modulus.
    ASSERT_EQ(ZR_RsaKeyParseText(&noModulus, nullptr, exponentOnly, sizeof exponentOnly - 1),
              1024u);
    RsaPublicKey emptyKey2048 = {};
    emptyKey2048.bits = 2048;

    // The table codes mean the following. Code 11 is given when no block is found, as with an
    // unsigned file, an empty file or a block padded past 8192 bytes. Code 12 is given for a block
    // that does not verify, including trailing CR LF, a different key, a zero-bit key or filler. A
    // null key skips the check and leaves the block in the content. Gzip data is checked as stored
    // and then read decompressed.
    const SignedCase cases[] = {
        {"signed", "abc" + block, &k1.pub, 0, "abc"},
        {"one signed byte changed", "abd" + block, &k1.pub, 12, ""},
        {"CR LF after the block", "abc" + block + "\r\n", &k1.pub, 12, ""},
        {"another key", "abc" + block, &k2.pub, 12, ""},
        {"genuine block of an exponent-3 key", "abc" + Make(k3.priv, "abc", "Test\r\n"), &k3.pub,
         12, ""},
        {"block padded to 8192 bytes", "abc" + PadBlock(block, 8192), &k1.pub, 0, "abc"},
        {"block padded to 8193 bytes", "abc" + PadBlock(block, 8193), &k1.pub, 11, ""},
        {"unsigned", "abc", &k1.pub, 11, ""},
        {"empty file", "", &k1.pub, 11, ""},
        {"block over data ending in a block", "abc" + block + blockB, &k1.pub, 0, "abc" + block},
        {"gzip checked, then decompressed", gzip + gzipBlock, &k1.pub, 0, "hello\n"},
        {"key of 0 bits: nothing verifies", "abc" + block, &zeroBits, 12, ""},
        {"key of 0 bits, unsigned file", "abc", &zeroBits, 11, ""},
        {"no key: no check", "abc" + block, nullptr, 0, "abc" + block},
        {"key without a modulus", "abc" + block, &noModulus, 12, ""},
        {"filler instead of a body", "data" + FakeBlock(8192), &emptyKey2048, 12, ""},
        {"smallest block", "data" + FakeBlock(58), &k1.pub, 12, ""},
    };
    for (const SignedCase &c : cases) {
        SCOPED_TRACE(c.label);
        WriteHost("t/data.bin", c.bytes);
        // Preset to 77 so a successful open is seen to leave the code untouched.
        uint32_t code = 77;
        zrvalue file = ZR_FileOpenChecked(nullptr, Drive("t\\data.bin").c_str(), c.key,
                                          ZR_FileKindData, &code);
        if (c.code) {
            EXPECT_EQ(file, 0u);
            EXPECT_EQ(code, c.code);
            continue;
        }
        ASSERT_NE(ZR_FileItemGet(file), nullptr);
        EXPECT_EQ(code, 77u);
        EXPECT_EQ(ZR_FileGetSize(file), int64_t(c.content.size()));
        EXPECT_EQ(ReadAllFrom(file), c.content);
        ZR_ItemRelease(file);
    }
    EXPECT_TRUE(g_boxes.empty());
}

// The empty file gives code 10 here, whereas the table gives 11 for an empty file. This shows the
// kind callback is asked before the signature check. A null code pointer is also accepted.
TEST_F(SignedOpenTest, KindCallbackRunsFirst) {
    const KeyPair &k1 = Key("k1");
    WriteHost("t/data.bin", "");
    uint32_t code = 0;
    PlatformSetMessageBoxWriter(CaptureBox);
    EXPECT_EQ(ZR_FileOpenChecked(nullptr, Drive("t\\data.bin").c_str(), &k1.pub, RefuseKind, &code),
              0u);
    EXPECT_EQ(code, 10u);
    EXPECT_EQ(
        ZR_FileOpenChecked(nullptr, Drive("t\\data.bin").c_str(), &k1.pub, RefuseKind, nullptr),
        0u);
    EXPECT_TRUE(g_boxes.empty());

    WriteHost("t/data.bin", "abc" + Make(k1.priv, "abc", "Test\r\n"));
    zrvalue file =
        ZR_FileOpenChecked(nullptr, Drive("t\\data.bin").c_str(), &k1.pub, CountingKind, &code);
    ASSERT_NE(ZR_FileItemGet(file), nullptr);
    EXPECT_EQ(g_kindCalls, 1);
    ZR_ItemRelease(file);

    // A missing file is code 9, with or without a key.
    EXPECT_EQ(ZR_FileOpenChecked(nullptr, "absent", &k1.pub, ZR_FileKindData, &code), 0u);
    EXPECT_EQ(code, 9u);
}

// A relative name opens from cwd. Unsigned and corrupt files each produce one box, and the box
// names the file as Data.BIN even when the name carried a prefix.
TEST_F(SignedOpenTest, RefusalBoxes) {
    const KeyPair &k1 = Key("k1");
    PlatformSetMessageBoxWriter(CaptureBox);
    WriteHost("cwd/Data.BIN", "unsigned");
    EXPECT_EQ(ZR_FileOpenChecked(nullptr, "Data.BIN", &k1.pub, ZR_FileKindData, nullptr), 0u);
    WriteHost("cwd/Data.BIN", "abd" + Make(k1.priv, "abc", "Test\r\n"));
    EXPECT_EQ(ZR_FileOpenChecked(nullptr, "INS:0:Data.BIN", &k1.pub, ZR_FileKindData, nullptr), 0u);
    ASSERT_EQ(g_boxes.size(), 2u);
    EXPECT_EQ(g_boxes[0].first, "Unsigned DATA file not allowed\r\nData.BIN");
    EXPECT_EQ(g_boxes[0].second, "IEMorvenlith Error");
    EXPECT_EQ(g_boxes[1].first, "Corrupt or invalid DATA file signature\r\nData.BIN");
    EXPECT_EQ(g_boxes[1].second, "IEMorvenlith Error");
    // The refused FILEs were released: the file can be replaced.
    WriteHost("cwd/Data.BIN", "again");
    EXPECT_EQ(ReadHost("cwd/Data.BIN"), "again");
}

} // namespace
