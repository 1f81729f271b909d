// The compiled-script image: word encoding and merging, item renumbering,
// byte layout, and the writer's refusals.
#include <zlib.h>

#include <algorithm>
#include <climits>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "compiler/driver.h"
#include "compiler/dynarray.h"
#include "compiler/zrc.h"
#include "platform/testing.h"
#include "tests/compiler/compiler_fixture.h"
#include "tests/support/run_program.h"

namespace {

struct zrcdecoded {
    uint32_t size, n, k;
    std::vector<uint32_t> words;    // the closing null word included
    std::vector<std::string> items; // items[0] unused
};

std::string ReadBytes(const std::string &path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

uint32_t U32At(const std::string &s, size_t at) {
    const unsigned char *p = (const unsigned char *)s.data() + at;
    return p[0] | p[1] << 8 | p[2] << 16 | (uint32_t)p[3] << 24;
}

bool Decode(const std::string &image, zrcdecoded *out) {
    if (image.size() < 20 || image.compare(0, 8, "ZRSCRIPT") != 0)
        return false;
    out->size = U32At(image, 8);
    out->n = U32At(image, 12);
    out->k = U32At(image, 16);
    size_t at = 20 + 4 * (size_t)out->n + 2 * (size_t)out->k;
    if (at > image.size())
        return false;
    for (uint32_t i = 0; i < out->n; i++)
        out->words.push_back(U32At(image, 20 + 4 * (size_t)i));
    out->items.assign(1, "");
    for (uint32_t i = 0; i < out->k; i++) {
        size_t lengthAt = 20 + 4 * (size_t)out->n + 2 * (size_t)i;
        size_t length = (unsigned char)image[lengthAt] | (unsigned char)image[lengthAt + 1] << 8;
        if (at + length > image.size())
            return false;
        out->items.push_back(image.substr(at, length));
        at += length;
    }
    return at == image.size() && out->size == image.size();
}

// A word as the tables write it: an item reference as its text, an opcode
// carrying an item as "HEX|text", anything else in hexadecimal.
std::string Shown(const zrcdecoded &d, uint32_t w) {
    char hex[16];
    bool carries = (w >> 30) == 1 && !(w & 0x800000) && (w & 0xFFFFFF) != 0;
    if (!carries) {
        snprintf(hex, sizeof hex, "%08X", w);
        return hex;
    }
    uint32_t item = w & 0xFFFFFF;
    std::string text = item < d.items.size() ? d.items[item] : "?";
    if (((w >> 24) & 0x3F) == 0)
        return text;
    snprintf(hex, sizeof hex, "%08X|", w & 0xFF000000);
    return hex + text;
}

// The image inside one whole gzip member; false for anything else.
bool Gunzip(const std::string &gz, std::string *out) {
    z_stream s{};
    if (inflateInit2(&s, 31) != Z_OK)
        return false;
    s.next_in = (Bytef *)gz.data();
    s.avail_in = (uInt)gz.size();
    char buffer[65536];
    int rc;
    out->clear();
    do {
        s.next_out = (Bytef *)buffer;
        s.avail_out = sizeof buffer;
        rc = inflate(&s, Z_NO_FLUSH);
        out->append(buffer, sizeof buffer - s.avail_out);
    } while (rc == Z_OK);
    bool whole = rc == Z_STREAM_END && s.avail_in == 0;
    inflateEnd(&s);
    return whole;
}

bool HostExists(const std::string &path) {
    std::error_code error;
    return std::filesystem::exists(path, error);
}

class ZrcTest : public CompilerTest {
  protected:
    void SetUp() override {
        CompilerTest::SetUp();
        std::error_code error;
        std::filesystem::create_directory(ZR_TEST_SCRATCH, error);
        // ctest runs the tests side by side: one file per test.
        host_ = std::string(ZR_TEST_SCRATCH) + "/" +
                ::testing::UnitTest::GetInstance()->current_test_info()->name() + ".zrc";
        std::remove(host_.c_str());
    }

    // The program's name of the scratch file: drive C: is the host root
    // where the layer maps drives; over the real drives the host path is
    // the program's.
    std::string WinPath() const {
        std::string path = ZR_TEST_REAL_DRIVES ? host_ : "C:" + host_;
        for (char &c : path)
            if (c == '/')
                c = '\\';
        return path;
    }

    // Writes the listing's image and decodes it.
    zrcdecoded Compile(const std::string &listing) {
        std::vector<char> text(listing.begin(), listing.end());
        text.push_back(0);
        EXPECT_TRUE(WriteZrc(text.data(), WinPath().c_str()));
        image_ = ReadBytes(host_);
        zrcdecoded d{};
        EXPECT_TRUE(Decode(image_, &d)) << "malformed image";
        return d;
    }

    // The words before the closing null word, as the tables write them.
    std::vector<std::string> Words(const std::string &listing) {
        zrcdecoded d = Compile(listing);
        std::vector<std::string> shown;
        EXPECT_FALSE(d.words.empty());
        EXPECT_EQ(d.words.back(), 0x40000000u);
        for (size_t i = 0; i + 1 < d.words.size(); i++)
            shown.push_back(Shown(d, d.words[i]));
        return shown;
    }

    std::string host_;
    std::string image_;
};

TEST_F(ZrcTest, EncodesAndMergesWords) {
    struct Row {
        const char *listing;
        std::vector<std::string> words;
    } rows[] = {
        {"(a b add)", {"45000000", "a", "5C000000|b"}},
        {"(1 2 add)", {"45000000", "00000001", "5C800002"}},
        {"(2 negate)", {"5AC00002"}},
        {"x _goto", {"47000000|x"}},
        {R"("C:\\s\\demo.zrs"     7 _line (1 2 add))",
         {"C:\\s\\demo.zrs", "4C800007", "00000001", "5C800002"}},
        {"(x 1.5 add)", {"45000000", "x", "5CA005DC"}},
        {"(x 1.0625 add)", {"45000000", "x", "8F880000", "5C000000"}},
        {"(x 1048575 add)", {"45000000", "x", "5C8FFFFF"}},
        {"(x 1048576 add)", {"45000000", "x", "00100000", "5C000000"}},
        {"(83886080 2 add)", {"45000000", "05000000", "5C800002"}},
        {"(x -5 add)", {"45000000", "x", "5C9FFFFB"}},
        {"(5 x set)", {"45000000", "00000005", "54000000|x"}},
        {"((i atref) 10 lessthan) _endloop5 _if",
         {"4B000000", "i", "43000000|atref", "6380000A", "48000000|_endloop5"}},
        {"(x 1.5 tomeasure)", {"45000000", "x", "A00005DC", "43000000|tomeasure"}},
        {"{x}", {"45000000", "44000000|x"}},
        {"\"\"", {""}},
        {"(\"\")", {"45000000", "43000000|"}},
        {R"("a\nb" "\x" "a\\b" "q\"q")", {"a\nb", "x", "a\\b", "q\"q"}},
        {"\"\\b\\r\\t\"", {"\b\r\t"}},
        {"'it''s'", {"it", "s"}},
        {"ab\"c\"d", {"ab", "c", "d"}},
        {"a//b c", {"a"}},
        {"\"a;b\"", {"a;b"}},
        {"a ; b\r\nc", {"a", "c"}},
        {"a\xC3\xA9z", {"a", "z"}},
        {"\"_tail\"", {"_tail"}},
        {"\"open", {"open"}},
        {"", {}},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.listing);
        ZR_ItemsFree();
        ZR_ItemsInit(0);
        EXPECT_EQ(Words(row.listing), row.words);
    }
}

