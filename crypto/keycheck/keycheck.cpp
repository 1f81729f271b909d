// The check of the built-in key's text that configuring runs
// (cmake/BuiltinKey.cmake): a host program built from the key reader's own
// sources, so the key the text gives is the one the program will read.
//
//   zrkeycheck KEYTEXT
//
// Prints the text the program embeds, the modulus and the public exponent
// as the reader read them and nothing else (no comment reaches the
// program), or on standard error why the text is refused, with exit 1.
#include <cstdio>
#include <cstring>
#include <string>

#include "crypto/zrrsakey.h"
#include "runtime/zrascii.h"

namespace {

const char *const kPrivateFields[] = {"privateexponent", "prime1",    "prime2",
                                      "exponent1",       "exponent2", "coefficient"};

const char kLinesWanted[] = "give one 'modulus: 0x...' and one 'publicexponent: 0x...' line";

std::string Lower(const std::string &text) {
    std::string lower = text;
    for (char &ch : lower)
        if (ZR_IsAsciiUpper(static_cast<unsigned char>(ch)))
            ch = char(ch - 'A' + 'a');
    return lower;
}

// Tab, line ends and printable ASCII.
bool IsTextByte(unsigned char ch) {
    return ch == '\t' || ch == '\n' || ch == '\r' || (ch >= 0x20 && ch <= 0x7E);
}

bool IsLineBlank(char ch) {
    return ch == ' ' || ch == '\t' || ch == '\r';
}

// The hex digits as numbers compare: lower case, no zeros in front.
std::string Digits(const std::string &hex) {
    std::string lower = Lower(hex);
    size_t first = lower.find_first_not_of('0');
    return first == std::string::npos ? "" : lower.substr(first);
}

// A field's bytes from its first non-zero one, as hex.
std::string FieldHex(const uint8_t *field, size_t size) {
    static const char kHex[] = "0123456789abcdef";
    std::string hex;
    size_t at = 0;
    while (at < size && field[at] == 0)
        at++;
    for (; at < size; at++) {
        hex += kHex[field[at] >> 4];
        hex += kHex[field[at] & 15];
    }
    return hex;
}

uint32_t BitsOfDigits(const std::string &digits) {
    if (digits.empty())
        return 0;
    uint32_t bits = uint32_t(digits.size() - 1) * 4;
    for (int top = ZR_HexDigitValue(static_cast<unsigned char>(digits[0])); top; top >>= 1)
        bits++;
    return bits;
}

struct zrkeylines {
    std::string modulus;  // the hex digits after the prefix; "" when absent
    std::string exponent; // likewise
};

// The text as a person reads it: lines of "name: 0x<hex>" for the two public
// fields, each once, besides blank lines and lines that begin with '#'.
bool ReadLines(const std::string &text, zrkeylines *lines, std::string *reason) {
    size_t at = 0;
    while (at < text.size()) {
        size_t end = text.find('\n', at);
        if (end == std::string::npos)
            end = text.size();
        std::string line = text.substr(at, end - at);
        at = end + 1;
        size_t first = 0;
        while (first < line.size() && IsLineBlank(line[first]))
            first++;
        size_t last = line.size();
        while (last > first && IsLineBlank(line[last - 1]))
            last--;
        line = line.substr(first, last - first);
        if (line.empty() || line[0] == '#')
            continue;

        size_t pos = 0;
        while (pos < line.size() && ZR_IsAsciiLetter(static_cast<unsigned char>(line[pos])))
            pos++;
        std::string name = Lower(line.substr(0, pos));
        while (pos < line.size() && IsLineBlank(line[pos]))
            pos++;
        bool colon = pos < line.size() && line[pos] == ':';
        pos++;
        while (colon && pos < line.size() && IsLineBlank(line[pos]))
            pos++;
        std::string value = colon ? line.substr(pos) : "";
        bool hex = value.size() > 2 && value[0] == '0' && (value[1] == 'x' || value[1] == 'X');
        for (size_t i = 2; hex && i < value.size(); i++)
            hex = ZR_IsHexDigit(static_cast<unsigned char>(value[i]));
        std::string *field = name == "modulus"          ? &lines->modulus
                             : name == "publicexponent" ? &lines->exponent
                                                        : nullptr;
        if (!colon || !hex || field == nullptr || !field->empty()) {
            *reason = "is no key text of public fields only (at '" + line + "'); " + kLinesWanted;
            return false;
        }
        *field = value.substr(2);
    }
    if (lines->modulus.empty() || lines->exponent.empty()) {
        *reason = "lacks the modulus or the public exponent";
        return false;
    }
    return true;
}

// The text the program embeds, or "" with the reason it is refused.
std::string Check(const std::string &text, std::string *reason) {
    // Any private field's name, anywhere: a private key text is no public
    // one, whatever else it holds.
    std::string lower = Lower(text);
    for (const char *name : kPrivateFields)
        if (lower.find(name) != std::string::npos) {
            *reason = std::string("holds the private field '") + name +
                      "'; give a text with the modulus and public exponent only";
            return "";
        }
    for (char ch : text)
        if (!IsTextByte(static_cast<unsigned char>(ch))) {
            *reason = "is no key text (it holds bytes that are not text); give the modulus and "
                      "public exponent as key text";
            return "";
        }
    zrkeylines lines;
    if (!ReadLines(text, &lines, reason))
        return "";

    // From here the program's reader decides.
    RsaPublicKey key;
    if (ZR_RsaKeyParseText(&key, nullptr, text.data(), int64_t(text.size())) == 0) {
        *reason = "is read by the program as no key at all: a value is longer than its field "
                  "holds (a modulus or exponent over 4096 bits)";
        return "";
    }
    std::string modulus = FieldHex(key.modulus, sizeof key.modulus);
    std::string exponent = FieldHex(key.exponent, sizeof key.exponent);
    if (Digits(modulus) != Digits(lines.modulus) || Digits(exponent) != Digits(lines.exponent)) {
        *reason = "is read by the program as another key than its lines state (a line end "
                  "inside a comment, say); " +
                  std::string(kLinesWanted);
        return "";
    }
    uint32_t bits = BitsOfDigits(Digits(modulus));
    if (bits < 2048) {
        *reason = "has a modulus of " + std::to_string(bits) +
                  " bits; a key of at least 2048 bits is needed";
        return "";
    }
    std::string digits = Digits(exponent);
    if (digits.size() < 5 || (digits.size() == 5 && digits < "10001")) {
        *reason = "has a public exponent below 65537";
        return "";
    }

    std::string normal = "modulus: 0x" + modulus + "\npublicexponent: 0x" + exponent + "\n";
    RsaPublicKey again;
    if (ZR_RsaKeyParseText(&again, nullptr, normal.data(), int64_t(normal.size())) != key.bits ||
        memcmp(&again, &key, sizeof key) != 0) {
        *reason = "does not read back as the same key from the text the program would embed";
        return "";
    }
    return normal;
}

} // namespace

int main(int argc, char **argv) {
    if (argc != 2) {
        fprintf(stderr, "usage: zrkeycheck KEYTEXT\n");
        return 2;
    }
    std::string text;
    FILE *file = fopen(argv[1], "rb");
    if (file == nullptr) {
        fprintf(stderr, "cannot be read\n");
        return 1;
    }
    char block[4096];
    size_t got;
    while ((got = fread(block, 1, sizeof block, file)) > 0)
        text.append(block, got);
    bool failed = ferror(file) != 0;
    fclose(file);
    if (failed) {
        fprintf(stderr, "cannot be read\n");
        return 1;
    }
    std::string reason;
    std::string normal = Check(text, &reason);
    if (normal.empty()) {
        fprintf(stderr, "%s\n", reason.c_str());
        return 1;
    }
    fputs(normal.c_str(), stdout);
    return fflush(stdout) == 0 ? 0 : 1;
}
