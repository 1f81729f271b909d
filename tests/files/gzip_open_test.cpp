/*
 * Tests ZR_FileOpenChecked on gzip input: files from the host gzip tool and from python, several
 * members, long names and extra fields, hand-built headers, damaged streams, memory peaks and the
 * instance's gunzip switch, and last the inflate reader on its own. Each test writes files into
 * the fixture's cwd folder, opens them by bare name through OpenChecked, and compares ReadAllFrom
 * with the expected text or with what gzip -dc prints. A decoded file opens in memory at position
 * 0, with its stored name, if any, in gzName. Bytes without a usable first header open unchanged,
 * while a damaged stream is refused.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <random>
#include <string>

#include "files/zrfile.h"
#include "open_fixture.h"
#include "platform/testing.h"
#include "runtime/zrruntime.h"
#include "tests/support/run_program.h"

namespace {

// What one open gives: the FILE item, which is 0 when refused, and the code the call wrote.
struct Opened {
    zrvalue file;
    uint32_t code;
};

Opened OpenChecked(const char *name) {
    Opened result = {0, 0};
    // With no instance, gzip is decoded; a zeroed instance leaves it stored, as the gunzip test
    // shows.
    result.file = ZR_FileOpenChecked(nullptr, name, nullptr, ZR_FileKindData, &result.code);
    return result;
}

// named.gz keeps the name hello.txt in its header; plain.gz, made with -n, has none, so its gzName
// is the empty handle.
TEST_F(OpenTest, GzipToolOutputOpensDecompressed) {
    if (!*ZR_TEST_GZIP)
        GTEST_SKIP() << kNeedsHostShell;
    WriteHost("cwd/hello.txt", "hello\n");
    Shell("gzip -c hello.txt > named.gz && gzip -n -c hello.txt > plain.gz && "
          "gzip -c < /dev/null > empty.gz");

    Opened named = OpenChecked("named.gz");
    zrfile *record = ZR_FileItemGet(named.file);
    ASSERT_NE(record, nullptr);
    EXPECT_EQ(named.code, 0u);
    // 6 is the length of hello\n, and the FILE holds the decoded bytes in memory.
    EXPECT_EQ(record->size, 6);
    EXPECT_EQ(record->pos, 0);
    EXPECT_EQ(record->inMemory, 1);
    EXPECT_EQ(ItemText(record->gzName), "hello.txt");
    EXPECT_EQ(ReadAllFrom(named.file), "hello\n");
    ZR_ItemRelease(named.file);

    Opened plain = OpenChecked("plain.gz");
    ASSERT_NE((record = ZR_FileItemGet(plain.file)), nullptr);
    EXPECT_TRUE(ZR_HandleIsEmpty(record->gzName));
    EXPECT_EQ(ReadAllFrom(plain.file), "hello\n");
    ZR_ItemRelease(plain.file);

    // A gzip of nothing is 20 bytes: a 10-byte header, an empty deflate block and an 8-byte
    // trailer. It opens as an empty FILE.
    EXPECT_EQ(ReadHost("cwd/empty.gz").size(), 20u);
    Opened empty = OpenChecked("empty.gz");
    ASSERT_NE((record = ZR_FileItemGet(empty.file)), nullptr);
    EXPECT_EQ(record->size, 0);
    EXPECT_EQ(record->underlying, 0u);
    EXPECT_EQ(ReadAllFrom(empty.file), "");
    ZR_ItemRelease(empty.file);
}

TEST_F(OpenTest, PythonGzipHeadersAndMembers) {
    if (!*ZR_TEST_PYTHON3)
        GTEST_SKIP() << kNeedsHostShell;
    // Comment and extra field, which the gzip tool does not write, and two
    // members, read one after the other.
    Shell("python3 -c \""
          "import gzip, io, struct\n"
          "body = b'comment and extra\\\\n'\n"
          "raw = gzip.compress(body, mtime=0)\n"
          "extra = b'AB' + struct.pack('<H', 3) + b'xyz'\n"
          "hdr = raw[:3] + bytes([4 | 8 | 16]) + raw[4:10] + struct.pack('<H', len(extra)) + extra"
          " + b'name.txt\\\\0' + b'a comment\\\\0'\n"
          "open('fields.gz', 'wb').write(hdr + raw[10:])\n"
          "open('two.gz', 'wb').write(gzip.compress(b'first', mtime=0) + gzip.compress(b'second', "
          "mtime=0))\n"
          "\"");
    // The host gzip reads the hand-made header first, so the file itself is known to be valid.
    ASSERT_EQ(Capture({"gzip", "-dc", "fields.gz"}), "comment and extra\n");
    Opened fields = OpenChecked("fields.gz");
    ASSERT_NE(ZR_FileItemGet(fields.file), nullptr);
    EXPECT_EQ(ReadAllFrom(fields.file), "comment and extra\n");
    EXPECT_EQ(ItemText(ZR_FileItemGet(fields.file)->gzName), "name.txt");
    ZR_ItemRelease(fields.file);

    Opened two = OpenChecked("two.gz");
    ASSERT_NE(ZR_FileItemGet(two.file), nullptr);
    // The two members read one after the other as one content.
    EXPECT_EQ(ReadAllFrom(two.file), "firstsecond");
    ZR_ItemRelease(two.file);
}

// Extra fields of any length, in the first member or a later one, are read
// past as python's gzip reads past them; a later member whose extra field
// runs past the end of the file makes the file bad, as for python.
TEST_F(OpenTest, ExtraFieldsOfAnyLengthInEveryMember) {
    if (!*ZR_TEST_PYTHON3)
        GTEST_SKIP() << kNeedsHostShell;
    Shell("python3 -c \""
          "import gzip, struct\n"
          "def member(body, extra):\n"
          "    raw = gzip.compress(body, mtime=0)\n"
          "    if not extra: return raw\n"
          "    return raw[:3] + bytes([raw[3] | 4]) + raw[4:10] + struct.pack('<H', extra) + "
          "b'x' * extra + raw[10:]\n"
          "def save(name, data, good):\n"
          "    try: text = gzip.decompress(data)\n"
          "    except Exception: text = None\n"
          "    assert (text is not None) == good, name\n"
          "    open(name, 'wb').write(data)\n"
          "    if good: open(name + '.out', 'wb').write(text)\n"
          "save('later.gz', member(b'first ', 0) + member(b'second', 20000), True)\n"
          "save('both.gz', member(b'one ', 65535) + member(b'two ', 0) + "
          "member(b'three', 8193), True)\n"
          "cut = member(b'second', 20000)\n"
          "save('cut.gz', member(b'first ', 0) + cut[:5000], False)\n"
          "\"");
    // Each file is compared with what python's gzip decompressed, saved as name.out.
    for (const char *name : {"later.gz", "both.gz"}) {
        SCOPED_TRACE(name);
        Opened opened = OpenChecked(name);
        ASSERT_NE(ZR_FileItemGet(opened.file), nullptr) << opened.code;
        EXPECT_EQ(ReadAllFrom(opened.file), ReadHost(std::string("cwd/") + name + ".out"));
        ZR_ItemRelease(opened.file);
    }
    // A later member whose extra field is cut off makes the whole file refused with code 9, the
    // same code damaged streams give.
    Opened cut = OpenChecked("cut.gz");
    EXPECT_EQ(cut.file, 0u);
    EXPECT_EQ(cut.code, 9u);
}

// Members one after the other read as the gzip tool reads them: all of
// them, an empty one included, bytes after the last that begin no member
// left alone; a damaged member after a good one makes the file bad.
TEST_F(OpenTest, EveryMemberIsRead) {
    if (!*ZR_TEST_GZIP)
        GTEST_SKIP() << kNeedsHostShell;
    WriteHost("cwd/a.txt", "AAA");
    WriteHost("cwd/b.txt", "BBBB");
    Shell(
        "gzip -c a.txt > a.gz && gzip -c b.txt > b.gz && gzip -c < /dev/null > e.gz && "
        "cat a.gz b.gz > ab.gz && cat e.gz b.gz > eb.gz && cat a.gz b.gz a.gz > aba.gz && "
        "cp ab.gz tail.gz && printf 'trailing bytes' >> tail.gz && "
        "cp a.gz bad.gz && head -c 12 b.gz >> bad.gz && printf 'xxxxxxxxxxxxxxxxxxxxxx' >> bad.gz");
    struct Row {
        const char *name;
        const char *content; // null: refused as bad
    } rows[] = {
        {"ab.gz", "AAABBBB"},   {"eb.gz", "BBBB"},   {"aba.gz", "AAABBBBAAA"},
        {"tail.gz", "AAABBBB"}, {"bad.gz", nullptr},
    };
    // The gzip tool warns of bytes after the last member.
    ProgramOptions quiet;
    quiet.errors = ErrorStream::Discarded;
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        Opened opened = OpenChecked(row.name);
        if (!row.content) {
            EXPECT_EQ(ZR_FileItemGet(opened.file), nullptr);
            EXPECT_NE(opened.code, 0u);
            // The host gzip also rejects bad.gz, so the refusal agrees with the tool.
            EXPECT_NE(RunProgram({"gzip", "-t", row.name}, quiet).exitCode, 0);
            continue;
        }
        ASSERT_NE(ZR_FileItemGet(opened.file), nullptr) << opened.code;
        std::string content = ReadAllFrom(opened.file);
        EXPECT_EQ(content, row.content);
        EXPECT_EQ(content, RunProgram({"gzip", "-dc", row.name}, quiet).out);
        // gzName comes from the first member: a.txt, except for eb.gz, whose empty first member
        // came from standard input and stores no name.
        EXPECT_EQ(ItemText(ZR_FileItemGet(opened.file)->gzName), row.name[0] == 'e' ? "" : "a.txt");
        ZR_ItemRelease(opened.file);
    }
}

// A stored name of 2 MB is read a block at a time and kept to its first
// 1,023 bytes; the content follows it.
TEST_F(OpenTest, LongStoredName) {
    if (!*ZR_TEST_PYTHON3)
        GTEST_SKIP() << kNeedsHostShell;
    Shell("python3 -c \""
          "import gzip\n"
          "raw = gzip.compress(b'content', mtime=0)\n"
          "open('long.gz', 'wb').write(raw[:3] + bytes([8]) + raw[4:10] + b'n' * 2000000 + b'\\0' "
          "+ raw[10:])\n"
          "\"");
    Opened opened = OpenChecked("long.gz");
    ASSERT_NE(ZR_FileItemGet(opened.file), nullptr);
    EXPECT_EQ(ReadAllFrom(opened.file), "content");
    EXPECT_EQ(ItemText(ZR_FileItemGet(opened.file)->gzName), std::string(1023, 'n'));
    ZR_ItemRelease(opened.file);
}

TEST_F(OpenTest, LargeOutputsMatchTheGzipTool) {
    if (!*ZR_TEST_GZIP)
        GTEST_SKIP() << kNeedsHostShell;
    // A fixed seed makes the same files on each run. exact is 64 KB of eight letters and
    // compresses well; noisy is 70,000 random bytes that barely compress.
    std::mt19937 random(20261216);
    std::string exact(65536, '\0');
    for (size_t i = 0; i < exact.size(); i++)
        exact[i] = char("abcdefgh"[random() % 8]);
    std::string noisy(70000, '\0');
    for (char &c : noisy)
        c = char(random());
    WriteHost("cwd/exact.bin", exact);
    WriteHost("cwd/noisy.bin", noisy);
    Shell("gzip -k exact.bin && gzip -k noisy.bin");
    const char *names[] = {"exact.bin.gz", "noisy.bin.gz"};
    for (const char *name : names) {
        SCOPED_TRACE(name);
        Opened opened = OpenChecked(name);
        ASSERT_NE(ZR_FileItemGet(opened.file), nullptr);
        std::string expected = Capture({"gzip", "-dc", name});
        // The size recorded at open equals the length that gzip -dc prints.
        EXPECT_EQ(ZR_FileItemGet(opened.file)->size, int64_t(expected.size()));
        // Compared with EXPECT_TRUE so that a failure does not print both large strings.
        EXPECT_TRUE(ReadAllFrom(opened.file) == expected);
        ZR_ItemRelease(opened.file);
    }
}

// Opening a gzip file holds about its content in memory at the most: room
// as the last trailer states it, growth by a quarter past that, and the
// bytes handed to the FILE without a copy. A file whose last member is small
// (the stated size a poor hint) still stays well under twice its content.
TEST_F(OpenTest, PeakMemoryStaysNearTheContent) {
    if (!*ZR_TEST_GZIP)
        GTEST_SKIP() << kNeedsHostShell;
    // hinted.gz is the 24,000,000-byte text followed by a 5-byte member, so its last trailer
    // states 5 bytes. The limits are 1.05 and 1.3 times the content, plus 1 MB.
    Shell("yes 'a line of text, 0123456789' | head -c 24000000 > big.txt && gzip -k big.txt && "
          "printf 'small' | gzip -c > small.gz && cat big.txt.gz small.gz > hinted.gz");
    struct Row {
        const char *name;
        uint64_t content;
        double most; // the peak over the content
    } rows[] = {
        {"big.txt.gz", 24000000, 1.05},
        {"hinted.gz", 24000005, 1.3},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        // The peak is reset and read just before the open, so it covers this open alone.
        PlatformHeapResetPeak();
        uint64_t before = PlatformHeapPeakBytes();
        Opened opened = OpenChecked(row.name);
        uint64_t peak = PlatformHeapPeakBytes() - before;
        ASSERT_NE(ZR_FileItemGet(opened.file), nullptr) << opened.code;
        EXPECT_EQ(ZR_FileItemGet(opened.file)->size, int64_t(row.content));
        EXPECT_LE(peak, uint64_t(double(row.content) * row.most) + (1u << 20));
        std::string content = ReadAllFrom(opened.file);
        EXPECT_TRUE(content == Capture({"gzip", "-dc", row.name}));
        ZR_ItemRelease(opened.file);
    }
}

// One hand-built file, whether it must decode, and the gzName expected; a null gzName means 1,023
// copies of L, as the check below builds it.
struct HeaderCase {
    const char *label;
    std::string bytes;
    bool decoded; // the FILE holds the content; else the bytes as stored
    const char *gzName;
};

// Headers are built through MakeGzip: flag 4 adds an extra field, 8 a name, 16 a comment and 2 a
// header CRC, while method 7 and the reserved flag 0x20 make the header unusable. Every case opens
// with code 0; the cases marked false give back their bytes as stored.
TEST_F(OpenTest, HandBuiltHeaders) {
    const std::string content = "the content\n";
    GzipParts extra8192;
    extra8192.flags = 4;
    extra8192.extra = std::string(8192, 'e');
    GzipParts extra8193 = extra8192;
    extra8193.extra += "e";
    GzipParts extra65535 = extra8192;
    extra65535.extra = std::string(65535, 'e');
    // A stated extra length the file ends inside.
    GzipParts shortExtra = extra8192;
    shortExtra.extra = "ee";
    std::string extraPastEnd = MakeGzip(content, shortExtra);
    // Bytes 10 and 11 hold the extra field's length, little-endian, after the fixed 10-byte
    // header; 0xFFFF states 65,535 bytes, more than the file holds.
    extraPastEnd[10] = '\xFF';
    extraPastEnd[11] = '\xFF';
    GzipParts comment;
    comment.flags = 16;
    comment.comment = "remark";
    GzipParts hcrc;
    hcrc.flags = 2 | 8;
    hcrc.name = "n";
    GzipParts longName;
    longName.flags = 8;
    longName.name = std::string(2000, 'L');
    GzipParts method7;
    method7.method = 7;
    GzipParts reserved;
    reserved.flags = 0x20;
    GzipParts emptyName;
    emptyName.flags = 8;
    GzipParts unendedName;
    unendedName.flags = 8;
    // Only the 10-byte header and six bytes without a terminating zero remain, so the name never
    // ends.
    std::string unended = MakeGzip(content, unendedName).substr(0, 10) + "no end";
    const HeaderCase cases[] = {
        {"extra field of 8192 bytes", MakeGzip(content, extra8192), true, ""},
        {"extra field of 8193 bytes", MakeGzip(content, extra8193), true, ""},
        {"extra field of 65535 bytes", MakeGzip(content, extra65535), true, ""},
        {"extra field running past the end", extraPastEnd, false, ""},
        {"comment", MakeGzip(content, comment), true, ""},
        {"header CRC", MakeGzip(content, hcrc), true, "n"},
        {"name of 2000 bytes keeps 1023", MakeGzip(content, longName), true, nullptr},
        {"empty name", MakeGzip(content, emptyName), true, ""},
        {"method 7", MakeGzip(content, method7), false, ""},
        {"reserved flag", MakeGzip(content, reserved), false, ""},
        {"five bytes", std::string("\x1F\x8B\x08\x00\x00", 5), false, ""},
        {"name without its zero byte", unended, false, ""},
        {"not gzip", "plain text that is long enough", false, ""},
    };
    for (const HeaderCase &c : cases) {
        SCOPED_TRACE(c.label);
        WriteHost("cwd/case.gz", c.bytes);
        Opened opened = OpenChecked("case.gz");
        zrfile *record = ZR_FileItemGet(opened.file);
        ASSERT_NE(record, nullptr);
        EXPECT_EQ(opened.code, 0u);
        EXPECT_EQ(record->pos, 0);
        EXPECT_EQ(record->inMemory, c.decoded ? 1 : 0);
        EXPECT_TRUE(ReadAllFrom(opened.file) == (c.decoded ? content : c.bytes));
        std::string expectedName = c.gzName ? c.gzName : std::string(1023, 'L');
        EXPECT_EQ(ItemText(record->gzName), expectedName);
        // An empty expected name must also be the empty handle, not an empty text item.
        if (expectedName.empty()) {
            EXPECT_TRUE(ZR_HandleIsEmpty(record->gzName));
        }
        ZR_ItemRelease(opened.file);
    }
}

TEST_F(OpenTest, DamagedStreamsAreRefused) {
    std::string content;
    for (int i = 0; i < 5000; i++)
        content += std::to_string(i * 31 % 977) + ",";
    std::string good = MakeGzip(content, GzipParts());
    std::string flippedCrc = good;
    // The trailer is the CRC-32 followed by the 4-byte size. So size-8 is a CRC byte, the last
    // byte is the top byte of the size, and offset 20 lies in the deflate body.
    flippedCrc[flippedCrc.size() - 8] ^= 0x01;
    std::string flippedSize = good;
    flippedSize[flippedSize.size() - 1] ^= 0x40;
    std::string flippedBody = good;
    flippedBody[20] ^= 0xFF;
    const struct {
        const char *label;
        std::string bytes;
    } cases[] = {
        {"trailer cut off", good.substr(0, good.size() - 8)},
        {"trailer cut short", good.substr(0, good.size() - 3)},
        {"CRC byte flipped", flippedCrc},
        {"size byte flipped", flippedSize},
        {"deflate body cut", good.substr(0, good.size() / 2)},
        {"deflate body damaged", flippedBody},
        {"header only", good.substr(0, 10)},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.label);
        WriteHost("cwd/bad.gz", c.bytes);
        Opened opened = OpenChecked("bad.gz");
        // Each kind of damage is refused with file 0 and code 9, while the undamaged stream below
        // still opens.
        EXPECT_EQ(opened.file, 0u);
        EXPECT_EQ(opened.code, 9u);
    }
    WriteHost("cwd/good.gz", good);
    Opened opened = OpenChecked("good.gz");
    ASSERT_NE(ZR_FileItemGet(opened.file), nullptr);
    EXPECT_TRUE(ReadAllFrom(opened.file) == content);
    ZR_ItemRelease(opened.file);
}

// A zeroed instance opens the compressed bytes as stored; setting gunzip makes the same open
// decode them.
TEST_F(OpenTest, GunzipSwitchOfTheInstance) {
    if (!*ZR_TEST_GZIP)
        GTEST_SKIP() << kNeedsHostShell;
    WriteHost("cwd/hello.txt", "hello\n");
    Shell("gzip -n hello.txt");
    std::string stored = ReadHost("cwd/hello.txt.gz");
    zrinstance inst = {};
    uint32_t code = 0;
    zrvalue file = ZR_FileOpenChecked(&inst, "hello.txt.gz", nullptr, ZR_FileKindData, &code);
    ASSERT_NE(ZR_FileItemGet(file), nullptr);
    EXPECT_TRUE(ReadAllFrom(file) == stored);
    ZR_ItemRelease(file);
    inst.gunzip = 1;
    file = ZR_FileOpenChecked(&inst, "hello.txt.gz", nullptr, ZR_FileKindData, &code);
    ASSERT_NE(ZR_FileItemGet(file), nullptr);
    EXPECT_EQ(ReadAllFrom(file), "hello\n");
    ZR_ItemRelease(file);
}

// Runs outside the fixture, so it starts and frees its own item store. compress writes a
// zlib-wrapped stream, and the reader is opened on it as an in-memory FILE whose size is set by
// hand.
TEST(InflateReader, InactiveReadsPlainAndZlibWrapped) {
    ZR_ItemsInit(1);
    const std::string text(100000, 'z');
    uLongf packedLength = compressBound(uLong(text.size()));
    std::string packed(packedLength, '\0');
    ASSERT_EQ(compress(reinterpret_cast<Bytef *>(&packed[0]), &packedLength,
                       reinterpret_cast<const Bytef *>(text.data()), uLong(text.size())),
              Z_OK);
    packed.resize(packedLength);
    zrvalue data = ZR_ItemAddUniq(packed.data(), int64_t(packed.size()), ZR_TYPE_FILEDATA, 0);
    zrvalue file = ZR_FileItemCreate(nullptr, nullptr, data, nullptr, 1, 0, 0, 0, 0);
    ZR_ItemRelease(data);
    zrfile *record = ZR_FileItemGet(file);
    ASSERT_NE(record, nullptr);
    record->inMemory = 1;
    record->sizeKnown = 1;
    record->size = int64_t(packed.size());

    zrinflate reader;
    // InflateOpen gives false when it opens. With both flags 1 it inflates: 60,000 bytes, then the
    // 40,000 left of 100,000, then 0.
    ASSERT_FALSE(ZR_InflateOpen(&reader, file, 1, 1));
    std::string out(text.size() + 10, '\0');
    EXPECT_EQ(ZR_InflateRead(&reader, &out[0], 60000), 60000);
    EXPECT_EQ(ZR_InflateRead(&reader, &out[60000], 50000), 40000);
    EXPECT_EQ(ZR_InflateRead(&reader, nullptr, 5), 0);
    ZR_InflateClose(&reader);
    out.resize(text.size());
    EXPECT_TRUE(out == text);

    ZR_FileSeek(file, 0, 0);
    // Reopened from the start with both flags 0, the reader passes the stored bytes through, so
    // the first two are the zlib header of packed.
    ASSERT_FALSE(ZR_InflateOpen(&reader, file, 0, 0));
    char head[4];
    EXPECT_EQ(ZR_InflateRead(&reader, head, 4), 4);
    EXPECT_EQ(std::string(head, 2), packed.substr(0, 2));
    ZR_InflateClose(&reader);
    ZR_ItemRelease(file);
    ZR_ItemsFree();
}

} // namespace