TEST_F(ZrcTest, EmptySourceImage) {
    Compile("; demo.zrc\r\n");
    const unsigned char expected[] = {0x5A, 0x52, 0x53, 0x43, 0x52, 0x49, 0x50, 0x54,
                                      0x18, 0x00, 0x00, 0x00, 0x01, 0x00, 0x00, 0x00,
                                      0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x40};
    EXPECT_EQ(image_, std::string((const char *)expected, sizeof expected));
}

TEST_F(ZrcTest, OneStatementImage) {
    Compile(
        "; demo.zrc\r\n\"C:\\\\s\\\\demo.zrs\"     1 _line (1 2 add)\t\t\t\t\t\t\t; (1 2 add)\r\n");
    const unsigned char expected[] = {
        0x5A, 0x52, 0x53, 0x43, 0x52, 0x49, 0x50, 0x54, 0x37, 0x00, 0x00, 0x00, 0x05, 0x00,
        0x00, 0x00, 0x01, 0x00, 0x00, 0x00, 0x01, 0x00, 0x00, 0x40, 0x01, 0x00, 0x80, 0x4C,
        0x01, 0x00, 0x00, 0x00, 0x02, 0x00, 0x80, 0x5C, 0x00, 0x00, 0x00, 0x40, 0x0D, 0x00,
        0x43, 0x3A, 0x5C, 0x73, 0x5C, 0x64, 0x65, 0x6D, 0x6F, 0x2E, 0x7A, 0x72, 0x73};
    EXPECT_EQ(image_, std::string((const char *)expected, sizeof expected));
}

