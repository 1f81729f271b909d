// The built-in public key: the key text the build embedded, the test-only
// replacement, and the configure-time check that keeps private key texts out
// of the program.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>

#include "crypto/testing.h"
#include "crypto/zrrsakey.h"
#include "tests/support/run_program.h"
#include "tests/support/scratch.h"

namespace {

std::string ReadFile(const std::string &path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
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

// Runs the configure-time check on one file; the exit status and output.
struct zrcheckrun {
    int status;
    std::string output;
};

zrcheckrun RunKeyCheck(const std::string &path) {
    ProgramRun ran = RunProgram({ZR_CMAKE_COMMAND, "-DZR_KEY_TEXT=" + path, "-P",
                                 std::string(ZR_SOURCE_DIR) + "/cmake/BuiltinKey.cmake"});
    zrcheckrun run;
    run.status = ran.exitCode;
    run.output = ran.out;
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

TEST_F(BuiltinKeyCheck, AcceptsPublicKeyTexts) {
    const std::string modulus = Modulus2048();
    ASSERT_EQ(modulus.size(), 512u);
    const std::string texts[] = {
        ReadFile(std::string(ZR_SOURCE_DIR) + "/crypto/builtin-public-key.txt"),
        ReadFile(std::string(ZR_TEST_KEYS) + "/k5.pub.key"),
        "MODULUS: 0x" + modulus + "\r\nPublicExponent: 0x010001\r\n",
        // Comments may name anything; leading zeros count for nothing.
        "# exponent: prime: 1 2\n\n  modulus:0x00" + modulus + "\npublicexponent :  0x10001 \n",
    };
    for (const std::string &text : texts) {
        ASSERT_FALSE(text.empty());
        zrcheckrun run = RunKeyCheck(Write("public.txt", text));
        EXPECT_EQ(run.status, 0) << text << "\n" << run.output;
        EXPECT_NE(run.output.find("accepted"), std::string::npos) << run.output;
    }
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

// Only a key text of public fields that makes a usable key goes in: PEM and
// DER keys, private key texts, small keys and small exponents are refused
// with what is wrong.
TEST_F(BuiltinKeyCheck, RefusesWhatIsNoUsablePublicKeyText) {
    const std::string keys = ZR_TEST_KEYS;
    const std::string modulus = Modulus2048();
    ProgramOptions quiet;
    quiet.errors = ErrorStream::Discarded;
    ASSERT_EQ(0, RunProgram({"openssl", "rsa", "-pubin", "-in", keys + "/k5.pub.pem", "-outform",
                             "DER", "-out", folder_ + "/k5.der"},
                            quiet)
                     .exitCode);
    struct Row {
        std::string name;
        std::string text;
        const char *says;
    } rows[] = {
        {"pem-private", ReadFile(keys + "/k5.pem"), "no key text of public fields only"},
        {"pem-public", ReadFile(keys + "/k5.pub.pem"), "no key text of public fields only"},
        {"der", ReadFile(folder_ + "/k5.der"), "bytes that are not text"},
        {"keytext-private", ReadFile(keys + "/k5.key"), "private field"},
        {"1024-bits", ReadFile(keys + "/k1.pub.key"), "modulus of 1024 bits"},
        {"2047-bits", "modulus: 0x7" + modulus.substr(1) + "\npublicexponent: 0x10001\n",
         "modulus of 2047 bits"},
        {"exponent-3", "modulus: 0x" + modulus + "\npublicexponent: 0x3\n", "below 65537"},
        {"exponent-65535", "modulus: 0x" + modulus + "\npublicexponent: 0xffff\n", "below 65537"},
        {"decimal", "modulus: 12345\npublicexponent: 65537\n", "no key text of public fields only"},
        {"two-moduli",
         "modulus: 0x" + modulus + "\nmodulus: 0x" + modulus + "\npublicexponent: 0x10001\n",
         "no key text of public fields only"},
        {"no-exponent", "modulus: 0x" + modulus + "\n", "lacks the modulus or the public exponent"},
    };
    for (const Row &row : rows) {
        ASSERT_FALSE(row.text.empty()) << row.name;
        zrcheckrun run = RunKeyCheck(Write(row.name + ".txt", row.text));
        EXPECT_NE(run.status, 0) << row.name;
        EXPECT_NE(run.output.find(row.says), std::string::npos) << row.name << "\n" << run.output;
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
