/*
 * Reads the sectioned "NAME = value" vector files into records and converts between hex text and
 * bytes for the crypto tests. ReadVectorFile walks a file line by line: a blank line or a "[...]"
 * header closes the record being built, and each record keeps the last header and the line number
 * of its first field. Malformed lines and unreadable files become test failures instead of
 * exceptions, so one bad file does not stop the rest of a run.
 */
#include "vectors.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <sstream>

namespace {

std::string Trim(const std::string &text) {
    // Blank means space, tab, CR or LF; a line made only of these trims to "".
    size_t begin = text.find_first_not_of(" \t\r\n");
    if (begin == std::string::npos)
        return "";
    size_t end = text.find_last_not_of(" \t\r\n");
    return text.substr(begin, end - begin + 1);
}

} // namespace

std::vector<zrvectorrecord> ReadVectorFile(const std::string &relative) {
    std::vector<zrvectorrecord> records;
    std::string path = std::string(ZR_TEST_FIXTURES) + "/crypto/" + relative;
    std::ifstream in(path);
    if (!in) {
        ADD_FAILURE() << "cannot read " << path;
        return records;
    }
    std::string section;
    zrvectorrecord current;
    std::string line;
    int number = 0;
    // Keeps a record only when it has at least one field, so runs of blank lines and headers add
    // nothing; it always starts the next record empty.
    auto flush = [&]() {
        if (!current.fields.empty())
            records.push_back(current);
        current.fields.clear();
    };
    while (std::getline(in, line)) {
        ++number;
        line = Trim(line);
        if (line.empty()) {
            flush();
            continue;
        }
        // Comment lines are skipped without closing the record, so a '#' line between two fields
        // keeps them in one record.
        if (line[0] == '#')
            continue;
        if (line[0] == '[') {
            flush();
            section = line;
            continue;
        }
        size_t equals = line.find('=');
        if (equals == std::string::npos) {
            // A line with no '=' is reported as path:line and skipped; the record goes on.
            ADD_FAILURE() << path << ":" << number << ": " << line;
            continue;
        }
        // Section and line number come from the record's first field, not from the header line.
        if (current.fields.empty()) {
            current.section = section;
            current.line = number;
        }
        // Names and values are trimmed; a name repeated in one record keeps its last value.
        current.fields[Trim(line.substr(0, equals))] = Trim(line.substr(equals + 1));
    }
    flush();
    return records;
}

std::vector<uint8_t> FromHex(const std::string &hex) {
    std::vector<uint8_t> bytes;
    EXPECT_EQ(0u, hex.size() % 2) << hex;
    // Stops at the last full pair: an odd-length "0a1" fails the check above and gives the single
    // byte 0x0a, and std::stoul throws on a pair that is not hex.
    for (size_t i = 0; i + 1 < hex.size(); i += 2)
        bytes.push_back(uint8_t(std::stoul(hex.substr(i, 2), nullptr, 16)));
    return bytes;
}

std::string ToHex(const uint8_t *bytes, size_t length) {
    static const char digits[] = "0123456789abcdef";
    std::string text;
    for (size_t i = 0; i < length; ++i) {
        // High nibble first, lower case: 0xAB gives "ab".
        text += digits[bytes[i] >> 4];
        text += digits[bytes[i] & 15];
    }
    return text;
}

bool WriteBytes(const std::string &path, const std::vector<uint8_t> &bytes) {
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char *>(bytes.data()), std::streamsize(bytes.size()));
    // The stream's state after the write, so an unopened file or a failed write gives false.
    return bool(out);
}

std::vector<uint8_t> ReadBytes(const std::string &path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    std::string s = text.str();
    return std::vector<uint8_t>(s.begin(), s.end());
}