TEST_F(ZrcTest, ItemsShareAndFollowItemOrder) {
    zrcdecoded d = Compile("(\"x\" x abs)");
    EXPECT_EQ(d.words,
              (std::vector<uint32_t>{0x45000000, 0x40000002, 0x40000002, 0x43000001, 0x40000000}));
    EXPECT_EQ(d.items, (std::vector<std::string>{"", "abs", "x"}));
}

TEST_F(ZrcTest, MissingFolderIsFailureWriting) {
    host_ = std::string(ZR_TEST_SCRATCH) + "/no-such-folder/unit.zrc";
    std::string path = WinPath();
    char listing[] = "(1)";
    zrfatalerror error = Fatal([&] { WriteZrc(listing, path.c_str()); });
    EXPECT_EQ(error.message, "Failure Writing");
    EXPECT_EQ(error.detail, path);
}

TEST_F(ZrcTest, WordBufferHoldsAMillionWords) {
    std::string listing;
    for (uint32_t i = 0; i + 1 < ZRC_WORD_CAPACITY; i++)
        listing += "1 ";
    zrcdecoded d = Compile(listing);
    EXPECT_EQ(d.n, ZRC_WORD_CAPACITY);
    EXPECT_EQ(d.k, 0u);

    listing += "1";
    std::string path = WinPath();
    EXPECT_EXIT(
        {
            SetFatalCapture(false);
            StdoutToStderr();
            std::vector<char> text(listing.begin(), listing.end());
            text.push_back(0);
            WriteZrc(text.data(), path.c_str());
            exit(0);
        },
        ::testing::ExitedWithCode(1), "Code Words Overflow");
}

// Item lengths are stored in 16 bits: a longer text would make the rest of
// the image unreadable, so the writer refuses it. 65,535 bytes still fit.
TEST_F(ZrcTest, TextsLongerThanSixteenBitsAreRefused) {
    zrcdecoded d = Compile("\"" + std::string(65535, 'a') + "\"");
    ASSERT_EQ(d.items.size(), 2u);
    EXPECT_EQ(d.items[1].size(), 65535u);

    std::string listing = "\"" + std::string(65536, 'b') + "\"";
    std::vector<char> text(listing.begin(), listing.end());
    text.push_back(0);
    std::string path = WinPath();
    zrfatalerror error = Fatal([&] { WriteZrc(text.data(), path.c_str()); });
    EXPECT_EQ(error.message, "String Too Long");
    EXPECT_EQ(error.detail, path);
}

