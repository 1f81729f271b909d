// zrcdump: reads a gzipped compiled script, checks its framing and
// invariants, and prints one line per code word, then one line per item.
// Stands alone on zlib so that it checks the compiler from outside.
//
// Usage: zrcdump FILE.zrc        exit 0 when valid, 1 with a message when not
#include <zlib.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <set>
#include <string>
#include <vector>

namespace {

const char *const OPCODE_NAMES[64] = {
    "ref",
    "label",
    "line",
    "call",
    "pop",
    "tail",
    nullptr,
    "goto",
    "if",
    "ifnot",
    "return",
    "tail+tail",
    "line+tail",
    "line+tail+tail",
    "idlegoto",
    "idleif",
    "idleifnot",
    "null",
    "at",
    "array",
    "set",
    "local",
    "global",
    "strcat",
    "not",
    "lognot",
    "negate",
    "positive",
    "add",
    "subtract",
    "multiply",
    "divide",
    "modulus",
    "equal",
    "notequal",
    "lessthan",
    "greaterthan",
    "equallessthan",
    "equalgreaterthan",
    "and",
    "or",
    "xor",
    "logand",
    "logor",
    "shiftleft",
    "shiftright",
    "idleifless",
    "addcat",
    nullptr,
    nullptr,
    nullptr,
    nullptr,
    "tocentimeters",
    "toinches",
    "tomillimeters",
    "topercentage",
    "topicas",
    "topixels",
    "topixelsx",
    "topixelsy",
    "topoints",
    "tosize",
    "tosizex",
    "tosizey",
};

// The largest image the compiler writes: its code words (the null word
// included) are held to 1,048,576; each word names at most one item, with a
// two-byte length; and the item texts are words of the listing, which is
// held to 8,388,608 bytes. Anything larger was not written by it, and a
// small file may inflate to gigabytes, so inflating stops there.
const uint64_t kMaxImageBytes = 20 + 1048576ull * (4 + 2) + 8388608ull;
// Deflate adds at most about one byte in 4,096 to what it cannot shrink,
// the gzip framing 18 bytes: the file of such an image is no larger.
const uint64_t kMaxFileBytes = kMaxImageBytes + kMaxImageBytes / 1024 + 1024;

int Fail(const char *what) {
    fprintf(stderr, "zrcdump: %s\n", what);
    return 1;
}

bool ReadFile(const char *path, std::string *out, const char **why) {
    *why = "cannot read the file";
    FILE *file = fopen(path, "rb");
    if (!file)
        return false;
    char buffer[65536];
    size_t got;
    while ((got = fread(buffer, 1, sizeof buffer, file)) > 0) {
        if (out->size() + got > kMaxFileBytes) {
            fclose(file);
            *why = "file larger than any compiled script";
            return false;
        }
        out->append(buffer, got);
    }
    bool ok = !ferror(file);
    fclose(file);
    return ok;
}

// One gzip member, trailer checked, nothing after it.
bool Gunzip(const std::string &gz, std::string *out, const char **why) {
    if (gz.size() < 18 || (unsigned char)gz[0] != 0x1F || (unsigned char)gz[1] != 0x8B ||
        (unsigned char)gz[2] != 8) {
        *why = "not a gzip stream";
        return false;
    }
    z_stream stream;
    memset(&stream, 0, sizeof stream);
    if (inflateInit2(&stream, 31) != Z_OK) {
        *why = "inflateInit2 failed";
        return false;
    }
    stream.next_in = (Bytef *)gz.data();
    stream.avail_in = (uInt)gz.size();
    unsigned char buffer[65536];
    int rc;
    do {
        stream.next_out = buffer;
        stream.avail_out = sizeof buffer;
        rc = inflate(&stream, Z_NO_FLUSH);
        size_t got = sizeof buffer - stream.avail_out;
        if (out->size() + got > kMaxImageBytes) {
            inflateEnd(&stream);
            *why = "image larger than any compiled script";
            return false;
        }
        out->append((char *)buffer, got);
    } while (rc == Z_OK);
    size_t rest = stream.avail_in;
    inflateEnd(&stream);
    if (rc != Z_STREAM_END) {
        *why = "corrupt or truncated gzip stream";
        return false;
    }
    if (rest != 0) {
        *why = "bytes after the gzip member";
        return false;
    }
    // inflate checked the trailer; check it once more against the output.
    const unsigned char *t = (const unsigned char *)gz.data() + gz.size() - 8;
    uint32_t crc = t[0] | t[1] << 8 | t[2] << 16 | (uint32_t)t[3] << 24;
    uint32_t isize = t[4] | t[5] << 8 | t[6] << 16 | (uint32_t)t[7] << 24;
    if (crc != (uint32_t)crc32(0, (const Bytef *)out->data(), (uInt)out->size()) ||
        isize != (uint32_t)out->size()) {
        *why = "gzip trailer does not match";
        return false;
    }
    return true;
}

uint32_t U32(const std::string &s, size_t at) {
    const unsigned char *p = (const unsigned char *)s.data() + at;
    return p[0] | p[1] << 8 | p[2] << 16 | (uint32_t)p[3] << 24;
}

// Shortest %g form that reads back as the same double.
std::string Number(double x) {
    char text[64];
    for (int digits = 1; digits <= 17; digits++) {
        snprintf(text, sizeof text, "%.*g", digits, x);
        if (strtod(text, nullptr) == x)
            break;
    }
    return text;
}

// Number word: thousandths when bits 28..23 are 0 and bit 29 is set, else a
// float with sign bit 29, exponent bits 28..23 (+96) and 23 mantissa bits.
double NumberWord(uint32_t w) {
    uint32_t field = (w >> 23) & 63;
    if (field == 0 && (w & 0x20000000u))
        return (double)(w & 0x7FFFFF) / 1000.0;
    uint32_t bits = ((w >> 29) & 1) << 31 | (field + 96) << 23 | (w & 0x7FFFFF);
    float f;
    memcpy(&f, &bits, sizeof f);
    return f;
}

std::string WordLine(uint32_t w) {
    uint32_t cls = w >> 30;
    if (cls == 0 || cls == 3)
        return "int " + std::to_string((int32_t)w);
    if (cls == 2)
        return "num " + Number(NumberWord(w));
    if (w == 0x40000000u)
        return "null";
    uint32_t opcode = (w >> 24) & 63;
    std::string name = OPCODE_NAMES[opcode] ? OPCODE_NAMES[opcode] : "op" + std::to_string(opcode);
    uint32_t operand = w & 0xFFFFFF;
    if (operand & 0x800000) {
        int32_t v = (int32_t)(operand << 11) >> 11;
        std::string line = name + " ";
        line += operand & 0x200000 ? Number(v / 1000.0) + " (x1000)" : std::to_string(v);
        if (operand & 0x400000)
            line += " +tail";
        return line;
    }
    if (operand)
        return name + " #" + std::to_string(operand);
    return name;
}

std::string ItemText(const std::string &bytes) {
    std::string text;
    for (unsigned char c : bytes) {
        if (c < 32 || c > 126 || c == '"') {
            char hex[8];
            snprintf(hex, sizeof hex, "\\x%02X", c);
            text += hex;
        } else {
            text += (char)c;
        }
    }
    return text;
}

} // namespace

