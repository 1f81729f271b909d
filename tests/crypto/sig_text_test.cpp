// The pieces of a signature's plaintext, and the readers of it, without RSA.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "crypto/zrcrypto.h"
#include "crypto/zrsig.h"
#include "crypto/zrsig_internal.h"
#include "platform/testing.h"
#include "tests/support/sig_blocks.h"

namespace {

using sigtest::kBegin;
using sigtest::kEnd;

// Sunday 2023-01-01 00:00:00 UTC.
class FixedClock : public ::testing::Test {
  protected:
    // Installing the address of clock_, rather than a copy, lets a test change clock_.utc after
    // SetUp and have the next header line use it.
    void SetUp() override { PlatformSetFakeClock(&clock_); }
    // Clearing the fake clock keeps later tests off this fixture's time.
    void TearDown() override { PlatformSetFakeClock(nullptr); }
    PlatformFakeClock clock_ = sigtest::NewYear2023();
};

// Passing no reader and a signed length equal to the size hashes the whole string and records its
// size in the length field.
zrsigdigest DigestOf(const std::string &data) {
    zrsigdigest digest;
    ZR_SigDigest(&digest, reinterpret_cast<const uint8_t *>(data.data()), int64_t(data.size()), 0,
                 int64_t(data.size()));
    return digest;
}

// The plaintext a signer writes for data, assembled from the pieces.
std::string Plaintext(uint32_t bits, const char *comment, const std::string &data) {
    zrsigdigest digest = DigestOf(data);
    std::vector<char> text(8192 + 1024);
    // Each appender returns the address of the NUL it wrote, so the pieces chain in order: marker,
    // header with comment, Bytes, SHA256, MD5, marker.
    char *end = ZR_StrCopyEnd(text.data(), kBegin.c_str());
    end = ZR_SigAppendHeaderLine(end, bits, comment);
    end = ZR_SigAppendBytesLine(end, data.size());
    end = ZR_SigAppendHexField(end, "SHA256: 0x", digest.sha256, 32);
    end = ZR_SigAppendHexField(end, "MD5: 0x", digest.md5, 16);
    end = ZR_StrCopyEnd(end, kEnd.c_str());
    EXPECT_EQ(size_t(end - text.data()), strlen(text.data()));
    return std::string(text.data(), end);
}

TEST(SigStrCopyEnd, ReturnsTheCopiedNul) {
    const char *sources[] = {"", "a", "Bytes: 3\r\n"};
    for (const char *source : sources) {
        char buffer[32];
        memset(buffer, 'z', sizeof buffer);
        // Only strlen(source)+1 bytes may change; the byte after the NUL keeps its 'z' fill.
        char *end = ZR_StrCopyEnd(buffer, source);
        EXPECT_EQ(end, buffer + strlen(source)) << source;
        EXPECT_EQ(*end, 0) << source;
        EXPECT_STREQ(buffer, source);
        EXPECT_EQ(end[1], 'z') << "wrote past the NUL";
    }
}

TEST(SigHexStripLeadingZeros, WholePairsAtTheFrontOnly) {
    // Only whole "00" pairs at the front are removed: "000" loses one pair and keeps a lone '0',
    // "0a00" keeps its inner and trailing zeros, and an all-zero string becomes empty.
    struct Case {
        const char *in;
        const char *out;
    } cases[] = {
        {"", ""},     {"00", ""},         {"0000", ""},     {"000a", "0a"}, {"0a00", "0a00"},
        {"000", "0"}, {"00100f", "100f"}, {"6f52", "6f52"}, {"0f", "0f"},   {"00000001", "01"},
    };
    for (const Case &c : cases) {
        char buffer[16];
        strcpy(buffer, c.in);
        ZR_HexStripLeadingZeros(buffer);
        EXPECT_STREQ(buffer, c.out) << c.in;
    }
}

// Leading zero bytes are dropped: the "168" MD5 line shows 15 bytes and the "5329" one 14, so one
// and two zero bytes were cut while the inner 00 stays; the "286" SHA256 line shows 31 bytes.
TEST(SigAppendHexField, DigestsWithLeadingZeroBytes) {
    struct Case {
        const char *data;
        bool sha;
        const char *line;
    } cases[] = {
        {"168", false, "MD5: 0x6f52e9102a8d3be2fe5614f42ba989\r\n"},
        {"286", true,
         "SHA256: 0x328ce57bbc14b33bd6695bc8eb32cdf2fb5f3a7d89ec14a42825e15d39df60\r\n"},
        {"5329", false, "MD5: 0x3e3b9e5336685200ae85d21b4f5e\r\n"},
        {"abc", false, "MD5: 0x900150983cd24fb0d6963f7d28e17f72\r\n"},
    };
    for (const Case &c : cases) {
        zrsigdigest digest = DigestOf(c.data);
        char text[128];
        char *end = c.sha ? ZR_SigAppendHexField(text, "SHA256: 0x", digest.sha256, 32)
                          : ZR_SigAppendHexField(text, "MD5: 0x", digest.md5, 16);
        EXPECT_EQ(std::string(text, end), c.line) << c.data;
        EXPECT_EQ(*end, 0);
    }
    // An all-zero value prints no digits at all, leaving just the label and the line end.
    const uint8_t zeros[4] = {0, 0, 0, 0};
    char text[32];
    char *end = ZR_SigAppendHexField(text, "X: 0x", zeros, 4);
    EXPECT_EQ(std::string(text, end), "X: 0x\r\n");
}

// 4294967299 is 2^32+3, so a count cut to 32 bits would print 3; the largest 64-bit value needs
// all 20 digits.
TEST(SigAppendBytesLine, FullSixtyFourBits) {
    struct Case {
        uint64_t count;
        const char *line;
    } cases[] = {
        {0, "Bytes: 0\r\n"},
        {3, "Bytes: 3\r\n"},
        {4294967295u, "Bytes: 4294967295\r\n"},
        {4294967299ull, "Bytes: 4294967299\r\n"},
        {UINT64_MAX, "Bytes: 18446744073709551615\r\n"},
    };
    for (const Case &c : cases) {
        char text[40];
        char *end = ZR_SigAppendBytesLine(text, c.count);
        EXPECT_EQ(std::string(text, end), c.line);
        EXPECT_EQ(*end, 0);
    }
}

// A null or empty comment adds nothing; any other comment is kept as is, with "\r\n" appended
// unless its last byte is '\n', which is why "cr only\r" ends in "\r\r\n".
TEST_F(FixedClock, HeaderLineAndComment) {
    const std::string header = "# 1024 bits, Sun Jan  1 00:00:00 2023\r\n";
    struct Case {
        const char *comment;
        std::string after;
    } cases[] = {
        {nullptr, ""},
        {"", ""},
        {"Test\r\n", "Test\r\n"},
        {"Test", "Test\r\n"},
        {"line\n", "line\n"},
        {"cr only\r", "cr only\r\r\n"},
        {"x.", "x.\r\n"},
    };
    for (const Case &c : cases) {
        char text[256];
        char *end = ZR_SigAppendHeaderLine(text, 1024, c.comment);
        EXPECT_EQ(std::string(text, end), header + c.after) << (c.comment ? c.comment : "(none)");
        EXPECT_EQ(*end, 0);
    }
}

// The bit count is printed without padding, a day below ten gets a leading blank, and a year of
// fewer than four digits is right-aligned in four columns.
TEST_F(FixedClock, HeaderLinePadding) {
    struct Case {
        SYSTEMTIME utc;
        uint32_t bits;
        const char *line;
    } cases[] = {
        {{1999, 12, 5, 31, 23, 59, 58, 999}, 4096, "# 4096 bits, Fri Dec 31 23:59:58 1999\r\n"},
        {{2024, 2, 4, 29, 7, 5, 3, 0}, 1032, "# 1032 bits, Thu Feb 29 07:05:03 2024\r\n"},
        {{987, 6, 6, 9, 10, 0, 9, 0}, 512, "# 512 bits, Sat Jun  9 10:00:09  987\r\n"},
    };
    for (const Case &c : cases) {
        clock_.utc = c.utc;
        char text[128];
        char *end = ZR_SigAppendHeaderLine(text, c.bits, nullptr);
        EXPECT_EQ(std::string(text, end), c.line);
    }
}

// The 230 bytes are 30 for the Begin marker, 39 for the header line, 6 for the comment, 10 for
// "Bytes: 3\r\n", 76 for the SHA256 line, 41 for the MD5 line and 28 for the End marker.
TEST_F(FixedClock, PlaintextOfAbcIsExactly230Bytes) {
    const std::string &expected = sigtest::kAbcPlaintext;
    EXPECT_EQ(expected.size(), 230u);
    EXPECT_EQ(Plaintext(1024, "Test\r\n", "abc"), expected);
    // A comment without its line end gets one, so the text is the same.
    EXPECT_EQ(Plaintext(1024, "Test", "abc"), expected);
}

// The length field stores the signed length as eight big-endian bytes.
TEST(SigDigest, DataFieldsAndLength) {
    zrsigdigest digest = DigestOf("abc");
    EXPECT_EQ(sigtest::HexLower(digest.sha256, 32),
              "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
    EXPECT_EQ(sigtest::HexLower(digest.md5, 16), "900150983cd24fb0d6963f7d28e17f72");
    EXPECT_EQ(sigtest::HexLower(digest.length, 8), "0000000000000003");

    // The length field holds the signed length given, whatever was hashed.
    zrsigdigest wide;
    // Three bytes are hashed while the signed length is far larger, so only the length field
    // differs from the "abc" digest.
    ZR_SigDigest(&wide, reinterpret_cast<const uint8_t *>("abc"), 3, 0, 0x0102030405060708);
    EXPECT_EQ(sigtest::HexLower(wide.length, 8), "0102030405060708");
    EXPECT_EQ(memcmp(wide.sha256, digest.sha256, 32), 0);

    zrsigdigest empty;
    ZR_SigDigest(&empty, nullptr, 0, 0, 0);
    EXPECT_EQ(sigtest::HexLower(empty.md5, 16), "d41d8cd98f00b204e9800998ecf8427e");
    // This call, with a null output digest, is made only to check that it returns.
    ZR_SigDigest(nullptr, reinterpret_cast<const uint8_t *>("abc"), 3, 0, 3);
}

// A comment is refused when it holds either marker's text, or Bytes, SHA256 or MD5 in any letter
// case, even inside a word, followed by only blanks, tabs or line ends and then a colon; "md5sum:"
// and a label without a colon pass.
TEST(SigCommentAllowed, MarkersAndFieldLabelsAreRefused) {
    struct Case {
        const char *comment;
        bool allowed;
    } cases[] = {
        {nullptr, true},
        {"", true},
        {"Test\r\n", true},
        {"sha256 checked\r\n", true},
        {"md5sum: no\r\n", true},
        {"bytes", true},
        {"Bytes\r\n:", false},
        {"x # End Morvenlith Signature y\r\n", false},
        {"# Begin Morvenlith Signature", false},
        {"# End Morvenlith Signature", false},
        {"Bytes: 5\r\n", false},
        {"see md5 : 1\r\n", false},
        {"SHA256:", false},
        {"sHa256\t:x", false},
        {"TestBytes: 3", false},
        {"# bytes: 3 in a comment line\r\n", false},
        {"MD5", true},
        {"md5 ", true},
    };
    for (const Case &c : cases)
        EXPECT_EQ(ZR_SigCommentAllowed(c.comment), c.allowed) << (c.comment ? c.comment : "(none)");
}

// Only the end of the text is matched: "Bytes: " with one blank and 1 to 20 digits below 2^64,
// then "SHA256: 0x" with an even count of at most 64 hex digits, then "MD5: 0x" with at most 32,
// each line ended by "\r\n", with nothing after.
TEST(SigReadTail, SuffixGrammar) {
    const std::string head = kBegin + "# 1024 bits, Sun Jan  1 00:00:00 2023\r\n";
    const std::string sha = "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad";
    const std::string md5 = "900150983cd24fb0d6963f7d28e17f72";
    const std::string good = "Bytes: 3\r\nSHA256: 0x" + sha + "\r\nMD5: 0x" + md5 + "\r\n";
    // Labels must match case exactly, but hex digits may be either case; an earlier tail is
    // ignored because only the suffix is parsed.
    struct Case {
        const char *label;
        std::string text;
        bool ok;
    } cases[] = {
        {"genuine", head + "Test\r\n" + good, true},
        {"no comment", head + good, true},
        {"comment ends in a letter", head + "Test" + good, true},
        {"upper-case hex",
         head + "Bytes: 3\r\nSHA256: "
                "0xBA7816BF8F01CFEA414140DE5DAE2223B00361A396177A9CB410FF61F20015AD\r\nMD5: "
                "0x900150983CD24FB0D6963F7D28E17F72\r\n",
         true},
        {"a fake tail earlier is ignored",
         head + "Bytes: 9\r\nSHA256: 0x00\r\nMD5: 0x00\r\n" + good, true},
        {"lower-case labels", head + "bytes: 3\r\nsha256: 0x" + sha + "\r\nmd5: 0x" + md5 + "\r\n",
         false},
        {"fields re-ordered", head + "MD5: 0x" + md5 + "\r\nSHA256: 0x" + sha + "\r\nBytes: 3\r\n",
         false},
        {"something after the tail", head + good + "Note: x\r\n", false},
        {"LF only", head + "Bytes: 3\nSHA256: 0x" + sha + "\nMD5: 0x" + md5 + "\n", false},
        {"odd hex", head + "Bytes: 3\r\nSHA256: 0x" + sha + "\r\nMD5: 0x" + md5.substr(1) + "\r\n",
         false},
        {"md5 too long", head + "Bytes: 3\r\nSHA256: 0x" + sha + "\r\nMD5: 0x00" + md5 + "\r\n",
         false},
        {"sha too long", head + "Bytes: 3\r\nSHA256: 0x00" + sha + "\r\nMD5: 0x" + md5 + "\r\n",
         false},
        {"no digits", head + "Bytes: \r\nSHA256: 0x" + sha + "\r\nMD5: 0x" + md5 + "\r\n", false},
        {"21 digits",
         head + "Bytes: 000000000000000000003\r\nSHA256: 0x" + sha + "\r\nMD5: 0x" + md5 + "\r\n",
         false},
        {"2^64",
         head + "Bytes: 18446744073709551616\r\nSHA256: 0x" + sha + "\r\nMD5: 0x" + md5 + "\r\n",
         false},
        {"two blanks", head + "Bytes:  3\r\nSHA256: 0x" + sha + "\r\nMD5: 0x" + md5 + "\r\n",
         false},
        {"tail at offset 0", good, false},
        {"tail at offset 29", std::string(29, '#') + good, false},
        {"tail at offset 30", std::string(30, '#') + good, true},
        {"empty", "", false},
    };
    // The tail must begin at least 30 bytes in, the length of the Begin marker: 29 filler bytes
    // fail and 30 pass, whatever those bytes are.
    for (const Case &c : cases) {
        std::vector<char> copy(c.text.begin(), c.text.end());
        zrsigdigest read;
        EXPECT_EQ(ZR_SigReadTail(&read, copy.data(), int64_t(copy.size())), c.ok) << c.label;
        if (c.ok) {
            zrsigdigest expected = DigestOf("abc");
            EXPECT_EQ(memcmp(&read, &expected, sizeof read), 0) << c.label;
        }
    }
    // Null text with zero length is refused, a null digest still lets the text be checked, and a
    // negative length is refused.
    EXPECT_FALSE(ZR_SigReadTail(nullptr, nullptr, 0));
    std::string text = head + good;
    EXPECT_TRUE(ZR_SigReadTail(nullptr, text.data(), int64_t(text.size())));
    EXPECT_FALSE(ZR_SigReadTail(nullptr, text.data(), -1));
}

TEST(SigReadTail, ShortDigestsAreRightAligned) {
    std::string text = kBegin + "Bytes: 7\r\nSHA256: 0x\r\nMD5: 0x0a0B\r\n";
    zrsigdigest read;
    ASSERT_TRUE(ZR_SigReadTail(&read, text.data(), int64_t(text.size())));
    // Short hex is right-aligned: missing leading bytes become zero, so an empty SHA256 reads as
    // 32 zero bytes and 0a0B fills the last two MD5 bytes.
    EXPECT_EQ(sigtest::HexLower(read.sha256, 32), std::string(64, '0'));
    EXPECT_EQ(sigtest::HexLower(read.md5, 16), std::string(28, '0') + "0a0b");
    EXPECT_EQ(sigtest::HexLower(read.length, 8), "0000000000000007");
}

// The SHA256 value starts with a zero byte, which the writer drops and the reader's right
// alignment restores; the counts cover zero, a value above 32 bits and the 64-bit maximum.
TEST(SigReadTail, ReadsWhatTheBytesLineWrites) {
    const uint64_t counts[] = {0, 3, 4294967299ull, UINT64_MAX};
    for (uint64_t count : counts) {
        char text[256];
        char *end = ZR_StrCopyEnd(text, kBegin.c_str());
        end = ZR_SigAppendBytesLine(end, count);
        const uint8_t sha[32] = {0, 1};
        const uint8_t md5[16] = {0xff};
        end = ZR_SigAppendHexField(end, "SHA256: 0x", sha, 32);
        end = ZR_SigAppendHexField(end, "MD5: 0x", md5, 16);
        zrsigdigest read;
        ASSERT_TRUE(ZR_SigReadTail(&read, text, end - text)) << count;
        uint64_t back = 0;
        // The length field is big-endian, so folding its bytes from first to last rebuilds the
        // count.
        for (uint8_t byte : read.length)
            back = back << 8 | byte;
        EXPECT_EQ(back, count);
        EXPECT_EQ(memcmp(read.sha256, sha, 32), 0);
        EXPECT_EQ(memcmp(read.md5, md5, 16), 0);
    }
}

TEST_F(FixedClock, ParseTextReadsFieldsAnywhere) {
    const std::string plain = Plaintext(1024, "Test\r\n", "abc");
    // Cutting 30 bytes off the front and 28 off the back leaves only the text between the Begin
    // and End markers.
    const std::string inner = plain.substr(30, plain.size() - 58);
    zrsigdigest abc = DigestOf("abc");
    zrsigdigest read;
    // The return value is the Bytes count and the fields land in the digest; with a null digest, 0
    // comes back instead.
    EXPECT_EQ(ZR_SigParseText(&read, inner.data(), int64_t(inner.size())), 3u);
    EXPECT_EQ(memcmp(&read, &abc, sizeof read), 0);
    EXPECT_EQ(ZR_SigParseText(nullptr, inner.data(), int64_t(inner.size())), 0u);

    // ZR_SigParseText finds name and colon pairs anywhere: labels in any case and order, the last
    // entry winning, '#' lines skipped, and blanks allowed before the colon.
    struct Case {
        const char *label;
        std::string text;
        uint64_t length;
    } cases[] = {
        {"lower-case labels and any order", "md5: 0x01\r\nbytes: 42\r\nsha256: 0x02\r\n", 42},
        {"the last entry wins", "Bytes: 1\r\nBytes: 2\r\n", 2},
        {"'#' lines are skipped", "# Bytes: 5\r\nBytes: 6\r\n", 6},
        {"a comment word runs into the label", "TestBytes: 3\r\n", 0},
        {"blanks before the colon", "bytes  : 9\r\n", 9},
        {"fewer than 3 bytes after the name", "Bytes:9", 0},
        {"exactly 3 bytes left", "Bytes:19", 19},
        {"no colon", "Bytes 9\r\n", 0},
        {"64-letter name dropped, its value scanned", std::string(64, 'a') + ":Bytes: 8\r\n", 8},
        {"63-letter name takes the next run as its value", std::string(63, 'a') + ": Bytes: 8\r\n",
         0},
        {"unknown names are ignored", "Note: x Size: 7\r\n", 0},
    };
    // A name needs at least three bytes after it: ":9" yields 0, ":19" yields 19. A name of 64
    // letters or more is dropped and its value still scanned, while a 63-letter unknown name takes
    // the next run, hiding "Bytes: 8".
    for (const Case &c : cases) {
        std::vector<char> copy(c.text.begin(), c.text.end());
        EXPECT_EQ(ZR_SigParseText(&read, copy.data(), int64_t(copy.size())), c.length) << c.label;
    }
    // Short hex values are right-aligned here too: 0x01 fills only the last MD5 byte and 0x0203
    // the last two SHA256 bytes.
    std::string fields = "md5: 0x01\r\nsha256: 0x0203\r\n";
    ZR_SigParseText(&read, fields.data(), int64_t(fields.size()));
    EXPECT_EQ(sigtest::HexLower(read.md5, 16), std::string(30, '0') + "01");
    EXPECT_EQ(sigtest::HexLower(read.sha256, 32), std::string(60, '0') + "0203");
}

} // namespace