// A full device: the image cannot be written whole, so the writer reports
// it, for an image that fits the stream's buffer (caught at the seek or the
// close) and for one that does not (caught at a write).
TEST_F(ZrcTest, FullDeviceIsFailureWriting) {
    if (ZR_TEST_REAL_DRIVES)
        GTEST_SKIP() << "Z:\\dev\\full is the host's full device under Wine alone, and Wine's "
                        "fclose returns 0 when the flush it makes fails to write there";
    std::string large;
    for (int i = 0; i < 20000; i++)
        large += "(1 2 add) ";
    for (const std::string &listing : {std::string("; demo.zrc\r\n(1 2 add)"), large}) {
        SCOPED_TRACE(listing.size());
        std::vector<char> text(listing.begin(), listing.end());
        text.push_back(0);
        zrfatalerror error = Fatal([&] { WriteZrc(text.data(), "Z:\\dev\\full"); });
        EXPECT_EQ(error.message, "Failure Writing");
        EXPECT_EQ(error.detail, "Z:\\dev\\full");
        ZR_ItemsFree();
        ZR_ItemsInit(0);
    }
}

// A text that cannot be interned (the store cannot grow) ends the run as
// out of memory instead of writing the null word into the middle of the
// code. Only the first allocation after the code-word buffer fails, the
// one interning asks for: a null word written in its place would let the
// image be written and the call return. The unwinding is the driver's.
TEST_F(ZrcTest, TextThatCannotBeInternedIsOutOfMemory) {
    std::string path = WinPath();
    EXPECT_EXIT(
        {
            SetFatalCapture(false);
            unsigned long before = PlatformHeapCallCount();
            ZR_MemFree(ZR_MemAlloc(ZRC_WORD_CAPACITY * sizeof(zrcodeword)));
            unsigned long bufferCalls = PlatformHeapCallCount() - before;
            char listing[] = "(\"a text the store has not seen\" 1 add)";
            PlatformFailHeapAllocations(bufferCalls, 1);
            try {
                WriteZrc(listing, path.c_str());
            } catch (DynamicArray<char>::exception) {
                exit(42);
            }
            exit(43);
        },
        ::testing::ExitedWithCode(42), "");
}

// GzipFile replaces exactly the file it is named. The write open alone
// would drop a "disk:" or an instance prefix and write the stream to a
// second file, leaving the image uncompressed; here a prefixed name is the
// name of the file itself, which the layer refuses (':' belongs in no file
// name), so the step fails and nothing else is written.
TEST_F(ZrcTest, GzipFileRewritesTheNamedFileOnly) {
    if (ZR_TEST_REAL_DRIVES)
        GTEST_SKIP() << "Windows names a file's stream with ':' (disk:a.zrc is the stream a.zrc "
                        "of the file disk) and Wine makes files of these names, where the "
                        "layer's own hosts refuse them";
    std::string folder = std::string(ZR_TEST_SCRATCH) + "/gzipnames";
    std::error_code error;
    std::filesystem::create_directory(folder, error);
    std::filesystem::path saved = std::filesystem::current_path();
    std::filesystem::current_path(folder, error);
    ASSERT_FALSE(error) << error.message();
    struct Row {
        const char *name;     // relative to the current directory
        const char *stripped; // what the write open alone would have made
        bool written;
    } rows[] = {
        {"disk:a.zrc", "a.zrc", false},     {"DISK:disk:b.zrc", "disk:b.zrc", false},
        {"INS:0x10:c.zrc", "c.zrc", false}, {"ins:0:d.zrc", "d.zrc", false},
        {"plain.zrc", nullptr, true},       {"sub\\nested.zrc", nullptr, true},
    };
    std::filesystem::create_directory("sub", error);
    const std::string image = "ZRSCRIPT image bytes";
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        std::string host = row.name;
        for (char &c : host)
            if (c == '\\')
                c = '/';
        if (row.written)
            std::ofstream(host, std::ios::binary) << image;
        if (row.stripped)
            std::ofstream(row.stripped, std::ios::binary) << "old";
        EXPECT_EQ(GzipFile(row.name, image.data(), image.size()), row.written);
        if (row.stripped) {
            EXPECT_EQ(ReadBytes(row.stripped), "old");
            std::remove(row.stripped);
        }
        if (row.written) {
            std::string unzipped;
            EXPECT_TRUE(Gunzip(ReadBytes(host), &unzipped));
            EXPECT_EQ(unzipped, image);
            // The host's gzip, where the test can run it.
            if (*ZR_TEST_GZIP) {
                EXPECT_EQ(RunProgram({ZR_TEST_GZIP, "-t", host}).exitCode, 0);
            }
            std::remove(host.c_str());
        } else {
            EXPECT_FALSE(HostExists(host));
        }
    }
    std::filesystem::current_path(saved, error);
    EXPECT_FALSE(error) << error.message();
}

