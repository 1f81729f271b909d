// End-to-end: the gzipped compiled script the program writes after the
// listing, read back by outside tools (the host's gzip and python3), and a
// full device (/dev/full) as the compiled script.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "harness.h"

namespace {
std::string Bytes(std::initializer_list<unsigned char> bytes) {
    return std::string(bytes.begin(), bytes.end());
}

// The image python3's gzip module reads out of a host file.
std::string PythonGunzip(const std::string &host) {
    ProgramRun r = RunProgram(
        {"python3", "-c", "import gzip,sys; sys.stdout.write(gzip.open(sys.argv[1]).read().hex())",
         host});
    EXPECT_EQ(r.exitCode, 0) << r.out;
    std::string bytes;
    for (size_t i = 0; i + 1 < r.out.size(); i += 2)
        bytes += (char)std::stoi(r.out.substr(i, 2), nullptr, 16);
    return bytes;
}

TEST(CompiledScript, EmptySource) {
    ResetWorkFolder();
    WriteFile("demo.zrs", "");
    RunResult r = RunCompiler({"demo"});
    EXPECT_EQ(r.exitCode, 0);
    EXPECT_EQ(Visible(r.out),
              Visible("\nReading \"demo.zrs\"\n\nWriting \"demo.log\"\nWriting \"demo.zrc\"\n"
                      "Compressing \"demo.zrc\"\nDone\n"));
    EXPECT_EQ(r.err, "");
    std::string gz;
    ASSERT_TRUE(ReadFile("demo.zrc", &gz));
    // The trailer: CRC-32 and length of the 24-byte image.
    ASSERT_GE(gz.size(), 18u);
    EXPECT_EQ(gz.substr(gz.size() - 8), Bytes({0x02, 0xAF, 0x97, 0x94, 0x18, 0x00, 0x00, 0x00}));
    EXPECT_EQ(PythonGunzip(WorkFolder() + "/demo.zrc"),
              Bytes({0x5A, 0x52, 0x53, 0x43, 0x52, 0x49, 0x50, 0x54, 0x18, 0x00, 0x00, 0x00,
                     0x01, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x40}));
    ProgramRun dump = RunProgram({ZR_ZRCDUMP, WorkFolder() + "/demo.zrc"});
    EXPECT_EQ(dump.exitCode, 0);
    EXPECT_EQ(dump.out, "words 1 items 0\nnull\n");
}

// Run in C:\s so that the _line path is exactly C:\s\demo.zrs.
TEST(CompiledScript, OneStatementInFolderS) {
    ResetWorkFolder();
    std::string folder = WorkFolder() + "/../s";
    std::filesystem::remove_all(folder);
    std::filesystem::create_directories(folder);
    std::ofstream(folder + "/demo.zrs", std::ios::binary) << "(1 2 add)\r\n";
    RunResult r = RunCompiler({"demo"}, "s");
    EXPECT_EQ(r.exitCode, 0);
    EXPECT_EQ(Visible(r.out), Visible("\nReading \"demo.zrs\"\nLine 1\r\nWriting \"demo.log\"\n"
                                      "Writing \"demo.zrc\"\nCompressing \"demo.zrc\"\nDone\n"));
    std::string image = PythonGunzip(folder + "/demo.zrc");
    EXPECT_EQ(image, Bytes({0x5A, 0x52, 0x53, 0x43, 0x52, 0x49, 0x50, 0x54, 0x37, 0x00, 0x00,
                            0x00, 0x05, 0x00, 0x00, 0x00, 0x01, 0x00, 0x00, 0x00, 0x01, 0x00,
                            0x00, 0x40, 0x01, 0x00, 0x80, 0x4C, 0x01, 0x00, 0x00, 0x00, 0x02,
                            0x00, 0x80, 0x5C, 0x00, 0x00, 0x00, 0x40, 0x0D, 0x00, 0x43, 0x3A,
                            0x5C, 0x73, 0x5C, 0x64, 0x65, 0x6D, 0x6F, 0x2E, 0x7A, 0x72, 0x73}));
    ProgramRun dump = RunProgram({ZR_ZRCDUMP, folder + "/demo.zrc"});
    EXPECT_EQ(dump.exitCode, 0);
    EXPECT_EQ(dump.out,
              "words 5 items 1\nref #1\nline+tail 1\nint 1\nadd 2\nnull\n#1 \"C:\\s\\demo.zrs\"\n");
    EXPECT_EQ(RunProgram({"gzip", "-t", folder + "/demo.zrc"}).exitCode, 0);
    std::filesystem::remove_all(folder);
}

// The image goes to a device that is full: the run ends with "Failure
// Writing" before "Compressing", never with "Done", and the listing stays
// as written.
TEST(CompiledScript, FullDeviceIsFailureWriting) {
    ResetWorkFolder();
    WriteFile("demo.zrs", "");
    ASSERT_EQ(symlink("/dev/full", (WorkFolder() + "/demo.zrc").c_str()), 0);
    RunResult r = RunCompiler({"demo"});
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_EQ(Visible(r.out),
              Visible("\nReading \"demo.zrs\"\n\nWriting \"demo.log\"\nWriting \"demo.zrc\"\n"
                      "\n\nERROR Failure Writing: demo.zrc\n"));
    EXPECT_EQ(Visible(r.err), Visible(BoxFrame("demo.zrc", "ZRCOMP Error Failure Writing\r\n")));
    std::string log;
    ASSERT_TRUE(ReadFile("demo.log", &log));
    EXPECT_EQ(log, "; demo.zrc\r\n");
}

// A statement before the failure: the report names its line, as every
// fatal report after the statement loop does.
TEST(CompiledScript, FullDeviceAfterAStatementNamesItsLine) {
    ResetWorkFolder();
    WriteFile("demo.zrs", "(1 2 add)\r\n");
    ASSERT_EQ(symlink("/dev/full", (WorkFolder() + "/demo.zrc").c_str()), 0);
    RunResult r = RunCompiler({"demo"});
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_EQ(Visible(r.out),
              Visible("\nReading \"demo.zrs\"\nLine 1\r\nWriting \"demo.log\"\n"
                      "Writing \"demo.zrc\"\n\n\nERROR at Line 1\nFailure Writing: demo.zrc\n"));
    std::string log;
    ASSERT_TRUE(ReadFile("demo.log", &log));
    EXPECT_EQ(log, "; demo.zrc\r\n" +
                       ListingLine("\"C:\\\\w\\\\demo.zrs\"", 1, "(1 2 add)", "(1 2 add)"));
}

constexpr size_t kLargestImage = 20 + 1048576 * (4 + 2) + 8388608;

// An image of the given length: the text, then zero bytes.
std::string Zeros(const std::string &text, size_t length) {
    std::string image(length, '\0');
    image.replace(0, text.size(), text);
    return image;
}

// The decoder the tests lean on refuses every image that breaks the layout
// or its invariants. Images are gzipped by the gzip tool.
TEST(CompiledScriptDecoder, RefusesBrokenImages) {
    auto image = [](const char *magic, int sizeDelta, std::vector<uint32_t> words,
                    std::vector<std::string> items) {
        std::string body;
        auto u32 = [&body](uint32_t v) {
            for (int i = 0; i < 4; i++)
                body += (char)(v >> (8 * i));
        };
        size_t size = 20 + 4 * words.size() + 2 * items.size();
        for (const std::string &item : items)
            size += item.size();
        body = magic;
        u32((uint32_t)(size + sizeDelta));
        u32((uint32_t)words.size());
        u32((uint32_t)items.size());
        for (uint32_t w : words)
            u32(w);
        for (const std::string &item : items) {
            body += (char)item.size();
            body += (char)(item.size() >> 8);
        }
        for (const std::string &item : items)
            body += item;
        return body;
    };
    struct Row {
        const char *label;
        std::string image;
        std::string gzipTail; // appended to the gzip file; "cut" drops its last byte
        const char *message;  // null: accepted
    } rows[] = {
        {"valid", image("ZRSCRIPT", 0, {0x40000001, 0x40000000}, {"a"}), "", nullptr},
        {"magic", image("ZRSCRIPX", 0, {0x40000000}, {}), "", "no ZRSCRIPT header"},
        {"size field", image("ZRSCRIPT", 1, {0x40000000}, {}), "", "size field differs"},
        {"no closing null", image("ZRSCRIPT", 0, {0x40000001}, {"a"}), "",
         "the last word is not the null word"},
        {"null inside", image("ZRSCRIPT", 0, {0x40000000, 0x40000000}, {}), "",
         "null word before the end"},
        {"reference beyond k", image("ZRSCRIPT", 0, {0x40000002, 0x40000000}, {"a"}), "",
         "item reference out of range"},
        {"unreferenced item", image("ZRSCRIPT", 0, {0x40000000}, {"a"}), "",
         "item never referenced"},
        {"same text twice", image("ZRSCRIPT", 0, {0x40000001, 0x40000002, 0x40000000}, {"a", "a"}),
         "", "two items with the same text"},
        {"bytes after the member", image("ZRSCRIPT", 0, {0x40000000}, {}), "x",
         "bytes after the gzip member"},
        {"member cut short", image("ZRSCRIPT", 0, {0x40000000}, {}), "cut",
         "corrupt or truncated gzip stream"},
        // The largest image the compiler can write (1,048,576 words, as many
        // item lengths, an 8 MB listing's worth of item text) inflates; one
        // byte more is refused while it inflates, and so is a file larger
        // than any such image gzipped.
        {"largest image", Zeros("ZRSCRIPT", kLargestImage), "", "size field differs"},
        {"image past the largest", Zeros("ZRSCRIPT", kLargestImage + 1), "",
         "image larger than any compiled script"},
        {"file past the largest", image("ZRSCRIPT", 0, {0x40000000}, {}),
         std::string(kLargestImage + kLargestImage / 1024 + 1024, 'x'),
         "file larger than any compiled script"},
    };
    ResetWorkFolder();
    for (const Row &row : rows) {
        SCOPED_TRACE(row.label);
        WriteFile("image.bin", row.image);
        std::string host = WorkFolder() + "/image.zrc";
        ProgramOptions toZrc;
        toZrc.outputFile = host;
        ASSERT_EQ(RunProgram({"gzip", "-n", "-c", WorkFolder() + "/image.bin"}, toZrc).exitCode, 0);
        std::string gz;
        ASSERT_TRUE(ReadFile("image.zrc", &gz));
        if (row.gzipTail == "cut")
            gz.pop_back();
        else
            gz += row.gzipTail;
        WriteFile("image.zrc", gz);
        ProgramRun r = RunProgram({ZR_ZRCDUMP, host});
        if (!row.message) {
            EXPECT_EQ(r.exitCode, 0) << r.out;
            EXPECT_EQ(r.out, "words 2 items 1\nref #1\nnull\n#1 \"a\"\n");
        } else {
            EXPECT_NE(r.exitCode, 0);
            EXPECT_NE(r.out.find(row.message), std::string::npos) << r.out;
        }
    }
}

} // namespace
