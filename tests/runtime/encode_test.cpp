// Base64, hexadecimal, number text, the instance prefix and big numbers.
#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "runtime/zrruntime.h"
#include "store_fixture.h"

namespace {

// Writes each byte as two upper-case hex digits so buffers compare as text; b fits two digits and
// snprintf's terminator.
std::string Hex(const uint8_t *p, int64_t n) {
    std::string s;
    char b[4];
    for (int64_t i = 0; i < n; ++i) {
        snprintf(b, sizeof b, "%02X", p[i]);
        s += b;
    }
    return s;
}

std::string Base64(const std::string &bytes) {
    // The '#' fill holds no zero byte, so the strlen check passes only if the encoder put its
    // terminator exactly at the count it returned.
    std::vector<char> out(ZR_BASE64_TEXT_SIZE(bytes.size()) + 1, '#');
    int64_t n = ZR_Base64Encode(out.data(), bytes.data(), int64_t(bytes.size()));
    EXPECT_EQ(size_t(n), strlen(out.data()));
    return std::string(out.data(), size_t(n));
}

// Decodes into a buffer of the given capacity; checks nothing is written
// beyond the count returned.
std::string Decode(int64_t (*decode)(void *, int64_t, const char *, int64_t),
                   const std::string &text, int64_t capacity = 64) {
    // Eight guard bytes past the capacity, preset to 0xEE like the rest, catch any store beyond
    // the returned count.
    std::vector<uint8_t> out(size_t(capacity) + 8, 0xEE);
    int64_t n = decode(out.data(), capacity, text.data(), int64_t(text.size()));
    EXPECT_GE(n, 0);
    EXPECT_LE(n, capacity);
    for (size_t i = size_t(n); i < out.size(); ++i)
        EXPECT_EQ(out[i], 0xEE) << "written beyond the count at " << i;
    return Hex(out.data(), n);
}

TEST(Base64, EncodeTable) {
    struct Row {
        std::string in;
        const char *text;
    } rows[] = {
        {"abc", "YWJj"},
        {"a", "YQ"},
        {"ab", "YWI"},
        {"", ""},
        {std::string("\xFF\xFE\x00", 3), "//4A"},
        {"Man is", "TWFuIGlz"},
    };
    // Output is unpadded: one byte gives two characters, two give three, three give four; the row
    // with a zero byte needs the explicit length constructor.
    for (const Row &r : rows)
        EXPECT_EQ(Base64(r.in), r.text) << r.in;
    char out[4] = "xyz";
    // A negative length returns 0 but still stores the terminating zero at out[0].
    EXPECT_EQ(ZR_Base64Encode(out, "abc", -1), 0);
    EXPECT_EQ(out[0], 0);
}

TEST(Base64, DecodeTable) {
    struct Row {
        const char *text;
        int64_t capacity;
        const char *hex;
    } rows[] = {
        {"YQ==", 64, "61"},
        {"Y W J j", 64, "616263"},
        {"YWJj\r\nYQ", 64, "61626361"},
        {"YWJj", 2, "6162"}, // stops storing, still reads on
        {"Y", 64, ""},       // a lone value carries no byte
        {"YWJjY", 64, "616263"},
        {"\x80Y\xffW=Jj", 64, "616263"}, // bytes 128-255 are skipped
        {"", 64, ""},
        {"YWJj", 0, ""},
    };
    // For "YQ==", Y is 24 and Q is 16, giving 24*64+16 = 1552 in twelve bits; the top eight, 1552
    // >> 4 = 97, are the single byte 0x61, and the '=' signs are skipped like blanks.
    for (const Row &r : rows)
        EXPECT_EQ(Decode(ZR_Base64Decode, r.text, r.capacity), r.hex) << r.text;
    uint8_t out[4];
    EXPECT_EQ(ZR_Base64Decode(out, 4, "YWJj", 0), 0);
    EXPECT_EQ(ZR_Base64Decode(out, 4, "YWJj", -3), 0);
}

TEST(Base64, AlphabetTest) {
    std::string members;
    // The scan runs past both ends of the byte range and upward, so the expected text is exactly
    // the 64 members in ASCII order.
    for (int ch = -300; ch < 600; ++ch)
        if (ZR_IsBase64Char(ch))
            members += char(ch);
    EXPECT_EQ(members, "+/0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz");
}

TEST(Hex, EncodeBytesAndWords) {
    char out[16];
    const uint8_t bytes[] = {0x0A, 0xFF, 0x00, 0x9c};
    EXPECT_EQ(ZR_HexEncode(out, bytes, 4), 8);
    EXPECT_STREQ(out, "0AFF009C");
    EXPECT_EQ(ZR_HexEncode(out, bytes, 0), 0);
    EXPECT_STREQ(out, "");
    const uint16_t words[] = {0x1234, 0xABCD};
    // Each 16-bit word becomes four digits, high byte first; a negative count writes only the
    // terminator.
    EXPECT_EQ(ZR_HexEncode16(out, words, 2), 8);
    EXPECT_STREQ(out, "1234ABCD");
    EXPECT_EQ(ZR_HexEncode16(out, words, -1), 0);
    EXPECT_STREQ(out, "");
}

TEST(Hex, DecodeTable) {
    struct Row {
        const char *text;
        int64_t capacity;
        const char *hex;
    } rows[] = {
        {"0A-FF", 64, "0AFF"},   {"ABC", 64, "AB"}, {"a-bc", 64, "BC"}, {"0a ff 7", 64, "0AFF"},
        {"deadBEEF", 2, "DEAD"}, {"", 64, ""},      {"x", 64, ""},
    };
    // In "a-bc" the separator drops the pending 'a' instead of pairing it with 'b', and "ABC"
    // loses its lone last digit.
    for (const Row &r : rows)
        EXPECT_EQ(Decode(ZR_HexDecode, r.text, r.capacity), r.hex) << r.text;
}

TEST(Hex, NumberText) {
    struct Row {
        uint64_t value;
        const char *text;
    } rows[] = {
        {255, "0x000000FF"},
        {0, "0x00000000"},
        {0xFFFFFFFFull, "0xFFFFFFFF"},
        {0x100000000ull, "0x100000000"},
        {0x123456789ABull, "0x123456789AB"},
        {~0ull, "0xFFFFFFFFFFFFFFFF"},
    };
    for (const Row &r : rows) {
        char out[ZR_HEX_TEXT_SIZE];
        // At least eight digits are written and more only when the value needs them; the returned
        // count leaves out the terminator.
        EXPECT_EQ(ZR_HexText(out, r.value), int64_t(strlen(r.text)));
        EXPECT_STREQ(out, r.text);
    }
}

// Vectors made once with Python's base64 and binascii modules
// (tests/fixtures/encode_vectors.py): both directions of both encoders.
TEST(EncodeCrossCheck, PythonVectors) {
    std::ifstream in(std::string(ZR_TEST_FIXTURES) + "/encode_vectors.txt");
    ASSERT_TRUE(in.good());
    std::string line;
    int rows = 0;
    while (std::getline(in, line)) {
        if (line.empty() || line[0] == '#')
            continue;
        std::istringstream fields(line);
        std::string lowerHex, b64, upperHex;
        // The fields are the bytes as lower-case hex, their Base64 text, and the upper-case hex
        // that both decoders must yield.
        fields >> lowerHex >> b64 >> upperHex;
        std::string bytes;
        for (size_t i = 0; i + 1 < lowerHex.size(); i += 2)
            bytes += char(std::stoi(lowerHex.substr(i, 2), nullptr, 16));
        EXPECT_EQ(Base64(bytes), b64);
        // 512 must exceed the longest vector, or decoding would stop storing and the comparison
        // would fail.
        EXPECT_EQ(Decode(ZR_Base64Decode, b64, 512), upperHex);
        std::vector<char> hex(bytes.size() * 2 + 1);
        EXPECT_EQ(ZR_HexEncode(hex.data(), bytes.data(), int64_t(bytes.size())),
                  int64_t(upperHex.size()));
        EXPECT_EQ(std::string(hex.data()), upperHex);
        EXPECT_EQ(Decode(ZR_HexDecode, lowerHex, 512), upperHex);
        ++rows;
    }
    // Counting rows keeps a file that lost its lines from passing silently.
    EXPECT_EQ(rows, 12);
}

class HexStringTest : public ItemStoreTest {};

TEST_F(HexStringTest, InternedWithOneReference) {
    // 0x10 and 16 are one value, so the second call returns the same handle with two references,
    // released twice below.
    zrvalue s = ZR_HexString(0x10);
    EXPECT_EQ(ZR_GetItemType(s), uint32_t(ZR_TYPE_STRING));
    EXPECT_EQ(std::string(ZR_ItemData(s), 10), "0x00000010");
    EXPECT_EQ(ItemRecord(s).refCount, 1u);
    EXPECT_EQ(ZR_HexString(16), s);
    EXPECT_EQ(ItemRecord(s).refCount, 2u);
    ZR_ItemRelease(s);
    ZR_ItemRelease(s);
}

TEST(InstancePrefix, Format) {
    char out[ZR_INSTANCE_PREFIX_SIZE + 1];
    memset(out, '#', sizeof out);
    // The longest prefix, for ~0, fills ZR_INSTANCE_PREFIX_SIZE together with its terminator; out
    // keeps one spare byte.
    ZR_FormatInstancePrefix(16, out);
    EXPECT_STREQ(out, "INS:0x00000010:");
    ZR_FormatInstancePrefix(~0ull, out);
    EXPECT_STREQ(out, "INS:0xFFFFFFFFFFFFFFFF:");
    EXPECT_EQ(strlen(out) + 1, size_t(ZR_INSTANCE_PREFIX_SIZE));
    // Refilling with '#' makes any write by the zero case visible.
    memset(out, '#', sizeof out);
    ZR_FormatInstancePrefix(0, out);
    EXPECT_EQ(out[0], '#'); // not even the zero byte
}

TEST(InstancePrefix, StripTable) {
    const uint64_t kUnset = 77;
    struct Row {
        const char *name;
        size_t restAt; // offset of the result in name
        uint64_t instance;
    } rows[] = {
        {"ins:0x10:file.dat", 9, 16},
        {"INS:0:file.dat", 6, kUnset},
        {"INS:file.dat", 12, kUnset},
        {"InS:#1f:a", 8, 31},
        {"INS:42:a:b", 7, 42},
        {"INS:", 4, kUnset},
        {"INS:0x00000010:", 15, 16},
        {"IN", 0, kUnset},
        {"INX:5:a", 0, kUnset},
        {"disk:INS:5:a", 0, kUnset},
        // Number text beyond 18 characters is cut: 0x + 16 digits read.
        {"INS:0x123456789ABCDEF012:z", 25, 0x123456789ABCDEF0ull},
        // A file name chooses the number freely: it comes back as a plain
        // value and is never followed as an address.
        {"INS:0xDEADBEEF00000001:x", 23, 0xDEADBEEF00000001ull},
    };
    // The prefix matches in any case; the number may be 0x hex, '#' hex or decimal, and the result
    // points past the colon after it. A zero number is stripped without storing, and a name not
    // starting with the prefix comes back whole.
    for (const Row &r : rows) {
        // Starting from 77 tells a row that stores nothing apart from one that stores 0.
        uint64_t instance = kUnset;
        EXPECT_EQ(ZR_StripInstancePrefix(&instance, r.name), r.name + r.restAt) << r.name;
        EXPECT_EQ(instance, r.instance) << r.name;
    }
    uint64_t instance = kUnset;
    EXPECT_EQ(ZR_StripInstancePrefix(&instance, nullptr), nullptr);
    EXPECT_EQ(instance, kUnset);
}

TEST(InstancePrefix, FormatThenStrip) {
    for (uint64_t id : {1ull, 0xABCDull, 0x100000000ull, ~0ull}) {
        char name[64];
        // Every id here is nonzero: 0 writes no prefix and no terminator, leaving strcat no string
        // to extend.
        ZR_FormatInstancePrefix(id, name);
        strcat(name, "f.txt");
        uint64_t instance = 0;
        EXPECT_STREQ(ZR_StripInstancePrefix(&instance, name), "f.txt");
        EXPECT_EQ(instance, id);
    }
}

// text is a std::string so rows can hold a zero byte; hex is all outLen bytes after the call.
struct BigRow {
    std::string text;
    int64_t outLen;
    int64_t result;
    const char *hex; // out after the call
};

void CheckBig(const BigRow &r) {
    // Four 0xEE guard bytes follow outLen; comparing all outLen bytes shows the value stored
    // right-aligned behind zeros.
    std::vector<uint8_t> out(size_t(r.outLen) + 4, 0xEE);
    EXPECT_EQ(ZR_ParseBigNumber(out.data(), r.outLen, r.text.data(), int64_t(r.text.size())),
              r.result)
        << r.text;
    EXPECT_EQ(Hex(out.data(), r.outLen), r.hex) << r.text;
    for (size_t i = size_t(r.outLen); i < out.size(); ++i)
        EXPECT_EQ(out[i], 0xEE) << r.text;
}

TEST(BigNumber, Table) {
    // "258" is 2*256+2, the bytes 01 02, stored at the end of four and returned as 2: the count is
    // bytes stored, at most outLen, 1 for empty text and 0 when a character fits no alphabet.
    // Without a lower-case "0x" or "0s" prefix, letters or more than 19 digits mean Base64.
    BigRow rows[] = {
        {"258", 4, 2, "00000102"},
        {"0x0102", 4, 2, "00000102"},
        {"", 4, 1, "00000000"},
        {"   ", 4, 1, "00000000"},
        {std::string(" \t\r\n\x1a\0 258", 10), 4, 2, "00000102"},
        {"12345678901234567890", 4, 4, "D76DF8E7"}, // 20 digits: base64
        {"ab!c", 4, 0, "00000000"},
        {"1F2E", 4, 3, "00D45D84"}, // base64, not hexadecimal
        {"1234567890123456789", 8, 8, "112210F47DE98115"},
        {"1234567890123456789", 12, 8, "00000000112210F47DE98115"},
        {"258", 1, 1, "02"},
        {"YQ==", 4, 0, "00000000"}, // '=' is in no alphabet
        {"0sYQ==", 4, 1, "00000061"},
        {"0sYWJjZGVm", 4, 4, "61626364"}, // longer than out: first bytes kept
        {"0x0102030405", 4, 4, "01020304"},
        {"0X0102", 4, 4, "D17D35D3"}, // only lower-case x prefixes
        {"1 2", 4, 1, "0000000C"},
        {"0x", 4, 1, "00000000"},
    };
    for (const BigRow &r : rows)
        CheckBig(r);
}

// "0x" with an odd digit count reads as if a '0' led: the usual RSA
// exponent and a one-digit value keep their last digit.
TEST(BigNumber, OddHexDigitCount) {
    // "0x10001" reads as 010001, the three bytes 01 00 01, so the count is 3.
    BigRow rows[] = {
        {"0x10001", 4, 3, "00010001"},   {"0x1", 4, 1, "00000001"},
        {"0x10001  ", 4, 3, "00010001"},                            // trailing blanks are no digits
        {"0xABC", 2, 2, "0ABC"},         {"0x12345", 2, 2, "0123"}, // longer than out
        {"0x1-23", 4, 1, "00000023"},                               // not all digits: pairs only
    };
    for (const BigRow &r : rows)
        CheckBig(r);
}

TEST(BigNumber, PrefixLooksOnlyWithinLength) {
    // "0x" stands at the start but the length ends after the '0'.
    uint8_t out[4];
    EXPECT_EQ(ZR_ParseBigNumber(out, 4, "0x12", 1), 1);
    EXPECT_EQ(Hex(out, 4), "00000000");
    EXPECT_EQ(ZR_ParseBigNumber(out, 4, "7sYQ", 1), 1);
    EXPECT_EQ(Hex(out, 4), "00000007");
    memset(out, 0xEE, sizeof out);
    EXPECT_EQ(ZR_ParseBigNumber(out, 0, "258", 3), 0);
    EXPECT_EQ(out[0], 0xEE);
    // A null text reads as empty whatever the length: one zero byte, count 1.
    EXPECT_EQ(ZR_ParseBigNumber(out, 4, nullptr, 5), 1);
    EXPECT_EQ(Hex(out, 4), "00000000");
}

} // namespace