// A gzip step that cannot write says so.
TEST_F(ZrcTest, GzipFileOnAFullDeviceFails) {
    const std::string image(100000, 'x');
    EXPECT_FALSE(GzipFile("Z:\\dev\\full", image.data(), image.size()));
    EXPECT_FALSE(GzipFile("C:\\no-such-folder-here\\x.zrc", image.data(), image.size()));
}

TEST(ZrcWords, OpcodeTables) {
    const uint8_t pseudo[13] = {3, 7, 14, 15, 46, 16, 8, 9, 1, 2, 4, 10, 5};
    for (uint32_t item = 1; item <= 13; item++)
        EXPECT_EQ(ZrcPseudoOpcode(item), pseudo[item - 1]) << item;
    EXPECT_EQ(ZrcPseudoOpcode(0), -1);
    EXPECT_EQ(ZrcPseudoOpcode(14), -1);

    struct Row {
        uint32_t command;
        int opcode;
    } rows[] = {{657, 17}, {63, 18},  {733, 20}, {16, 28},  {1490, 41}, {738, 45}, {17, 47},
                {922, 52}, {926, 54}, {933, -1}, {924, -1}, {925, -1},  {936, 63}, {65, -1}};
    for (const Row &row : rows)
        EXPECT_EQ(ZrcOperatorOpcode(row.command), row.opcode) << row.command;

    EXPECT_TRUE(IsItemRefCode(0x40000001));
    EXPECT_TRUE(IsItemRefCode(0x5C000005));
    EXPECT_FALSE(IsItemRefCode(0x40000000));
    EXPECT_FALSE(IsItemRefCode(0x5C800002));
    EXPECT_FALSE(IsItemRefCode(0x05000001));
    EXPECT_FALSE(IsItemRefCode(0x80000001));
}

} // namespace

// The words of a listing cut as its lines are written give the image the
// cut of the whole listing gives, wherever the listing is split: the whole
// cut is the oracle. Each image is built in a fresh store, so that the item
// numbers are compared too.
class WordStreamTest : public CompilerTest {
  protected:
    std::string ByListing(const std::string &listing) {
        ZR_ItemsInit(0);
        std::vector<char> text(listing.begin(), listing.end());
        text.push_back(0);
        std::vector<uint8_t> image;
        BuildZrcImage(text.data(), &image, "C:\\t\\unit.zrc");
        return std::string(image.begin(), image.end());
    }

    // The listing is passed in the pieces that end at the given points, as
    // the driver passes what each statement adds; what a cut leaves comes
    // again at the head of the next piece.
    std::string ByStream(const std::string &listing, std::vector<size_t> ends) {
        ZR_ItemsInit(0);
        zrwordstream stream;
        size_t taken = 0;
        ends.push_back(listing.size());
        for (size_t i = 0; i < ends.size(); i++) {
            size_t end = std::max(ends[i], taken);
            taken += stream.Cut(listing.data() + taken, end - taken, i + 1 == ends.size());
        }
        EXPECT_EQ(taken, listing.size());
        size_t size = 0;
        const uint8_t *image = BuildZrcImageFromWords(&stream, &size, "C:\\t\\unit.zrc");
        return std::string(reinterpret_cast<const char *>(image), size);
    }

