// Readers for the published vector files under tests/fixtures/crypto/ and
// hex helpers.
#ifndef ZR_TESTS_CRYPTO_VECTORS_H
#define ZR_TESTS_CRYPTO_VECTORS_H

#include <cstddef>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

// One record of a NIST-style file: "NAME = value" lines up to a blank line,
// with the last "[...]" header seen before it.
struct zrvectorrecord {
    std::string section;
    std::map<std::string, std::string> fields;
    int line;
};

// Records of tests/fixtures/crypto/<relative>; adds a test failure and
// returns nothing when the file cannot be read.
std::vector<zrvectorrecord> ReadVectorFile(const std::string &relative);

std::vector<uint8_t> FromHex(const std::string &hex);
std::string ToHex(const uint8_t *bytes, size_t length);
inline std::string ToHex(const std::vector<uint8_t> &bytes) {
    return ToHex(bytes.data(), bytes.size());
}

// Writes bytes to a file; false on failure.
bool WriteBytes(const std::string &path, const std::vector<uint8_t> &bytes);
// The whole file, or nothing.
std::vector<uint8_t> ReadBytes(const std::string &path);
#endif
