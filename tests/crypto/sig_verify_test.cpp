// Signing and verifying signature blocks with the throw-away keys of the
// test run, and the forgeries a verifier must refuse.
#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "crypto/testing.h"
#include "crypto/zrrsakey.h"
#include "crypto/zrsig.h"
#include "tests/files/file_fixture.h"
#include "tests/support/sig_blocks.h"

namespace {

using namespace sigtest;

// Each test runs against the fake clock from NewYear2023 instead of the host's clock, and FileTest
// provides the work folder that WriteHost and Drive write to and read from.
class SigVerifyTest : public FileTest {
  protected:
    void SetUp() override {
        FileTest::SetUp();
        PlatformSetFakeClock(&clock_);
    }
    // Both hooks are reset before FileTest tears down, so a clock or built-in key set by one test
    // (BuiltinKeyFallback sets a key) does not carry into the next, even when an ASSERT ends a
    // test early.
    void TearDown() override {
        PlatformSetFakeClock(nullptr);
        ZR_RsaSetBuiltinKeyForTesting(nullptr);
        FileTest::TearDown();
    }
    PlatformFakeClock clock_ = NewYear2023();
};

// The plaintext under a block, deciphered here chunk by chunk with the RSA
// library ("" when any piece fails).
std::string Decipher(const RsaPublicKey &key, const std::string &block) {
    // Only the markers are cut off; the line end just before kEnd stays in inner and goes to the
    // base64 decoder with the body.
    std::string inner = block.substr(kBegin.size(), block.size() - kBegin.size() - kEnd.size());
    // Decoding never yields more bytes than it reads characters, so inner.size() is enough room.
    std::vector<uint8_t> rsa(inner.size());
    int64_t n =
        ZR_Base64Decode(rsa.data(), int64_t(rsa.size()), inner.data(), int64_t(inner.size()));
    // Modulus length in bytes, rounding up: 1024 bits gives 128, and 1023 bits also gives 128.
    size_t k = (key.bits + 7) / 8;
    std::string plain;
    // Cuts the decoded bytes into k-byte RSA blocks; 256 bytes under a 1024-bit key are two pieces
    // of 128, and a short tail is passed on as its own piece.
    for (size_t at = 0; at < size_t(n); at += k) {
        uint8_t out[RSA_MAX_BYTES];
        uint64_t outLength = 0;
        size_t piece = size_t(n) - at < k ? size_t(n) - at : k;
        if (RsaPublicDecryptBlock(out, &outLength, rsa.data() + at, piece, &key) != 0)
            return "";
        plain.append(reinterpret_cast<const char *>(out), size_t(outLength));
    }
    return plain;
}

// How a verifier that reads the plaintext leniently decides: markers, every
// block deciphered whatever its payload length, no exponent check, fields
// taken from anywhere by ZR_SigParseText.
int32_t LenientVerify(const RsaPublicKey &key, const std::string &data, const std::string &block) {
    if (block.size() < kBegin.size() + kEnd.size() ||
        block.compare(0, kBegin.size(), kBegin) != 0 ||
        block.compare(block.size() - kEnd.size(), kEnd.size(), kEnd) != 0)
        return -1;
    // A failed Decipher returns "", which fails the marker test below and so gives -1, the same as
    // a bad outer block.
    std::string plain = Decipher(key, block);
    if (plain.size() < kBegin.size() + kEnd.size() ||
        plain.compare(0, kBegin.size(), kBegin) != 0 ||
        plain.compare(plain.size() - kEnd.size(), kEnd.size(), kEnd) != 0)
        return -1;
    std::string inner = plain.substr(kBegin.size(), plain.size() - kBegin.size() - kEnd.size());
    zrsigdigest stated, actual;
    // Fields are taken wherever ZR_SigParseText finds them, with no check of their order, letter
    // case or extra lines; that is why rows R2 to R4 of ForgeryTable pass here.
    ZR_SigParseText(&stated, inner.data(), int64_t(inner.size()));
    ZR_SigDigest(&actual, Bytes(data), int64_t(data.size()), 0, int64_t(data.size()));
    // 0 when the stated digests equal the ones computed over data, 1 otherwise, the same codes
    // Verify uses for a sound block over the wrong data.
    return memcmp(&stated, &actual, sizeof actual) == 0 ? 0 : 1;
}

std::string Comment(size_t length) {
    // Exactly length bytes: length - 2 'c' characters and CR LF, so Comment(5288) is one byte
    // longer than Comment(5287); length must be at least 2.
    return std::string(length - 2, 'c') + "\r\n";
}

// One character of the body replaced by another base64 character.
std::string AlterBody(const std::string &block, size_t offset) {
    std::string altered = block;
    char &ch = altered[kBegin.size() + offset];
    // 'A' becomes 'B' and any other character becomes 'A', so the body always changes and stays
    // inside the base64 alphabet.
    ch = ch == 'A' ? 'B' : 'A';
    return altered;
}

TEST_F(SigVerifyTest, PlaintextOfAbcAndItsBlock) {
    const KeyPair &k1 = Key("k1");
    ASSERT_EQ(k1.bits, 1024u);
    const std::string &expected = sigtest::kAbcPlaintext;
    // 402 characters are the 30-byte Begin marker, a 342-character body, CR LF and the 28-byte End
    // marker; 342 characters hold the 256 bytes of two 128-byte RSA blocks.
    std::string block = Make(k1.priv, "abc", "Test\r\n");
    EXPECT_EQ(block.size(), 402u);
    EXPECT_EQ(Decipher(k1.pub, block), expected);
    // Type-1 blocks carry no randomness: the same plaintext cut the same way
    // gives the same bytes.
    EXPECT_EQ(block, Encipher(k1.priv, expected));
    // Plain builds the expected plaintext on its own, so this checks Make's layout against an
    // independent source.
    EXPECT_EQ(Plain(1024, "abc"), expected);
    // Without its line end the comment gets one, so the block is the same.
    EXPECT_EQ(Make(k1.priv, "abc", "Test"), block);
}

// Verify's codes: 0 for a genuine block over the data, 1 when the block is sound but the digests
// differ, -1 when the block, its key or its size is refused.
TEST_F(SigVerifyTest, VerifyTable) {
    const KeyPair &k1 = Key("k1");
    const KeyPair &k2 = Key("k2");
    const std::string block = Make(k1.priv, "abc", "Test\r\n");
    ASSERT_EQ(block.size(), 402u);
    // 402 - 30 - 2 - 28 = 342 body characters.
    const size_t body = block.size() - kBegin.size() - 2 - kEnd.size();
    ASSERT_EQ(body, 342u);
    // The last of 342 characters carries 2 bits of the 256th byte; its low 4
    // bits are not used.
    std::string lowBits = block;
    char &last = lowBits[kBegin.size() + body - 1];
    static const char alphabet[] =
        "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    size_t index = size_t(strchr(alphabet, last) - alphabet);
    // index & 0x30 keeps the two bits that carry data and the low four bits step by one modulo 16:
    // 'w' (48) becomes 'x' (49), 'P' (15) becomes 'A' (0).
    last = alphabet[(index & 0x30) | ((index + 1) & 0x0f)];
    ASSERT_NE(lowBits, block);
    // Two signatures over empty data, with and without a comment, for the rows that sign nothing.
    const std::string empty = Make(k1.priv, "", "Test\r\n");
    const std::string nothing = Make(k1.priv, "", nullptr);

    struct Case {
        const char *label;
        const RsaPublicKey *key;
        std::string data;
        std::string block;
        int32_t expected;
    } cases[] = {
        {"genuine", &k1.pub, "abc", block, 0},
        {"one signed byte changed", &k1.pub, "abd", block, 1},
        {"one signed byte more", &k1.pub, "abcd", block, 1},
        {"nothing signed but data given", &k1.pub, "abc", empty, 1},
        {"empty data", &k1.pub, "", empty, 0},
        {"empty data, no comment", &k1.pub, "", nothing, 0},
        {"body character changed in the middle", &k1.pub, "abc", AlterBody(block, 171), -1},
        {"body character changed at the start", &k1.pub, "abc", AlterBody(block, 0), -1},
        {"unused low bits of the last character", &k1.pub, "abc", lowBits, 0},
        {"CR LF after the block", &k1.pub, "abc", block + "\r\n", -1},
        {"one byte after the block", &k1.pub, "abc", block + " ", -1},
        {"another key", &k2.pub, "abc", block, -1},
        {"no block", &k1.pub, "abc", "", -1},
        {"body cut short", &k1.pub, "abc", block.substr(0, 200) + "\r\n" + kEnd, -1},
        {"blanks up to 8249 bytes", &k1.pub, "abc", PadBlock(block, 8249), 0},
        {"blanks up to 8250 bytes", &k1.pub, "abc", PadBlock(block, 8250), -1},
    };
    // The label is streamed into each failure so a failing row can be told apart from its
    // neighbours.
    for (const Case &c : cases)
        EXPECT_EQ(Verify(c.key, c.data, c.block), c.expected) << c.label;
}

// Each expected field is shorter than a full digest (30, 62 and 28 hex digits for 32, 64 and 32),
// so these inputs give digests that are written without their leading zero bytes, and Verify must
// still accept them.
TEST_F(SigVerifyTest, DigestsWithLeadingZeroBytes) {
    const KeyPair &k1 = Key("k1");
    struct Case {
        const char *data;
        const char *line;
    } cases[] = {
        {"168", "\r\nMD5: 0x6f52e9102a8d3be2fe5614f42ba989\r\n"},
        {"286", "\r\nSHA256: 0x328ce57bbc14b33bd6695bc8eb32cdf2fb5f3a7d89ec14a42825e15d39df60\r\n"},
        {"5329", "\r\nMD5: 0x3e3b9e5336685200ae85d21b4f5e\r\n"},
    };
    for (const Case &c : cases) {
        std::string block = Make(k1.priv, c.data, "Test\r\n");
        // The CR LF on both sides makes the search match the whole field line, not a piece of a
        // longer one.
        EXPECT_NE(Decipher(k1.pub, block).find(c.line), std::string::npos) << c.data;
        EXPECT_EQ(Verify(&k1.pub, c.data, block), 0) << c.data;
    }
}

TEST_F(SigVerifyTest, TwoBlocksAndTheSignedLengthPointer) {
    const KeyPair &k1 = Key("k1");
    const std::string a = Make(k1.priv, "abc", "Test\r\n");
    // 405 = 3 bytes of "abc" followed by the 402-byte block a.
    const std::string d = "abc" + a;
    ASSERT_EQ(d.size(), 405u);

    // Without the pointer the whole of D is signed, old block included.
    const std::string b = Make(k1.priv, d, "Test\r\n");
    EXPECT_EQ(Verify(&k1.pub, d, b), 0);
    // b covers all 405 bytes, so data that stops before the old block gives digest mismatch 1, not
    // -1.
    EXPECT_EQ(Verify(&k1.pub, "abc", b), 1);

    // With it the old block is left out.
    uint64_t signedLength = 99;
    // With a pointer the trailing block of d is found and left out, so only "abc" is signed and
    // the result is byte for byte the same as a.
    EXPECT_EQ(Make(k1.priv, d, "Test\r\n", &signedLength), a);
    EXPECT_EQ(signedLength, 3u);
    signedLength = 99;
    EXPECT_EQ(Make(k1.priv, "abc", "Test\r\n", &signedLength), a);
    EXPECT_EQ(signedLength, 3u);
}

TEST_F(SigVerifyTest, FileAndMemoryGiveTheSameBlock) {
    const KeyPair &k1 = Key("k1");
    std::string content(100 * 1024, 0);
    // A fixed linear congruential sequence keeps the 100 KiB reproducible; each byte is the top 8
    // bits of the state.
    uint32_t x = 7;
    for (char &ch : content) {
        x = x * 1103515245u + 12345u;
        ch = char(x >> 24);
    }
    const std::string fromMemory = Make(k1.priv, content, "Test\r\n");
    ASSERT_FALSE(fromMemory.empty());
    WriteHost("sig100k.bin", content);

    // Without a pointer the given length is what is signed, read from the
    // file's position.
    zrvalue file = ZR_FileOpenSource(nullptr, Drive("sig100k.bin").c_str());
    ASSERT_NE(ZR_FileItemGet(file), nullptr);
    std::vector<char> out(ZR_SIG_TEXT_SIZE);
    // No memory data and no pointer: the reader supplies the whole content.size() bytes from the
    // file's current position, 0 straight after opening.
    int64_t n = ZR_SigMake(&k1.priv, out.data(), nullptr, int64_t(content.size()),
                           FileSigReader(file).get(), "Test\r\n", nullptr);
    EXPECT_EQ(std::string(out.data(), size_t(n)), fromMemory);
    // With a pointer the file is located, rewound and digested from 0.
    ZR_FileSeek(file, 12345, 0);
    uint64_t signedLength = 0;
    n = ZR_SigMake(&k1.priv, out.data(), nullptr, 0, FileSigReader(file).get(), "Test\r\n",
                   &signedLength);
    EXPECT_EQ(std::string(out.data(), size_t(n)), fromMemory);
    EXPECT_EQ(signedLength, content.size());
    ZR_ItemRelease(file);

    // The signed file verifies as a FILE and as memory.
    WriteHost("sig100k.bin", content + fromMemory);
    file = ZR_FileOpenSource(nullptr, Drive("sig100k.bin").c_str());
    ASSERT_NE(ZR_FileItemGet(file), nullptr);
    EXPECT_EQ(ZR_SigVerify(&k1.pub, nullptr, 0, FileSigReader(file).get(), nullptr, 0), 0);
    EXPECT_EQ(Verify(&k1.pub, content, fromMemory), 0);
    ZR_ItemRelease(file);
    // One flipped bit in the middle leaves the block intact, so the answer is 1 (digest mismatch),
    // not -1.
    content[50000] ^= 1;
    WriteHost("sig100k.bin", content + fromMemory);
    file = ZR_FileOpenSource(nullptr, Drive("sig100k.bin").c_str());
    EXPECT_EQ(ZR_SigVerify(&k1.pub, nullptr, 0, FileSigReader(file).get(), nullptr, 0), 1);
    ZR_ItemRelease(file);
}

TEST_F(SigVerifyTest, SignedFileSignedAgainFromPositionTwo) {
    const KeyPair &k1 = Key("k1");
    const std::string a = Make(k1.priv, "abc", "Test\r\n");
    const struct {
        const char *label;
        std::string content;
    } cases[] = {{"ends in a block", "abc" + a}, {"no block", "abc"}};
    for (const auto &c : cases) {
        WriteHost("signed.bin", c.content);
        zrvalue file = ZR_FileOpenSource(nullptr, Drive("signed.bin").c_str());
        ASSERT_NE(ZR_FileItemGet(file), nullptr);
        // Both rows start at position 2 and both give a with length 3: the file is digested from 0
        // and a trailing block is left out.
        ZR_FileSeek(file, 2, 0);
        std::vector<char> out(ZR_SIG_TEXT_SIZE);
        uint64_t signedLength = 0;
        int64_t n = ZR_SigMake(&k1.priv, out.data(), nullptr, 0, FileSigReader(file).get(),
                               "Test\r\n", &signedLength);
        EXPECT_EQ(std::string(out.data(), size_t(n)), a) << c.label;
        EXPECT_EQ(signedLength, 3u) << c.label;
        ZR_ItemRelease(file);
    }
}

TEST_F(SigVerifyTest, SizeBoundaries) {
    struct Case {
        const char *key;
        size_t largest;
        size_t blocks;
    } cases[] = {{"k1", 5275, 47}, {"k5", 5411, 23}, {"k6", 5287, 11}};
    for (const Case &c : cases) {
        const KeyPair &key = Key(c.key);
        size_t k = (key.bits + 7) / 8;
        std::string fits = Comment(c.largest);
        uint64_t signedLength = 77;
        std::string block = Make(key.priv, "abc", fits.c_str(), &signedLength);
        ASSERT_FALSE(block.empty()) << c.key;
        EXPECT_EQ(signedLength, 3u);
        std::string plain = Decipher(key.pub, block);
        EXPECT_EQ(plain, Plain(key.bits, "abc", WithComment(fits)));
        // The plaintext fills exactly c.blocks chunks of k - 11 bytes: more than c.blocks - 1 full
        // chunks and no more than c.blocks.
        EXPECT_GT(plain.size(), (c.blocks - 1) * (k - 11)) << c.key;
        EXPECT_LE(plain.size(), c.blocks * (k - 11)) << c.key;
        EXPECT_EQ(Verify(&key.pub, "abc", block), 0) << c.key;

        std::string tooLong = Comment(c.largest + 1);
        signedLength = 77;
        // One byte more is refused with "" and the pointer keeps its 77, so a failed signing
        // writes no length.
        EXPECT_EQ(Make(key.priv, "abc", tooLong.c_str(), &signedLength), "") << c.key;
        EXPECT_EQ(signedLength, 77u) << c.key;
    }
    // The 4096-bit block at the limit: 5511 plaintext bytes in 11 blocks.
    const KeyPair &k6 = Key("k6");
    std::string block = Make(k6.priv, "abc", Comment(5287).c_str());
    // 5511 = 11 × 501 (k = 512, k - 11 = 501): all eleven chunks are full.
    EXPECT_EQ(Decipher(k6.pub, block).size(), 5511u);
    // 11 × 512 = 5632 RSA bytes are 7510 base64 characters; with 30 + 2 + 28 around them that is
    // 7570.
    EXPECT_EQ(block.size(), 7570u);
    // One byte more needs 12 blocks: 6144 RSA bytes, 8192 characters.
    std::string twelve = Encipher(k6.priv, Plain(4096, "abc", WithComment(Comment(5288))));
    EXPECT_EQ(twelve.size(), 30u + 8192 + 2 + 28);
    EXPECT_EQ(LenientVerify(k6.pub, "abc", twelve), 0);
    // The 12-block body is 8252 characters in all; the lenient reader accepts it, Verify refuses
    // it with -1.
    EXPECT_EQ(Verify(&k6.pub, "abc", twelve), -1);
}

// Each row has two expected answers: what LenientVerify says and what Verify says, so the table
// shows which forgeries only the lenient reading lets through.
TEST_F(SigVerifyTest, ForgeryTable) {
    const KeyPair &k1 = Key("k1");
    const KeyPair &k3 = Key("k3");
    const KeyPair &k4 = Key("k4");
    const KeyPair &k8 = Key("k8");
    const KeyPair &k9 = Key("k9");
    const KeyPair &k10 = Key("k10");
    ASSERT_EQ(k3.pub.exponent[RSA_MAX_BYTES - 1], 3);
    ASSERT_EQ(k9.pub.bits, 512u);
    // 1,023 bits: 128 bytes, the first one's top bit clear.
    ASSERT_EQ(k10.pub.bits, 1024u);
    // The byte at RSA_MAX_BYTES - 128 is the top byte of a right-aligned 128-byte modulus; a value
    // from 0x40 to 0x7f puts its highest set bit at bit 1022, a 1023-bit number, although the bits
    // field says 1024.
    ASSERT_GE(k10.pub.modulus[RSA_MAX_BYTES - 128], 0x40);
    ASSERT_LT(k10.pub.modulus[RSA_MAX_BYTES - 128], 0x80);
    PlainParts evil;
    evil.comment = "";
    evil.afterFields = "Note: x\r\n";
    PlainParts reordered;
    reordered.fieldsReversed = true;
    PlainParts lower;
    lower.bytesLabel = "bytes: ";
    lower.shaLabel = "sha256: 0x";
    lower.md5Label = "md5: 0x";
    PlainParts noLineEnd;
    noLineEnd.comment = "Test";
    const std::string genuine = Plain(1024, "abc");
    // 230 bytes are one full 117-byte chunk and 113 more; R5 cuts the same text as 100 + 117 + 13,
    // which the lenient reader accepts.
    ASSERT_EQ(genuine.size(), 230u);

    struct Case {
        const char *row;
        const KeyPair *key;
        std::string data;
        std::string block;
        int32_t lenient;
        int32_t ours;
    } cases[] = {
        {"R1 genuine", &k1, "abc", Make(k1.priv, "abc", "Test\r\n"), 0, 0},
        {"R2 a line after the fields", &k1, "evil", Encipher(k1.priv, Plain(1024, "evil", evil)), 0,
         1},
        {"R3 fields re-ordered", &k1, "abc", Encipher(k1.priv, Plain(1024, "abc", reordered)), 0,
         1},
        {"R4 lower-case labels", &k1, "abc", Encipher(k1.priv, Plain(1024, "abc", lower)), 0, 1},
        {"R5 first block not full", &k1, "abc", Encipher(k1.priv, genuine, {100, 117, 13}), 0, -1},
        {"R6 exponent 3", &k3, "abc", Make(k3.priv, "abc", "Test\r\n"), 0, -1},
        {"R7 exponent 65535", &k4, "abc", Make(k4.priv, "abc", "Test\r\n"), 0, -1},
        {"R8 comment runs into Bytes", &k1, "abc", Encipher(k1.priv, Plain(1024, "abc", noLineEnd)),
         1, 0},
        // A modulus under 1,024 bits can be factored, so its blocks prove
        // nothing; 1,024 bits and more verify.
        {"R9 512-bit modulus", &k9, "abc", Make(k9.priv, "abc", "Test\r\n"), 0, -1},
        {"R10 1023-bit modulus", &k10, "abc", Make(k10.priv, "abc", "Test\r\n"), 0, -1},
        {"R11 1025-bit modulus", &k8, "abc", Make(k8.priv, "abc", "Test\r\n"), 0, 0},
    };
    for (const Case &c : cases) {
        ASSERT_FALSE(c.block.empty()) << c.row;
        EXPECT_EQ(LenientVerify(c.key->pub, c.data, c.block), c.lenient) << c.row;
        EXPECT_EQ(Verify(&c.key->pub, c.data, c.block), c.ours) << c.row;
    }
}

TEST_F(SigVerifyTest, CommentRefusals) {
    const KeyPair &k1 = Key("k1");
    // A fake tail for other data, placed so that it ends a 117-byte chunk
    // (the Begin marker and header line take 69 bytes).
    const std::string evil = "evil data";
    zrsigdigest digest;
    ZR_SigDigest(&digest, Bytes(evil), int64_t(evil.size()), 0, int64_t(evil.size()));
    std::string fakeTail = "Bytes: 9\r\nSHA256: 0x" + StripZeroPairs(HexLower(digest.sha256, 32)) +
                           "\r\nMD5: 0x" + StripZeroPairs(HexLower(digest.md5, 16)) + "\r\n";
    // The 4 × 117 keeps the difference positive; for a 100-byte tail the filler is (468 - 69 -
    // 100) % 117 = 65, and 69 + 65 + 100 = 234, two full chunks.
    size_t filler = (117 * 4 - 69 - fakeTail.size()) % 117;
    std::string splice = std::string(filler, '.') + fakeTail;
    ASSERT_EQ((69 + splice.size()) % 117, 0u);

    struct Case {
        const char *label;
        const char *comment;
        bool made;
    } cases[] = {
        {"plain", "Test\r\n", true},
        {"a field name without a colon", "sha256 checked\r\n", true},
        {"empty", "", true},
        {"none", nullptr, true},
        {"End marker inside", "x # End Morvenlith Signature y\r\n", false},
        {"Begin marker at the very end", "# Begin Morvenlith Signature", false},
        {"Bytes line", "Bytes: 5\r\n", false},
        {"md5 with blanks before the colon", "see md5 : 1\r\n", false},
        {"bare label", "SHA256:", false},
        {"splice", splice.c_str(), false},
    };
    for (const Case &c : cases) {
        // Filling with 'Z' lets strlen show that a terminator was written: a signed block ends at
        // n, and a refusal leaves "" with n = 0.
        std::vector<char> out(ZR_SIG_TEXT_SIZE, 'Z');
        uint64_t signedLength = 77;
        int64_t n = ZR_SigMake(&k1.priv, out.data(), Bytes("abc"), 3, 0, c.comment, &signedLength);
        EXPECT_EQ(n > 0, c.made) << c.label;
        EXPECT_EQ(size_t(n), strlen(out.data())) << c.label;
        // signedLength changes only when a block is made; refusals leave the 77.
        EXPECT_EQ(signedLength, c.made ? 3u : 77u) << c.label;
        if (c.made) {
            EXPECT_EQ(Verify(&k1.pub, "abc", std::string(out.data(), size_t(n))), 0) << c.label;
        }
    }
    // Nothing to sign, or no key: refused the same way.
    std::vector<char> out(ZR_SIG_TEXT_SIZE, 'Z');
    // Null data with a non-zero length, a null key and a negative length all return 0 and clear
    // out[0], like a refused comment.
    EXPECT_EQ(ZR_SigMake(&k1.priv, out.data(), nullptr, 3, 0, "Test\r\n", nullptr), 0);
    EXPECT_EQ(out[0], 0);
    out[0] = 'Z';
    EXPECT_EQ(ZR_SigMake(nullptr, out.data(), Bytes("abc"), 3, 0, "Test\r\n", nullptr), 0);
    EXPECT_EQ(out[0], 0);
    out[0] = 'Z';
    EXPECT_EQ(ZR_SigMake(&k1.priv, out.data(), Bytes("abc"), -1, 0, "Test\r\n", nullptr), 0);
    EXPECT_EQ(out[0], 0);
}

TEST_F(SigVerifyTest, BuiltinKeyFallback) {
    const KeyPair &k6 = Key("k6");
    const KeyPair &k1 = Key("k1");
    const std::string block = Make(k6.priv, "abc", "Test\r\n");
    RsaPublicKey zeroBits = k1.pub;
    zeroBits.bits = 0;
    ZR_RsaSetBuiltinKeyForTesting(&k6.pub);
    // With a null key Verify uses the built-in key set just above, here k6's public key, which
    // made the block.
    EXPECT_EQ(Verify(nullptr, "abc", block), 0);
    // A key named but not read verifies nothing, built-in key or not.
    EXPECT_EQ(Verify(&zeroBits, "abc", block), -1);
    EXPECT_EQ(Verify(nullptr, "abd", block), 1);
    // A named key is used as given and not replaced by the built-in one: k1 did not sign the
    // block, so -1.
    EXPECT_EQ(Verify(&k1.pub, "abc", block), -1);
    ZR_RsaSetBuiltinKeyForTesting(nullptr);
    // Once the built-in key is cleared, a null key has nothing to verify with.
    EXPECT_EQ(Verify(nullptr, "abc", block), -1);
}

TEST_F(SigVerifyTest, ShortAndMisplacedBlocks) {
    const KeyPair &k1 = Key("k1");
    struct Case {
        const char *label;
        std::string bytes;
    } cases[] = {
        {"bare End marker", kEnd},
        {"x and an End marker", "x" + kEnd},
        {"markers only", "abc" + kBegin + kEnd},
        {"End marker before Begin", "abc" + kEnd + kBegin},
    };
    for (const Case &c : cases) {
        std::vector<uint8_t> bytes(c.bytes.begin(), c.bytes.end());
        // With no block passed in, the block is looked for at the end of the data; none of these
        // has a body to decipher.
        EXPECT_EQ(ZR_SigVerify(&k1.pub, bytes.data(), int64_t(bytes.size()), 0, nullptr, 0), -1)
            << c.label;
    }
    // Blocks handed over: exactly sized, so that any read past them is caught.
    std::string text57 = kBegin + kEnd.substr(1);
    std::string text58 = kBegin + kEnd;
    std::vector<uint8_t> block57(text57.begin(), text57.end());
    std::vector<uint8_t> block58(text58.begin(), text58.end());
    std::vector<uint8_t> data = {'a', 'b', 'c'};
    EXPECT_EQ(ZR_SigVerify(&k1.pub, data.data(), 3, 0, block57.data(), 57), -1);
    EXPECT_EQ(ZR_SigVerify(&k1.pub, data.data(), 3, 0, block58.data(), 58), -1);
    std::vector<uint8_t> one = {'#'};
    EXPECT_EQ(ZR_SigVerify(&k1.pub, data.data(), 3, 0, one.data(), 1), -1);
    EXPECT_EQ(ZR_SigVerify(&k1.pub, data.data(), -1, 0, nullptr, 0), -1);
    EXPECT_EQ(ZR_SigVerify(&k1.pub, nullptr, 0, 0, nullptr, 0), -1);

    // A genuine block handed over with the data before it.
    std::string block = Make(k1.priv, "abc", "Test\r\n");
    std::vector<uint8_t> copy(block.begin(), block.end());
    EXPECT_EQ(ZR_SigVerify(&k1.pub, data.data(), 3, 0, copy.data(), int64_t(copy.size())), 0);
    // Only the first 2 bytes, "ab", are digested against a block made over "abc", so the block is
    // sound but the digest differs.
    EXPECT_EQ(ZR_SigVerify(&k1.pub, data.data(), 2, 0, copy.data(), int64_t(copy.size())), 1);
}

std::string ReadFixture(const std::string &name) {
    // A missing fixture reads as "", which the size checks in the test then catch.
    std::ifstream in(std::string(ZR_TEST_FIXTURES) + "/crypto/sig/" + name, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// A committed public key with e = 2^32 + 3 and its block over "abc" (the
// private half was thrown away): the exponent check reads the whole field,
// so the key counts as large, not as 3.
TEST_F(SigVerifyTest, ExponentAboveThirtyTwoBits) {
    std::string text = ReadFixture("exponent-2p32-plus-3.pub.key");
    std::string block = ReadFixture("exponent-2p32-plus-3-abc.sig");
    ASSERT_EQ(block.size(), 402u);
    RsaPublicKey key;
    // The parser returns the modulus size, 1024 bits, for the committed key.
    ASSERT_EQ(ZR_RsaKeyParseText(&key, nullptr, text.data(), int64_t(text.size())), 1024u);
    const uint8_t tail[5] = {1, 0, 0, 0, 3};
    // The exponent is stored big-endian and right-aligned: bytes 1, 0, 0, 0, 3 are 2^32 + 3, and a
    // check that read only the last byte would see 3 and refuse it, as it does R6.
    ASSERT_EQ(memcmp(key.exponent + RSA_MAX_BYTES - 5, tail, 5), 0);
    EXPECT_EQ(Verify(&key, "abc", block), 0);
    EXPECT_EQ(Verify(&key, "abd", block), 1);
}

} // namespace