    void ExpectSame(const std::string &listing, const std::vector<size_t> &ends) {
        std::string oracle = ByListing(listing);
        std::string streamed = ByStream(listing, ends);
        EXPECT_EQ(streamed, oracle)
            << "listing [" << listing << "] split at " << ends.size() << " points";
    }
};

TEST_F(WordStreamTest, TrickyListingsSplitAnywhere) {
    const char *const listings[] = {
        "; c.zrc\r\n\"C:\\\\t\\\\unit.zrs\"     1 _line ((3 b multiply) a add)\t\t; a+b*3\r\n",
        ("\"C:\\\\t\\\\unit.zrs\"     2 _line (\"two\" 1 f)\r\n\"C:\\\\t\\\\unit.zrs\"     3 _line "
         "(\"two\" 2 f)\r\n"),
        "(a \"unclosed quote\r\nnext line (b c)\r\nand \"more\" words",
        "x 'single \\' quoted' \"esc \\n\\t\\r\\b\\q\\\\\" y\r\n",
        "a/b c//comment (x)\r\nd / e ;comment \"q\r\nf",
        "-1 .5 -x 0x10 1e3 12345678901234567890 -0 . - 3.25\r\n",
        "{(_tail _call _pop)} ( ) { } _tail\r\n",
        "\"\" '' \"a\"\"b\" 'a'\"a\" a \"a\" 'a'\r\n",
        "word\\ \"back\\",
        "trailing \"quote\\",
        "slash/",
        "semi;",
        "nul\0after (a b)",
        "\xE9t\xE9 \"caf\xE9\" \x7F\x80 x\r\n",
        "goto label _label label _if _ifnot _return _goto\r\n",
    };
    for (const char *literal : listings) {
        std::string listing =
            literal == listings[12] ? std::string(literal, 15) : std::string(literal);
        // Every single split point, and every pair of points on short ones.
        for (size_t at = 0; at <= listing.size(); at++)
            ExpectSame(listing, {at});
        if (listing.size() <= 40)
            for (size_t a = 0; a <= listing.size(); a++)
                for (size_t b = a; b <= listing.size(); b++)
                    ExpectSame(listing, {a, b});
        // One byte at a time.
        std::vector<size_t> each;
        for (size_t at = 1; at < listing.size(); at++)
            each.push_back(at);
        ExpectSame(listing, each);
    }
}

TEST_F(WordStreamTest, RandomListingsSplitAtRandom) {
    // Bytes that matter to the cut, and words that repeat, so that texts met
    // again and the merging of words are exercised.
    const std::vector<std::string> pieces = {
        " ",     "\t",    "\r\n", "\n",  "(",   ")", "{",     "}",   "\"",   "'",   "\\",
        ";",     "/",     "//",   "a",   "b1",  "-", ".",     "7",   "-2",   "0.5", "_line",
        "_tail", "_call", "_pop", "add", "set", "x", "\"s\"", "'t'", "\\\"", "\\n"};
    uint32_t seed = 12345;
    auto next = [&seed](uint32_t bound) {
        seed = seed * 1103515245u + 12345u;
        return (seed >> 8) % bound;
    };
    for (int round = 0; round < 3000; round++) {
        std::string listing;
        size_t words = 1 + next(60);
        for (size_t i = 0; i < words; i++)
            listing += pieces[next(uint32_t(pieces.size()))];
        std::vector<size_t> ends;
        size_t splits = next(6);
        for (size_t i = 0; i < splits; i++)
            ends.push_back(next(uint32_t(listing.size() + 1)));
        std::sort(ends.begin(), ends.end());
        ExpectSame(listing, ends);
        if (HasFailure())
            break;
    }
}

