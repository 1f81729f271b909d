// RSA key texts read into key records: one table of texts on the record
// combinations where they differ, and the key fixtures against the RSA
// library tests' own reader.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "crypto/zrrsakey.h"
#include "tests/crypto/rsa/testkeys.h"

namespace {

using testkeys::ToHex;

// Bits naming which records a row is run with: kPublic passes only the public record, kPrivate
// only the private one, and kBoth passes both records in one call.
enum : unsigned { kPublic = 1, kPrivate = 2, kBoth = 4, kAll = kPublic | kPrivate | kBoth };

struct zrkeytextrow {
    const char *label;
    std::string text;
    // A mask of kPublic, kPrivate and kBoth. Some texts give different results for a public-only
    // record and a record that holds private fields, so such a text appears in two rows with
    // disjoint masks.
    unsigned combinations;
    // Expected return value, and also the bits field of every record passed. It is 0 where the
    // text is expected to be refused and the records left zeroed.
    uint32_t bits;
    // "name=hex ..." by key text name; fields not named must be zero.
    const char *fields;
};

std::string Repeat(char ch, size_t count) {
    return std::string(count, ch);
}

// A modulus entry of the given byte count, top byte 0xc3.
std::string ModulusOf(size_t bytes) {
    // Hex digits of the given byte count: "c3" followed by one "5a" per further byte, so 3 bytes
    // gives "c35a5a". The nonzero top byte keeps the bit count at exactly bytes * 8.
    std::string hex = "c3";
    for (size_t i = 1; i < bytes; i++)
        hex += "5a";
    return "modulus: 0x" + hex + "\n";
}

// The same digits without the "modulus: 0x" prefix or newline. Because the top byte is nonzero,
// this equals what Significant prints for a stored modulus.
std::string ModulusHex(size_t bytes) {
    std::string hex = "c3";
    for (size_t i = 1; i < bytes; i++)
        hex += "5a";
    return hex;
}

// Ten entries naming eight distinct fields, with prime1 and modulus each given twice. The private
// rows expect prime1=09, so a repeat before the eighth field overwrites. They also expect
// modulus=0405, so the trailing modulus:0x0909 after the eighth field is not stored.
const std::string kPrivateOrder =
    "coefficient:1 exponent1:2 exponent2:3 modulus:0x0405 prime1:5 prime2:6 privateexponent:7 "
    "prime1:9 publicexponent:8 modulus:0x0909\n";

// Named strings so that kRows can hold their c_str() pointers. They must be declared above kRows,
// since statics in one file are initialised in order and the pointers need the strings already
// built.
const std::string kMod128 = "modulus=" + ModulusHex(128) + " publicexponent=010001";
const std::string kMod192 = "modulus=" + ModulusHex(192) + " publicexponent=010001";
const std::string kMod512 = "modulus=" + ModulusHex(512) + " publicexponent=010001";

// Worked bits: a 2-byte modulus such as 0x0A0B gives 16, and 192 bytes gives 1536, exactly 192 *
// 8. A text with no modulus gives 1024. A modulus with 0 bits, as in "0X" alone, gives 8. Texts
// read as failing give 0 with every field zero. The three fields are label, text and the
// combination mask.
const zrkeytextrow kRows[] = {
    {"case and blanks before the colon; a commented entry",
     "MODULUS : 0x0A0B\r\n# modulus: 0x0C\r\nPublicExponent: 3\n", kAll, 16,
     "modulus=0a0b publicexponent=03"},
    {"one field in two letter cases", "modulus: 0x01 MoDuLuS : 0x0203 publicexponent: 3\n",
     kPrivate | kBoth, 16, "modulus=0203 publicexponent=03"},
    {"public record: private fields skipped, stops after two",
     "prime1: 0x05 exponent1: 0x07 modulus: 0x0A0B publicexponent: 0x03 modulus: 0xFF\n", kPublic,
     16, "modulus=0a0b publicexponent=03"},
    {"private record: the same text, the last modulus stored",
     "prime1: 0x05 exponent1: 0x07 modulus: 0x0A0B publicexponent: 0x03 modulus: 0xFF\n",
     kPrivate | kBoth, 8, "prime1=05 exponent1=07 modulus=ff publicexponent=03"},
    {"private record stops after the eighth distinct field", kPrivateOrder, kPrivate | kBoth, 16,
     "coefficient=01 exponent1=02 exponent2=03 modulus=0405 prime1=09 prime2=06 "
     "privateexponent=07 publicexponent=08"},
    {"public record of the same text", kPrivateOrder, kPublic, 16,
     "modulus=0405 publicexponent=08"},
    {"128-byte modulus", ModulusOf(128) + "publicexponent: 0x010001\n", kAll, 1024,
     kMod128.c_str()},
    {"192-byte modulus: bits of the modulus, not rounded",
     ModulusOf(192) + "publicexponent: 0x010001\n", kAll, 1536, kMod192.c_str()},
    {"512-byte modulus", ModulusOf(512) + "publicexponent: 0x010001\n", kAll, 4096,
     kMod512.c_str()},
    {"exponent alone: rounded to 1024", "publicexponent: 0x010001\n", kAll, 1024,
     "publicexponent=010001"},
    {"colon and two characters at the very end", "publicexponent:17", kAll, 1024,
     "publicexponent=11"},
    {"blank before the colon, three left at the end", "publicexponent :17", kAll, 1024,
     "publicexponent=11"},
    {"colon and one character at the very end", "publicexponent:7", kAll, 0, ""},
    {"blank, colon and one character at the very end", "publicexponent :7", kAll, 0, ""},
    {"odd-length hex", "publicexponent: 0x10001\n", kAll, 1024, "publicexponent=010001"},
    {"decimal", "publicexponent: 258\n", kAll, 1024, "publicexponent=0102"},
    {"hex", "publicexponent: 0x0102\n", kAll, 1024, "publicexponent=0102"},
    {"nineteen digits read as decimal", "publicexponent: 1234567890123456789\n", kAll, 1024,
     "publicexponent=112210f47de98115"},
    {"twenty digits: a key written in decimal is not read",
     "publicexponent: 12345678901234567890\n", kAll, 0, ""},
    {"a decimal modulus makes the whole key unreadable",
     "publicexponent: 0x010001\nmodulus: 1" + std::string(300, '7') + "\n", kAll, 0, ""},
    {"513-byte modulus is not read", ModulusOf(513) + "publicexponent: 0x010001\n", kAll, 0, ""},
    {"512 bytes after a zero byte",
     "modulus: 0x00" + ModulusHex(512) + " publicexponent: 0x010001\n", kAll, 4096,
     kMod512.c_str()},
    {"257-byte prime: the private key is not read",
     "prime1: 0x" + ModulusHex(257) + " modulus: 0x0102 publicexponent: 3\n", kPrivate | kBoth, 0,
     ""},
    {"257-byte prime: skipped by the public record",
     "prime1: 0x" + ModulusHex(257) + " modulus: 0x0102 publicexponent: 3\n", kPublic, 16,
     "modulus=0102 publicexponent=03"},
    {"no number: the field stays zero", "publicexponent: ab!c\n", kAll, 0, ""},
    {"an unusable value still counts as filled",
     "publicexponent: ab!c\nmodulus: 0x0102\npublicexponent: 3\n", kPublic, 16, "modulus=0102"},
    {"an unusable value overwritten later",
     "publicexponent: ab!c\nmodulus: 0x0102\npublicexponent: 3\n", kPrivate | kBoth, 16,
     "modulus=0102 publicexponent=03"},
    {"leading zero bytes of the modulus do not count", "modulus: 0x00000102 publicexponent: 3\n",
     kAll, 16, "modulus=0102 publicexponent=03"},
    {"bits of the modulus stored last", "modulus: 0x0102 modulus: 0x010203 publicexponent: 3\n",
     kAll, 24, "modulus=010203 publicexponent=03"},
    {"64-letter name dropped after its colon",
     Repeat('a', 64) + ":modulus:0x0102 publicexponent:3\n", kAll, 16,
     "modulus=0102 publicexponent=03"},
    {"63-letter name takes the run as its value",
     Repeat('a', 63) + ":modulus:0x0102 publicexponent:3\n", kAll, 1024, "publicexponent=03"},
    {"no blank between entries", "Modulus:0x0102,publicexponent:3\n", kAll, 24, "modulus=0102ce"},
    {"a name without a colon is dropped", "modulus 0x05 publicexponent: 3\n", kAll, 1024,
     "publicexponent=03"},
    // Hex without a prefix reads as base64 too: refused, as are values after
    // "0X" that are not all hex digits.
    {"bare hex digits are not read", "modulus: 1F2E publicexponent: 3\n", kAll, 0, ""},
    {"bare hex of a 2,048-bit modulus", "modulus: " + ModulusHex(256) + "\npublicexponent: 65537\n",
     kAll, 0, ""},
    {"bare lower-case hex", "modulus: 0x0102 publicexponent: abcdef\n", kAll, 0, ""},
    {"base64 holding a letter beyond f", "publicexponent: AQAB\n", kAll, 1024,
     "publicexponent=010001"},
    {"capital 0X is hex", "modulus: 0X1F2E publicexponent: 0X10001\n", kAll, 16,
     "modulus=1f2e publicexponent=010001"},
    {"capital 0X, 512 bytes behind zeros",
     "modulus: 0X" + Repeat('0', 1100) + ModulusHex(512) + " publicexponent: 0x010001\n", kAll,
     4096, kMod512.c_str()},
    {"capital 0X over 512 bytes", "modulus: 0X" + ModulusHex(513) + " publicexponent: 3\n", kAll, 0,
     ""},
    {"capital 0X before no hex digits", "modulus: 0XYZab publicexponent: 3\n", kAll, 0, ""},
    {"capital 0X alone reads zero", "modulus: 0X publicexponent: 3\n", kAll, 8,
     "publicexponent=03"},
    {"empty text", "", kAll, 0, ""},
    {"comments only", "# modulus: 0x0102\r\n#publicexponent: 3", kAll, 0, ""},
    {"NUL and 0x1A are blanks",
     std::string("modulus:\0\x1a"
                 "0x0102\0publicexponent:3\n",
                 34),
     kAll, 16, "modulus=0102 publicexponent=03"},
};

// Turns a spec such as "modulus=0a0b publicexponent=03" into {modulus: 0a0b, publicexponent: 03}.
// Entries without '=' are ignored, and an empty spec gives an empty map.
std::map<std::string, std::string> ExpectedFields(const char *spec) {
    std::map<std::string, std::string> fields;
    std::string text(spec);
    size_t at = 0;
    while (at < text.size()) {
        size_t end = text.find(' ', at);
        if (end == std::string::npos)
            end = text.size();
        std::string entry = text.substr(at, end - at);
        size_t eq = entry.find('=');
        if (eq != std::string::npos)
            fields[entry.substr(0, eq)] = entry.substr(eq + 1);
        // Skips the blank. After the last entry, end equals the size, so at passes it and the loop
        // ends.
        at = end + 1;
    }
    return fields;
}

// A field's value as hex without its zero bytes in front ("" for zero), so
// a mismatch shows only the digits that matter.
std::string Significant(const uint8_t *field, size_t size) {
    size_t start = 0;
    while (start < size && field[start] == 0)
        start++;
    return ToHex(field + start, size - start);
}

// A field absent from the spec expects "", which is what an all-zero field prints. So every field
// a row does not name must have been cleared.
std::string Expected(const std::map<std::string, std::string> &fields, const std::string &name) {
    auto it = fields.find(name);
    return it == fields.end() ? "" : it->second;
}

// sizeof array needs a real array member, not a pointer. The name is streamed so that a failure
// shows which field differed.
#define EXPECT_FIELD(fields, name, array)                                                          \
    EXPECT_EQ(Significant(array, sizeof array), Expected(fields, name)) << name

void CheckRow(const zrkeytextrow &row, unsigned combination) {
    SCOPED_TRACE(std::string(row.label) + (combination == kPublic    ? " (public)"
                                           : combination == kPrivate ? " (private)"
                                                                     : " (both)"));
    RsaPublicKey pub;
    RsaPrivateKey priv;
    // Filling with 0xA5 makes any byte the reader leaves untouched show up. The expectations
    // therefore prove that the reader writes every field, zeros included.
    memset(&pub, 0xA5, sizeof pub);
    memset(&priv, 0xA5, sizeof priv);
    // A record is passed only when the combination asks for it; otherwise the reader gets nullptr
    // for it.
    RsaPublicKey *pubArg = combination & (kPublic | kBoth) ? &pub : nullptr;
    RsaPrivateKey *privArg = combination & (kPrivate | kBoth) ? &priv : nullptr;

    // Both the return value and each passed record's bits field must equal row.bits.
    uint32_t bits = ZR_RsaKeyParseText(pubArg, privArg, row.text.data(), int64_t(row.text.size()));
    EXPECT_EQ(bits, row.bits);
    std::map<std::string, std::string> fields = ExpectedFields(row.fields);
    if (pubArg != nullptr) {
        EXPECT_EQ(pub.bits, row.bits);
        EXPECT_FIELD(fields, "modulus", pub.modulus);
        EXPECT_FIELD(fields, "publicexponent", pub.exponent);
    }
    if (privArg != nullptr) {
        EXPECT_EQ(priv.bits, row.bits);
        EXPECT_FIELD(fields, "modulus", priv.modulus);
        EXPECT_FIELD(fields, "publicexponent", priv.publicExponent);
        EXPECT_FIELD(fields, "privateexponent", priv.privateExponent);
        EXPECT_FIELD(fields, "prime1", priv.prime1);
        EXPECT_FIELD(fields, "prime2", priv.prime2);
        EXPECT_FIELD(fields, "exponent1", priv.exponent1);
        EXPECT_FIELD(fields, "exponent2", priv.exponent2);
        EXPECT_FIELD(fields, "coefficient", priv.coefficient);
    }
}

// Runs every row once per bit set in its mask, so kPrivate | kBoth runs twice and kAll three
// times.
TEST(KeyText, Table) {
    for (const zrkeytextrow &row : kRows)
        for (unsigned combination : {kPublic, kPrivate, kBoth})
            if (row.combinations & combination)
                CheckRow(row, combination);
}

TEST(KeyText, LengthBelowOneOrNoTextReadsNothing) {
    const char text[] = "modulus: 0x0102 publicexponent: 3\n";
    // Zero, negative and the most negative length must all read nothing. The records, prefilled
    // with 0xA5, must come back byte-for-byte equal to value-initialised ones even though the text
    // itself is readable.
    for (int64_t length : {int64_t(0), int64_t(-1), INT64_MIN}) {
        RsaPublicKey pub;
        RsaPrivateKey priv;
        memset(&pub, 0xA5, sizeof pub);
        memset(&priv, 0xA5, sizeof priv);
        EXPECT_EQ(ZR_RsaKeyParseText(&pub, &priv, text, length), 0u) << length;
        RsaPublicKey zeroPub = {};
        RsaPrivateKey zeroPriv = {};
        EXPECT_EQ(memcmp(&pub, &zeroPub, sizeof pub), 0) << length;
        EXPECT_EQ(memcmp(&priv, &zeroPriv, sizeof priv), 0) << length;
    }
    RsaPublicKey pub;
    memset(&pub, 0xA5, sizeof pub);
    // A null text with a positive length also returns 0 and clears the public record. Only bits
    // and the first modulus byte are checked here.
    EXPECT_EQ(ZR_RsaKeyParseText(&pub, nullptr, nullptr, 40), 0u);
    EXPECT_EQ(pub.bits, 0u);
    EXPECT_EQ(pub.modulus[0], 0);
    // No record at all: nothing to fill, nothing read.
    EXPECT_EQ(ZR_RsaKeyParseText(nullptr, nullptr, text, int64_t(strlen(text))), 0u);
}

TEST(KeyText, ReadsOnlyTheLengthGiven) {
    // The text goes on past the length; nothing beyond it is read.
    const char text[] = "publicexponent:17 modulus: 0x0102\n";
    RsaPublicKey pub;
    // Length 17 covers exactly "publicexponent:17", the same as the table row ending in a colon
    // and two characters. The value 0x11 lands in the last byte of the exponent array, and the
    // modulus that follows in memory stays zero.
    EXPECT_EQ(ZR_RsaKeyParseText(&pub, nullptr, text, 17), 1024u);
    EXPECT_EQ(pub.exponent[511], 0x11);
    EXPECT_EQ(pub.modulus[511], 0);
}

// Fixture names ending in ".key", where a name of just ".key" is excluded by the size check.
// Sorting keeps the order stable. The error_code overload means a missing directory gives an empty
// list rather than an exception, which the ASSERT_GE in the caller then reports.
std::vector<std::string> FixtureKeyNames() {
    std::vector<std::string> names;
    std::error_code ec;
    for (const auto &entry :
         std::filesystem::directory_iterator(testkeys::FixturePath("keys"), ec)) {
        std::string name = entry.path().filename().string();
        if (name.size() > 4 && name.compare(name.size() - 4, 4, ".key") == 0)
            names.push_back(name);
    }
    std::sort(names.begin(), names.end());
    return names;
}

TEST(KeyText, FixtureKeysReadAsTheLibraryTestsReadThem) {
    std::vector<std::string> names = FixtureKeyNames();
    ASSERT_GE(names.size(), 7u);
    bool sawUnevenModulus = false;
    for (const std::string &name : names) {
        SCOPED_TRACE(name);
        std::string text = testkeys::ReadFixture("keys/" + name);
        RsaPrivateKey expected;
        // The library tests' reader must return at least 2 before its record is used as the
        // reference.
        ASSERT_GE(testkeys::ParsePrivateKey(text, &expected), 2);
        // The reader counts the modulus's exact bits; key texts give whole
        // bytes of it, so k stays the modulus length.
        uint32_t bits = (expected.bits + 7) / 8 * 8;
        // Records that at least one fixture has a bit count that is not a whole number of bytes,
        // so the rounding is really exercised.
        sawUnevenModulus = sawUnevenModulus || expected.bits % 8 != 0;

        RsaPrivateKey priv;
        EXPECT_EQ(ZR_RsaKeyParseText(nullptr, &priv, text.data(), int64_t(text.size())), bits);
        // The reference's bits is replaced before the whole-record memcmp, and before PublicOf
        // copies it into the public reference.
        expected.bits = bits;
        EXPECT_EQ(memcmp(&priv, &expected, sizeof priv), 0);

        RsaPublicKey pub;
        RsaPublicKey expectedPub;
        testkeys::PublicOf(expected, &expectedPub);
        EXPECT_EQ(ZR_RsaKeyParseText(&pub, nullptr, text.data(), int64_t(text.size())), bits);
        EXPECT_EQ(memcmp(&pub, &expectedPub, sizeof pub), 0);

        // Passing both records at once must give the same two records as the separate calls.
        RsaPublicKey bothPub;
        RsaPrivateKey bothPriv;
        EXPECT_EQ(ZR_RsaKeyParseText(&bothPub, &bothPriv, text.data(), int64_t(text.size())), bits);
        EXPECT_EQ(memcmp(&bothPriv, &expected, sizeof bothPriv), 0);
        EXPECT_EQ(memcmp(&bothPub, &expectedPub, sizeof bothPub), 0);
    }
    EXPECT_TRUE(sawUnevenModulus) << "a fixture with a modulus of 1025 bits";
}

TEST(KeyText, ModulusOf1025BitsGivesBlocksOfItsLength) {
    std::string text = testkeys::ReadFixture("keys/pkcs1-key7.key");
    RsaPrivateKey priv;
    // 1032 is the 1025-bit modulus rounded up to whole bytes. KeyBytes of 1032 gives 129 = 1032 /
    // 8, the modulus length.
    ASSERT_EQ(ZR_RsaKeyParseText(nullptr, &priv, text.data(), int64_t(text.size())), 1032u);
    EXPECT_EQ(testkeys::BitLength(priv.modulus, sizeof priv.modulus), 1025u);
    EXPECT_EQ(testkeys::KeyBytes(priv.bits), 129u);
}

} // namespace
