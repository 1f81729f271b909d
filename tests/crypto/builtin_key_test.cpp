// The built-in public key: the key text the build embedded, the test-only
// replacement, and the configure-time check that keeps private key texts out
// of the program.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>

#include "crypto/builtinkey.h"
#include "crypto/testing.h"
#include "crypto/zrrsakey.h"
#include "tests/crypto/rsa/testkeys.h"
#include "tests/support/run_program.h"
#include "tests/support/scratch.h"

namespace {

std::string ReadFile(const std::string &path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// A field's bytes from its first non-zero one, in lower-case hex.
std::string FieldHex(const uint8_t *field, size_t size) {
    size_t at = 0;
    while (at < size && field[at] == 0)
        at++;
    return testkeys::ToHex(field + at, size - at);
}

// The public exponent's value; saturates above 64 bits.
uint64_t ExponentValue(const RsaPublicKey &key) {
    uint64_t value = 0;
    for (uint8_t byte : key.exponent) {
        if (value >> 56)
            return UINT64_MAX;
        value = value << 8 | byte;
    }
    return value;
}

TEST(BuiltinKey, IsTheConfiguredKeyTextOf4096Bits) {
    const RsaPublicKey *key = ZR_RsaBuiltinKey();
    ASSERT_NE(key, nullptr);
    EXPECT_EQ(key->bits, 4096u);
    EXPECT_NE(key->modulus[0], 0) << "the modulus fills all 512 bytes";
    EXPECT_EQ(key->modulus[511] & 1, 1) << "an RSA modulus is odd";
    EXPECT_GE(ExponentValue(*key), 65537u);

    // The same record as the key text file itself gives: the embedding
    // keeps every byte.
    std::string text = ReadFile(ZR_BUILTIN_KEY_TEXT);
    ASSERT_FALSE(text.empty());
    RsaPublicKey fromFile;
    ASSERT_EQ(ZR_RsaKeyParseText(&fromFile, nullptr, text.data(), int64_t(text.size())), 4096u);
    EXPECT_EQ(memcmp(&fromFile, key, sizeof fromFile), 0);

    // Asked again: the same record, parsed once.
    EXPECT_EQ(ZR_RsaBuiltinKey(), key);
}

// The program holds the two fields as the reader read them, not the key
// text: none of its comments.
TEST(BuiltinKey, EmbedsTheFieldsAndNoComment) {
    std::string embedded(reinterpret_cast<const char *>(ZR_BuiltinKeyText),
                         size_t(ZR_BuiltinKeyTextLength));
    const RsaPublicKey *key = ZR_RsaBuiltinKey();
    EXPECT_EQ(embedded, "modulus: 0x" + FieldHex(key->modulus, sizeof key->modulus) +
                            "\npublicexponent: 0x" + FieldHex(key->exponent, sizeof key->exponent) +
                            "\n");
    EXPECT_EQ(embedded.find('#'), std::string::npos);
}

TEST(BuiltinKey, TestReplacementAnswersUntilRestored) {
    RsaPublicKey original;
    memcpy(&original, ZR_RsaBuiltinKey(), sizeof original);

    RsaPublicKey other;
    const char text[] = "modulus: 0xc5 publicexponent: 3\n";
    ASSERT_EQ(ZR_RsaKeyParseText(&other, nullptr, text, int64_t(strlen(text))), 8u);
    ZR_RsaSetBuiltinKeyForTesting(&other);
    // A copy: changing the caller's record afterwards changes nothing.
    other.modulus[511] = 0x77;
    const RsaPublicKey *replaced = ZR_RsaBuiltinKey();
    EXPECT_EQ(replaced->bits, 8u);
    EXPECT_EQ(replaced->modulus[511], 0xc5);
    EXPECT_EQ(replaced->exponent[511], 3);

    ZR_RsaSetBuiltinKeyForTesting(nullptr);
    EXPECT_EQ(memcmp(ZR_RsaBuiltinKey(), &original, sizeof original), 0);
    EXPECT_EQ(ZR_RsaBuiltinKey()->bits, 4096u);
}

// Runs the configure-time check on one file: the exit status, the output
// and the text the program would embed ("" when refused).
struct zrcheckrun {
    int status;
    std::string output;
    std::string embedded;
};

zrcheckrun RunKeyCheck(const std::string &path) {
    const std::string out = path + ".embedded";
    std::remove(out.c_str());
    ProgramRun ran =
        RunProgram({ZR_CMAKE_COMMAND, "-DZR_KEY_TEXT=" + path,
                    std::string("-DZR_KEY_CHECK_TOOL=") + ZR_KEY_CHECK_TOOL, "-DZR_KEY_OUT=" + out,
                    "-P", std::string(ZR_SOURCE_DIR) + "/cmake/BuiltinKey.cmake"});
    zrcheckrun run;
    run.status = ran.exitCode;
    run.output = ran.out;
    run.embedded = ReadFile(out);
    return run;
}

class BuiltinKeyCheck : public ::testing::Test {
  protected:
    void SetUp() override {
        // The check runs in cmake, a host program, which a Windows build's
        // test cannot start under Wine: the build names none there.
        if (!*ZR_CMAKE_COMMAND)
            GTEST_SKIP() << "cmake is not a Windows program here";
        folder_ = FreshTestFolder(ZR_TEST_SCRATCH);
        ASSERT_FALSE(folder_.empty());
    }

    std::string Write(const std::string &name, const std::string &bytes) {
        std::string path = folder_ + "/" + name;
        std::ofstream(path, std::ios::binary) << bytes;
        return path;
    }

    std::string folder_;
};

// The modulus of a 2,048-bit test key, in hex.
std::string Modulus2048() {
    std::string text = ReadFile(std::string(ZR_TEST_KEYS) + "/k5.pub.key");
    size_t at = text.find("modulus: 0x");
    size_t end = text.find_first_of("\r\n", at);
    return at == std::string::npos ? "" : text.substr(at + 11, end - at - 11);
}

TEST_F(BuiltinKeyCheck, RefusesEveryPrivateFieldInAnyLetterCase) {
    struct {
        const char *name;
        const char *written;
    } const rows[] = {
        {"privateexponent", "privateexponent"},
        {"privateexponent", "PrivateExponent"},
        {"prime1", "prime1"},
        {"prime1", "PRIME1"},
        {"prime2", "prime2"},
        {"prime2", "pRiMe2"},
        {"exponent1", "exponent1"},
        {"exponent1", "Exponent1"},
        {"exponent2", "exponent2"},
        {"exponent2", "EXPONENT2"},
        {"coefficient", "coefficient"},
        {"coefficient", "CoEfFiCiEnT"},
    };
    for (const auto &row : rows) {
        std::string text =
            std::string("modulus: 0xc5\npublicexponent: 3\n") + row.written + ": 0x05\n";
        zrcheckrun run = RunKeyCheck(Write("private.txt", text));
        EXPECT_NE(run.status, 0) << row.written;
        EXPECT_NE(run.output.find(std::string("private field '") + row.name + "'"),
                  std::string::npos)
            << row.written << "\n"
            << run.output;
    }
}

TEST_F(BuiltinKeyCheck, RefusesPrivateFieldsBehindNulBytes) {
    // The key parser reads NUL as a blank, so the check must see past it.
    std::string text("modulus: 0xc5\npublicexponent: 3\n\0\0prime2: 0x05\n", 47);
    zrcheckrun run = RunKeyCheck(Write("nul.txt", text));
    EXPECT_NE(run.status, 0);
    EXPECT_NE(run.output.find("private field 'prime2'"), std::string::npos) << run.output;
}

std::string Upper(std::string text) {
    for (char &ch : text)
        if (ch >= 'a' && ch <= 'z')
            ch = char(ch - 'a' + 'A');
    return text;
}

// Every line of text behind "# ".
std::string Commented(const std::string &text) {
    std::string out;
    size_t at = 0;
    while (at < text.size()) {
        size_t end = text.find('\n', at);
        if (end == std::string::npos)
            end = text.size();
        out += "# " + text.substr(at, end - at) + "\n";
        at = end + 1;
    }
    return out;
}

// One table of key texts for the configure-time check and the program's key
// reader. The check takes a text only when the program reads from it the key
// its lines state, and embeds exactly that key: the fields alone, which read
// back as the same record. PEM and DER keys, private key texts, small keys
// and small exponents, texts the program reads as no key or as another key
// are refused with what is wrong.
TEST_F(BuiltinKeyCheck, CheckAndReaderOverKeyTexts) {
    const std::string keys = ZR_TEST_KEYS;
    const std::string modulus = Modulus2048();
    ASSERT_EQ(modulus.size(), 512u);
    std::string other = modulus;
    other[511] = other[511] == '1' ? '3' : '1';
    const std::string exponent = "\npublicexponent: 0x010001\n";
    const std::string fields = "modulus: 0x" + modulus + exponent;
    ProgramOptions quiet;
    quiet.errors = ErrorStream::Discarded;
    ASSERT_EQ(0, RunProgram({"openssl", "rsa", "-pubin", "-in", keys + "/k5.pub.pem", "-outform",
                             "DER", "-out", folder_ + "/k5.der"},
                            quiet)
                     .exitCode);
    const uint32_t kAny = UINT32_MAX; // what the reader makes of it does not matter
    struct Row {
        std::string name;
        std::string text;
        const char *says; // null: taken
        uint32_t readerBits;
    } rows[] = {
        {"default", ReadFile(std::string(ZR_SOURCE_DIR) + "/crypto/builtin-public-key.txt"),
         nullptr, 4096},
        {"fixture", ReadFile(keys + "/k5.pub.key"), nullptr, 2048},
        {"letter case, CR LF", "MODULUS: 0x" + modulus + "\r\nPublicExponent: 0x010001\r\n",
         nullptr, 2048},
        // Comments may name anything; leading zeros count for nothing.
        {"comments, blanks, zeros",
         "# exponent: prime: 1 2\n\n  modulus:0x00" + modulus + "\npublicexponent :  0x10001 \n",
         nullptr, 2048},
        // Only the fields reach the program.
        {"private PEM key in comments", Commented(ReadFile(keys + "/k5.pem")) + fields, nullptr,
         2048},
        {"capital 0X", "modulus: 0X" + Upper(modulus) + "\npublicexponent: 0X10001\n", nullptr,
         2048},
        {"pem-private", ReadFile(keys + "/k5.pem"), "no key text of public fields only", kAny},
        {"pem-public", ReadFile(keys + "/k5.pub.pem"), "no key text of public fields only", kAny},
        {"der", ReadFile(folder_ + "/k5.der"), "bytes that are not text", kAny},
        {"keytext-private", ReadFile(keys + "/k5.key"), "private field", kAny},
        {"1024-bits", ReadFile(keys + "/k1.pub.key"), "modulus of 1024 bits", 1024},
        {"2047-bits", "modulus: 0x7" + modulus.substr(1) + exponent, "modulus of 2047 bits", 2048},
        {"exponent-3", "modulus: 0x" + modulus + "\npublicexponent: 0x3\n", "below 65537", 2048},
        {"exponent-65535", "modulus: 0x" + modulus + "\npublicexponent: 0xffff\n", "below 65537",
         2048},
        {"decimal", "modulus: 12345\npublicexponent: 65537\n", "no key text of public fields only",
         kAny},
        {"two-moduli", "modulus: 0x" + modulus + "\n" + fields, "no key text of public fields only",
         2048},
        {"no-exponent", "modulus: 0x" + modulus + "\n", "lacks the modulus or the public exponent",
         kAny},
        // Read by the program as no key: too long for the field.
        {"8192-bit modulus", "modulus: 0x" + modulus + modulus + modulus + modulus + exponent,
         "read by the program as no key at all", 0},
        {"exponent of 513 bytes",
         "modulus: 0x" + modulus + "\npublicexponent: 0x01" + std::string(1024, '0') + "\n",
         "read by the program as no key at all", 0},
        // A CR ends a comment for the reader: the line after it is read.
        {"field behind a CR in a comment",
         "modulus: 0x" + modulus + "\n# the project's key\rmodulus: 0x" + other + exponent,
         "read by the program as another key", 2048},
        // Hex without its prefix, as openssl prints a modulus, is no number
        // the reader takes.
        {"bare hex", "modulus: " + Upper(modulus) + exponent, "no key text of public fields only",
         0},
        {"openssl's Modulus=", "Modulus=" + Upper(modulus) + exponent,
         "no key text of public fields only", kAny},
        {"capital 0X before no hex digit", "modulus: 0X" + modulus + "Z" + exponent,
         "no key text of public fields only", 0},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        ASSERT_FALSE(row.text.empty());
        RsaPublicKey read;
        uint32_t bits =
            ZR_RsaKeyParseText(&read, nullptr, row.text.data(), int64_t(row.text.size()));
        if (row.readerBits != kAny) {
            EXPECT_EQ(bits, row.readerBits);
        }
        zrcheckrun run = RunKeyCheck(Write(row.name + ".txt", row.text));
        if (row.says) {
            EXPECT_NE(run.status, 0);
            EXPECT_NE(run.output.find(row.says), std::string::npos) << run.output;
            EXPECT_EQ(run.embedded, "");
            continue;
        }
        EXPECT_EQ(run.status, 0) << run.output;
        EXPECT_NE(run.output.find("accepted"), std::string::npos) << run.output;
        EXPECT_EQ(run.embedded, "modulus: 0x" + FieldHex(read.modulus, sizeof read.modulus) +
                                    "\npublicexponent: 0x" +
                                    FieldHex(read.exponent, sizeof read.exponent) + "\n");
        RsaPublicKey embedded;
        EXPECT_EQ(ZR_RsaKeyParseText(&embedded, nullptr, run.embedded.data(),
                                     int64_t(run.embedded.size())),
                  bits);
        EXPECT_EQ(memcmp(&embedded, &read, sizeof read), 0);
    }
}

TEST_F(BuiltinKeyCheck, RefusesAMissingFile) {
    zrcheckrun run = RunKeyCheck(folder_ + "/no-such-key.txt");
    EXPECT_NE(run.status, 0);
    EXPECT_NE(run.output.find("no key text"), std::string::npos) << run.output;

    run = RunKeyCheck(folder_);
    EXPECT_NE(run.status, 0) << "a folder is no key text";
}

} // namespace