// A quoted word left open across many pieces is read once: the cut of each
// piece takes all of it.
TEST_F(WordStreamTest, OpenQuoteIsTakenPieceByPiece) {
    zrwordstream stream;
    std::string line = "abc def\r\n";
    EXPECT_EQ(stream.Cut("x \"open", 7, false), 7u);
    for (int i = 0; i < 1000; i++)
        EXPECT_EQ(stream.Cut(line.data(), line.size(), false), line.size());
    // A backslash that ends a piece waits for the byte it escapes: it is
    // passed again with what follows.
    EXPECT_EQ(stream.Cut("q\\", 2, false), 1u);
    EXPECT_EQ(stream.Cut("\\\"\" y", 5, true), 5u);
    size_t length;
    uint8_t quoted;
    ASSERT_EQ(stream.tokens.Size(), 3);
    const char *text = stream.Text(stream.tokens.data[1], &length, &quoted);
    EXPECT_EQ(quoted, 1);
    EXPECT_EQ(length, 4 + 1000 * line.size() + 2);
    EXPECT_EQ(std::string(text + length - 3, 3), "\nq\"");
}

// Line records taken by CutRecord, as the driver passes them, give the
// image the whole cut gives: with paths that change, records after an open
// quote, and codes that are raw text.
TEST_F(WordStreamTest, LineRecordsGiveTheWholeCutsImage) {
    const std::vector<std::string> paths = {"\"C:\\\\t\\\\unit.zrs\"", "\"C:\\\\t\\\\other.zrs\"",
                                            "\"C:\\\\q\\\"uote.zrs\"", "\"\""};
    const std::vector<std::string> codes = {"((3 b multiply) a add)\t\t; a+b*3",
                                            "(\"two\" 1 f)",
                                            "(x \"open quote",
                                            "closed\" (y z))",
                                            "(v // comment",
                                            "12 -3 .5 (n at)",
                                            "(\"s\\\\t\" text)"};
    uint32_t seed = 7;
    auto next = [&seed](uint32_t bound) {
        seed = seed * 1103515245u + 12345u;
        return (seed >> 8) % bound;
    };
    for (int round = 0; round < 200; round++) {
        std::string listing = "; unit.zrc\r\n";
        std::vector<std::pair<size_t, size_t>> records; // start, path length
        std::vector<size_t> lineEnds;
        size_t path = next(uint32_t(paths.size()));
        for (int line = 1; line <= 60; line++) {
            if (next(10) == 0)
                path = next(uint32_t(paths.size()));
            std::string padding(line < 10 ? 5 : line < 100 ? 4 : 3, ' ');
            records.push_back({listing.size(), paths[path].size()});
            listing += paths[path] + padding + std::to_string(line) + " _line ";
            listing += codes[next(uint32_t(codes.size()))] + "\r\n";
            lineEnds.push_back(listing.size());
        }
        std::string oracle = ByListing(listing);

        ZR_ItemsInit(0);
        zrwordstream stream;
        size_t taken = stream.Cut(listing.data(), records[0].first, false);
        for (size_t i = 0; i < records.size(); i++) {
            size_t start = records[i].first;
            size_t pathLength = records[i].second;
            size_t recordEnd = listing.find("_line ", start) + 6;
            if (taken == start)
                taken += stream.CutRecord(listing.data() + start, recordEnd - start, pathLength);
            taken +=
                stream.Cut(listing.data() + taken, lineEnds[i] - taken, i + 1 == records.size());
        }
        ASSERT_EQ(taken, listing.size());
        size_t size = 0;
        const uint8_t *image = BuildZrcImageFromWords(&stream, &size, "C:\\t\\unit.zrc");
        ASSERT_EQ(std::string(reinterpret_cast<const char *>(image), size), oracle)
            << "round " << round;
    }
}