int main(int argc, char **argv) {
    if (argc != 2)
        return Fail("usage: zrcdump FILE.zrc");
    std::string gz, image;
    const char *why = nullptr;
    if (!ReadFile(argv[1], &gz, &why))
        return Fail(why);
    if (!Gunzip(gz, &image, &why))
        return Fail(why);

    if (image.size() < 20 || image.compare(0, 8, "ZRSCRIPT") != 0)
        return Fail("no ZRSCRIPT header");
    uint32_t size = U32(image, 8), n = U32(image, 12), k = U32(image, 16);
    if (size != image.size())
        return Fail("size field differs from the image length");
    uint64_t fixed = 20 + 4ull * n + 2ull * k;
    if (fixed > image.size())
        return Fail("image shorter than its words and item lengths");
    std::vector<uint32_t> words(n);
    for (uint32_t i = 0; i < n; i++)
        words[i] = U32(image, 20 + 4 * (size_t)i);
    std::vector<std::string> items(k + 1);
    uint64_t at = fixed;
    for (uint32_t i = 1; i <= k; i++) {
        size_t lengthAt = 20 + 4 * (size_t)n + 2 * (size_t)(i - 1);
        uint32_t length = (unsigned char)image[lengthAt] | (unsigned char)image[lengthAt + 1] << 8;
        if (at + length > image.size())
            return Fail("item bytes run past the image");
        items[i] = image.substr(at, length);
        at += length;
    }
    if (at != image.size())
        return Fail("size is not 20 + 4n + 2k + the item lengths");

    if (n == 0 || words[n - 1] != 0x40000000u)
        return Fail("the last word is not the null word");
    std::vector<bool> used(k + 1, false);
    for (uint32_t i = 0; i < n; i++) {
        uint32_t w = words[i];
        if (w == 0x40000000u && i != n - 1)
            return Fail("null word before the end");
        if (w >> 30 != 1 || (w & 0x800000))
            continue;
        uint32_t item = w & 0xFFFFFF;
        if (!item)
            continue;
        if (item > k)
            return Fail("item reference out of range");
        used[item] = true;
    }
    std::set<std::string> distinct;
    for (uint32_t i = 1; i <= k; i++) {
        if (!used[i])
            return Fail("item never referenced");
        if (!distinct.insert(items[i]).second)
            return Fail("two items with the same text");
    }

    printf("words %u items %u\n", n, k);
    for (uint32_t w : words)
        printf("%s\n", WordLine(w).c_str());
    for (uint32_t i = 1; i <= k; i++)
        printf("#%u \"%s\"\n", i, ItemText(items[i]).c_str());
    return 0;
}
