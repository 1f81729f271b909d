// Modular builds by the test build of the program: the build folder lies on
// its scratch C: with the stand-in assembler and linker, so every run here
// holds the lock on that folder.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>

#include "crypto/zrcrypto.h"
#include "harness.h"
#include "platform/crt.h"
#include "tests/support/player_folder.h"
#include "tests/support/scratch.h"

namespace {

const std::string S = "\nReading \"demo.zrs\"\nLine 1\r\nWriting \"demo.log\"\nWriting "
                      "\"demo.zrc\"\nCompressing \"demo.zrc\"\nDone\n";
const std::string kToolsLog =
    "c:\\Morvenlith\\Release\\ml /c /coff /nologo /Foc:\\Morvenlith\\Release\\stubs.obj "
    "c:\\Morvenlith\\Release\\stubs.asm\n"
    "c:\\Morvenlith\\Release\\link @c:\\Morvenlith\\Release\\ZRCompModular.lnk\n";
const std::string kMlLine = kToolsLog.substr(0, kToolsLog.find('\n') + 1);
const char kAssemblerDigest[] = "c7da5f1a31601c69380b7d1156e7265e28ba03b0c9ea8ea73a0b3ea884bd6f16";

// Host path of the build folder that the program addresses as c:\Morvenlith\Release, placed under
// the test's C root.
std::string Release() {
    return std::string(ZR_TEST_C_ROOT) + "/Morvenlith/Release";
}

// symlink_status reports on the link itself. With an error_code it reports not-found instead of
// throwing, so a missing entry gives false.
bool InRelease(const std::string &name) {
    // The entry itself, a link not followed.
    std::error_code ec;
    return std::filesystem::exists(std::filesystem::symlink_status(Release() + "/" + name, ec));
}

std::string ReadRelease(const std::string &name) {
    std::ifstream in(Release() + "/" + name, std::ios::binary);
    std::ostringstream all;
    all << in.rdbuf();
    return all.str();
}

// Expected response file from the fixtures, read byte for byte and compared whole against what the
// program wrote.
std::string Golden() {
    std::ifstream in(std::string(ZR_TEST_FIXTURES) + "/modular_response_golden.lnk",
                     std::ios::binary);
    std::ostringstream all;
    all << in.rdbuf();
    return all.str();
}

// When ZR_TEST_SHA256 names a host program, the first 64 characters of its output are taken as the
// digest. Otherwise the bytes are hashed here.
std::string Sha256(const std::string &hostPath) {
    if (*ZR_TEST_SHA256) {
        ProgramRun r = RunProgram({ZR_TEST_SHA256, hostPath});
        return r.out.substr(0, 64);
    }
    // No host program to run (a Windows build's test under Wine): the
    // project's own SHA-256, which the crypto tests check against python's
    // hashlib and openssl.
    std::ifstream in(hostPath, std::ios::binary);
    // An unreadable file gives "", which can never equal a 64-character expected digest.
    if (!in)
        return "";
    std::ostringstream all;
    all << in.rdbuf();
    std::string bytes = all.str();
    zrsha256 context;
    uint8_t digest[32];
    ZR_Sha256Init(&context);
    // The whole file is hashed in one update, with its length cast to uint32_t.
    ZR_Sha256Update(&context, reinterpret_cast<const uint8_t *>(bytes.data()),
                    uint32_t(bytes.size()));
    ZR_Sha256Final(&context, digest);
    std::string hex;
    // Each of the 32 digest bytes becomes two lowercase hex characters, high nibble first, so byte
    // 0x3f gives "3f" and the result is 64 characters long.
    for (uint8_t b : digest) {
        hex.push_back("0123456789abcdef"[b >> 4]);
        hex.push_back("0123456789abcdef"[b & 15]);
    }
    return hex;
}

// Whether a read-only file refuses to be written here. Wine run as root
// does not refuse: it keeps the attribute as the file's write permission,
// which root passes; Windows and our own layer refuse.
bool ReadOnlyRefusesWrites() {
    namespace fs = std::filesystem;
    // The probe is removed first so a leftover from an earlier run does not decide the answer.
    std::string probe = TestCRoot() + "/read-only-probe";
    std::error_code ec;
    fs::remove(probe, ec);
    std::ofstream(probe, std::ios::binary) << "x";
    // If the probe cannot be made read-only, true is returned so the test goes on and its own
    // read-only layout step reports the failure.
    if (!MakeHostReadOnly(probe))
        return true; // the test's own set-up then fails and says so
    // Opened for appending through PlatformFopen; a null file means the read-only attribute
    // refused the write.
    FILE *file = PlatformFopen(probe.c_str(), "ab");
    if (file)
        fclose(file);
    // Made writable again before removal so the probe never lingers into later runs.
    MakeHostWritable(probe);
    fs::remove(probe, ec);
    return file == nullptr;
}

// Whether a file name may hold a double quote (not on Windows).
bool QuoteInNamesAllowed() {
    // Whether a file whose name holds '"' can be created; the probe is then removed whatever the
    // result.
    std::string probe = TestCRoot() + "/quote\"probe";
    bool made = std::ofstream(probe, std::ios::binary).good();
    std::error_code ec;
    std::filesystem::remove(probe, ec);
    return made;
}

// Splits on "\r\n" only. Text after the last "\r\n" is dropped, so "a\r\n\r\nb" gives {"a", ""}.
std::vector<std::string> Lines(const std::string &text) {
    std::vector<std::string> lines;
    size_t start = 0;
    for (size_t end; (end = text.find("\r\n", start)) != std::string::npos; start = end + 2)
        lines.push_back(text.substr(start, end - start));
    return lines;
}

// Counts lines that begin with the 26-character prefix "c:\Morvenlith\Release\cmd_". The match is
// case-sensitive, so the lower-case object paths the program also writes are not counted. A
// shorter line compares unequal, and each match adds 1.
int CommandObjectLines(const std::vector<std::string> &lines) {
    int n = 0;
    for (const std::string &line : lines)
        n += line.compare(0, 26, "c:\\Morvenlith\\Release\\cmd_") == 0;
    return n;
}

bool HasLine(const std::vector<std::string> &lines, const std::string &line) {
    return std::find(lines.begin(), lines.end(), line) != lines.end();
}

std::string Fatal(const std::string &text) {
    return "\n\nERROR at Line 1\n" + text + "\n";
}

// SetUp empties the work folder, and TearDown deletes the whole Morvenlith tree so each test lays
// out its own build folder.
class ModularBuild : public ::testing::Test {
  protected:
    void SetUp() override { ResetWorkFolder(); }
    void TearDown() override { RemoveTree(std::string(ZR_TEST_C_ROOT) + "/Morvenlith"); }

    // Builds the default build folder, first letting the caller alter the layout. An empty path
    // from BuildPlayerFolder means the layout could not be made.
    void LayOut(const std::function<void(zrplayerfolder &)> &change = nullptr) {
        zrplayerfolder layout;
        if (change)
            change(layout);
        ASSERT_FALSE(BuildPlayerFolder(ZR_TEST_C_ROOT, layout).empty());
    }
};

// ---------------------------------------------------------------------------
// Builds that succeed
// ---------------------------------------------------------------------------

TEST_F(ModularBuild, BuildsThePlayer) {
    // The switch in lower case, upper case and long form, before and after the script name. Every
    // spelling must give the same output and files.
    const std::vector<std::vector<std::string>> argumentSets = {
        {"-m", "demo"}, {"demo", "-M"}, {"--MODULAR", "demo"}};
    for (const auto &arguments : argumentSets) {
        SCOPED_TRACE(arguments[0] + " " + arguments[1]);
        LayOut();
        WriteFile("demo.zrs", "text a\r\n");
        RunResult r = RunCompiler(arguments);
        EXPECT_EQ(S, r.out) << Visible(r.out);
        EXPECT_EQ("", r.err);
        EXPECT_EQ(0, r.exitCode);
        // Both tools ran once each, in order, and the response file matches the golden copy.
        EXPECT_EQ(kToolsLog, ReadRelease("tools.log"));
        EXPECT_EQ(Golden(), ReadRelease("ZRCompModular.lnk"));
        // What the tools were given, as they kept it.
        EXPECT_EQ(Golden(), ReadRelease("ZRCompModular.lnk.seen"));
        // The assembler's kept copy of its input must hash to kAssemblerDigest.
        EXPECT_EQ(kAssemblerDigest, Sha256(Release() + "/stubs.asm.seen"));
        EXPECT_EQ("standin exe\r\n", ReadRelease("modzrplay.exe"));
        EXPECT_EQ("standin object\r\n", ReadRelease("stubs.obj"));
        // Intermediate files and tool logs are gone after a successful build.
        for (const char *gone : {"temp.exe", "ml.log", "link.log", "stubs.asm"})
            EXPECT_FALSE(InRelease(gone)) << gone;
        // A switch placed after the name is not taken as a script, so no file is made under its
        // name.
        EXPECT_FALSE(FileIsThere("-M"));
        EXPECT_FALSE(FileIsThere("--MODULAR"));
    }
}

// With -m and no scripts, nothing is read or printed, yet a response file of 57 lines with 25 cmd_
// objects, hotspot among them, is still linked.
TEST_F(ModularBuild, SwitchAloneBuildsForTheAlwaysRequiredCommands) {
    LayOut();
    RunResult r = RunCompiler({"-m"});
    EXPECT_EQ("", r.out);
    EXPECT_EQ(0, r.exitCode);
    std::vector<std::string> lines = Lines(ReadRelease("ZRCompModular.lnk"));
    EXPECT_EQ(57u, lines.size());
    EXPECT_EQ(25, CommandObjectLines(lines));
    EXPECT_TRUE(HasLine(lines, "c:\\Morvenlith\\Release\\cmd_hotspot.obj"));
    EXPECT_EQ("standin exe\r\n", ReadRelease("modzrplay.exe"));
}

// Commands used by either script are linked into one player. printstart in a.zrs makes the second
// line yes_print, and the cmd_ count rises from 25 to 28.
TEST_F(ModularBuild, TwoFilesShareOnePlayer) {
    LayOut();
    WriteFile("a.zrs", "printstart\r\n");
    WriteFile("b.zrs", "text x\r\n");
    RunResult r = RunCompiler({"-m", "a", "b"});
    EXPECT_EQ(0, r.exitCode) << r.out;
    std::vector<std::string> lines = Lines(ReadRelease("ZRCompModular.lnk"));
    ASSERT_GT(lines.size(), 2u);
    EXPECT_EQ("c:\\morvenlith\\release\\yes_print.obj", lines[1]);
    EXPECT_EQ(28, CommandObjectLines(lines));
    for (const char *name : {"fontload", "hotspot", "printstart", "text"})
        EXPECT_TRUE(HasLine(lines, std::string("c:\\Morvenlith\\Release\\cmd_") + name + ".obj"))
            << name;
}

// A line already in raw listing form marks no command, so printstart gets no object. It gets only
// an empty PROC/ENDP pair in the stub assembly, and the second line is no_print.
TEST_F(ModularBuild, RawListingLineMarksNothing) {
    LayOut();
    WriteFile("demo.zrs", "(printstart)\r\n");
    RunResult r = RunCompiler({"-m", "demo"});
    EXPECT_EQ(0, r.exitCode) << r.out;
    std::vector<std::string> lines = Lines(ReadRelease("ZRCompModular.lnk"));
    ASSERT_GT(lines.size(), 2u);
    EXPECT_EQ("c:\\morvenlith\\release\\no_print.obj", lines[1]);
    EXPECT_FALSE(HasLine(lines, "c:\\Morvenlith\\Release\\cmd_printstart.obj"));
    std::string stubs = ReadRelease("stubs.asm.seen");
    EXPECT_NE(std::string::npos,
              stubs.find("\r\n?cmd_printstart@@YIXPAUzrinstance@@@Z PROC NEAR\r\n"
                         "?cmd_printstart@@YIXPAUzrinstance@@@Z ENDP\r\n"));
}

// A core object whose name holds a blank is written first in the response file, in quotes and with
// its path in lower case, and the link still succeeds.
TEST_F(ModularBuild, CoreObjectWithABlankIsQuotedAndLinks) {
    LayOut([](zrplayerfolder &f) { f.coreObjects.push_back("my core.obj"); });
    WriteFile("demo.zrs", "text a\r\n");
    RunResult r = RunCompiler({"-m", "demo"});
    EXPECT_EQ(S, r.out) << Visible(r.out);
    EXPECT_EQ(0, r.exitCode);
    std::vector<std::string> lines = Lines(ReadRelease("ZRCompModular.lnk"));
    ASSERT_GT(lines.size(), 2u);
    EXPECT_EQ("\"c:\\morvenlith\\release\\my core.obj\"", lines[0]);
    EXPECT_EQ("c:\\morvenlith\\release\\zrmain.obj", lines[1]);
    EXPECT_EQ("standin exe\r\n", ReadRelease("modzrplay.exe"));
}

// ---------------------------------------------------------------------------
// Failures
// ---------------------------------------------------------------------------

struct FailureRow {
    // Row label; the parameterised test name and the skip check use it.
    const char *name;
    // Change applied to the default build folder before the run.
    std::function<void(zrplayerfolder &)> layout;
    // Expected stdout, compared whole.
    std::string out;
    std::string err;  // checked when not empty
    // Whether tools.log must show the assembler and the linker; only {true, true}, {true, false}
    // and {false, false} are used.
    bool toolsRan[2]; // ml, link
    // Entries that must and must not remain in the build folder afterwards.
    std::vector<std::string> present;
    std::vector<std::string> absent;
};

class ModularFailure : public ModularBuild, public ::testing::WithParamInterface<FailureRow> {};

TEST_P(ModularFailure, Run) {
    const FailureRow &row = GetParam();
    // Only the read-only response row depends on the platform refusing writes to read-only files.
    if (std::string(row.name) == "ResponseFileReadOnly" && !ReadOnlyRefusesWrites())
        GTEST_SKIP() << "read-only files can be written here (Wine run as root)";
    LayOut(row.layout);
    WriteFile("demo.zrs", "text a\r\n");
    RunResult r = RunCompiler({"-m", "demo"});
    EXPECT_EQ(row.out, r.out) << Visible(r.out);
    EXPECT_EQ(1, r.exitCode);
    if (!row.err.empty()) {
        EXPECT_EQ(row.err, r.err) << Visible(r.err);
    }
    // Picks the expected tools.log. If the linker ran, both lines are expected; if only the
    // assembler ran, just its line; otherwise "". For example, {true, false} gives kMlLine.
    std::string tools = row.toolsRan[1] ? kToolsLog : row.toolsRan[0] ? kMlLine : "";
    EXPECT_EQ(tools, ReadRelease("tools.log"));
    // A listing exists only when the scripts were compiled.
    EXPECT_EQ(row.out.compare(0, 9, "\nReading ") == 0, FileIsThere("demo.log"));
    for (const std::string &name : row.present)
        EXPECT_TRUE(InRelease(name)) << name;
    for (const std::string &name : row.absent)
        EXPECT_FALSE(InRelease(name)) << name;
}

// Assembler log with a blank line and a tab-indented line. AssemblerFails expects only
// "one\r\ntwo\r\n" in the message: the blank line is skipped, the tab is stripped and "three" is
// not shown.
const std::string kMlFail = "one\r\n\r\n\ttwo\r\nthree\r\n";

INSTANTIATE_TEST_SUITE_P(
    Table, ModularFailure,
    ::testing::Values(
        FailureRow{"MissingNoObject",
                   [](zrplayerfolder &f) {
                       // Only yes_fades exists, so its no_ partner is missing. The run stops
                       // before reading the script, and neither tool nor file is written.
                       f.extra.push_back({"yes_fades.obj", ""});
                   },
                   "\n\nERROR MISSING NO_ OBJ FILE: fades\n",
                   BoxFrame("fades", "ZRCOMP Error MISSING NO_ OBJ FILE\r\n"),
                   {false, false},
                   {},
                   {"stubs.asm", "ZRCompModular.lnk"}},
        FailureRow{"MissingYesObject",
                   [](zrplayerfolder &f) {
                       // The mirror case: no_fades exists without yes_fades.
                       f.extra.push_back({"no_fades.obj", ""});
                   },
                   "\n\nERROR MISSING YES_ OBJ FILE: fades\n",
                   BoxFrame("fades", "ZRCOMP Error MISSING YES_ OBJ FILE\r\n"),
                   {false, false},
                   {},
                   {"stubs.asm"}},
        FailureRow{"AssemblerFails",
                   [](zrplayerfolder &f) {
                       // The assembler fails: its log text reaches both stdout and the boxed
                       // message, which also quotes the source line "text a".
                       f.mlFails = true;
                       f.mlFail = kMlFail;
                   },
                   S + Fatal("ASSEMBLY ERROR: one\r\ntwo\r\n"),
                   BoxFrame("one\r\ntwo\r\n", "ZRCOMP Error at Line 1 ASSEMBLY ERROR\r\n\r\n" +
                                                  std::string(17, ' ') + "text a"),
                   {true, false},
                   {"ml.log", "stubs.asm", "ZRCompModular.lnk"},
                   {"modzrplay.exe", "stubs.obj", "temp.exe"}},
        FailureRow{"LinkerFails",
                   [](zrplayerfolder &f) {
                       // The linker fails: its output is shown after "LINK ERROR: ", with the line
                       // ending changed to "\r\n".
                       f.linkFails = true;
                       f.linkFail = "bad link\n";
                   },
                   S + Fatal("LINK ERROR: bad link\r\n"),
                   "",
                   {true, true},
                   {"link.log", "ml.log", "stubs.asm"},
                   {"temp.exe", "modzrplay.exe"}},
        FailureRow{
            "NoResource",
            [](zrplayerfolder &f) { f.resource = false; },
            S + Fatal("LINK ERROR: link: cannot open c:\\Morvenlith\\Release\\zrplay.res\r\n"),
            "",
            {true, true},
            {"link.log"},
            {"temp.exe", "modzrplay.exe"}},
        // The assembler is missing: the layer has emptied its log, so no detail.
        FailureRow{"AssemblerMissing",
                   [](zrplayerfolder &f) {
                       // The assembler is absent and a stale ml.log exists. The message carries no
                       // detail, because that log is emptied before the run.
                       f.omit.push_back("ml");
                       f.extra.push_back({"ml.log", "stale text\r\n"});
                   },
                   S + Fatal("ASSEMBLY ERROR"),
                   BoxFrame("", "ZRCOMP Error at Line 1 ASSEMBLY ERROR\r\n\r\n" +
                                    std::string(17, ' ') + "text a"),
                   {false, false},
                   {"ml.log", "stubs.asm"},
                   {"stubs.obj"}},
        FailureRow{"StubFileIsAFolder",
                   [](zrplayerfolder &f) { f.folders.push_back("stubs.asm"); },
                   S + Fatal("Failure Writing: c:\\Morvenlith\\Release\\stubs.asm"),
                   "",
                   {false, false},
                   {},
                   {"ZRCompModular.lnk"}},
        FailureRow{"ResponseFileReadOnly",
                   [](zrplayerfolder &f) { f.readOnly.push_back("ZRCompModular.lnk"); },
                   S + Fatal("Failure Writing: c:\\Morvenlith\\Release\\ZRCompModular.lnk"),
                   "",
                   {false, false},
                   {"stubs.asm"},
                   {}},
        FailureRow{"PlayerIsAFolder",
                   [](zrplayerfolder &f) { f.folders.push_back("modzrplay.exe"); },
                   S + Fatal("Failure Writing: c:\\Morvenlith\\Release\\modzrplay.exe"),
                   "",
                   {true, true},
                   {"temp.exe", "link.log"},
                   {"ml.log", "stubs.asm"}},
        // A stale object that can go is deleted, so it never passes for
        // the assembler's output.
        FailureRow{"StaleObjectRemoved",
                   [](zrplayerfolder &f) {
                       // A stale stubs.obj and temp.exe are deleted before the assembler runs, so
                       // its failure cannot leave them to be mistaken for new output.
                       f.extra.push_back({"stubs.obj", "old object\r\n"});
                       f.extra.push_back({"temp.exe", "old exe\r\n"});
                       f.mlFails = true;
                       f.mlFail = "failed\r\n";
                   },
                   S + Fatal("ASSEMBLY ERROR: failed\r\n"),
                   "",
                   {true, false},
                   {"ml.log"},
                   {"stubs.obj", "temp.exe"}},
        FailureRow{"StaleObjectReadOnly",
                   [](zrplayerfolder &f) {
                       // A read-only stale object cannot be removed, so the build stops with
                       // Failure Writing before the assembler runs.
                       f.readOnly.push_back("stubs.obj");
                       f.mlFails = true;
                       f.mlFail = "failed\r\n";
                   },
                   S + Fatal("Failure Writing: c:\\Morvenlith\\Release\\stubs.obj"),
                   "",
                   {false, false},
                   {"stubs.obj"},
                   {}},
        FailureRow{"StaleLinkedProgramReadOnly",
                   [](zrplayerfolder &f) { f.readOnly.push_back("temp.exe"); },
                   S + Fatal("Failure Writing: c:\\Morvenlith\\Release\\temp.exe"),
                   "",
                   {false, false},
                   {"temp.exe"},
                   {}},
        FailureRow{"StalePlayerReadOnly",
                   [](zrplayerfolder &f) { f.readOnly.push_back("modzrplay.exe"); },
                   S + Fatal("Failure Writing: c:\\Morvenlith\\Release\\modzrplay.exe"),
                   "",
                   {false, false},
                   {"modzrplay.exe"},
                   {}}),
    [](const ::testing::TestParamInfo<FailureRow> &info) { return std::string(info.param.name); });

// The stale text in ml.log is gone after a run where the assembler is missing.
TEST_F(ModularBuild, StaleLogIsEmptiedWhenTheAssemblerIsMissing) {
    LayOut([](zrplayerfolder &f) {
        f.omit.push_back("ml");
        f.extra.push_back({"ml.log", "stale text\r\n"});
    });
    WriteFile("demo.zrs", "text a\r\n");
    RunResult r = RunCompiler({"-m", "demo"});
    EXPECT_EQ(1, r.exitCode);
    EXPECT_EQ("", ReadRelease("ml.log"));
}

// On assembler failure, ml.log keeps exactly what the assembler wrote, including the lines the
// message leaves out.
TEST_F(ModularBuild, AssemblerFailureLeavesItsLogAsWritten) {
    LayOut([](zrplayerfolder &f) {
        f.mlFails = true;
        f.mlFail = kMlFail;
    });
    WriteFile("demo.zrs", "text a\r\n");
    RunResult r = RunCompiler({"-m", "demo"});
    EXPECT_EQ(1, r.exitCode);
    EXPECT_EQ(kMlFail, ReadRelease("ml.log"));
}

// The stub assembly is created empty before the response file is opened. The read-only response
// file keeps the contents the layout gave it.
TEST_F(ModularBuild, ReadOnlyResponseFileLeavesAnEmptyStubFile) {
    if (!ReadOnlyRefusesWrites())
        GTEST_SKIP() << "read-only files can be written here (Wine run as root)";
    LayOut([](zrplayerfolder &f) { f.readOnly.push_back("ZRCompModular.lnk"); });
    WriteFile("demo.zrs", "text a\r\n");
    RunResult r = RunCompiler({"-m", "demo"});
    EXPECT_EQ(1, r.exitCode);
    EXPECT_EQ("", ReadRelease("stubs.asm"));
    EXPECT_EQ("old ZRCompModular.lnk\r\n", ReadRelease("ZRCompModular.lnk"));
}

// With no LayOut there is no build folder, so the first write, the stub assembly, fails after the
// script has compiled.
TEST_F(ModularBuild, NoBuildFolderAtAll) {
    WriteFile("demo.zrs", "text a\r\n");
    RunResult r = RunCompiler({"-m", "demo"});
    EXPECT_EQ(S + Fatal("Failure Writing: c:\\Morvenlith\\Release\\stubs.asm"), r.out)
        << Visible(r.out);
    EXPECT_EQ(1, r.exitCode);
}

// An object name holding '"' could not be quoted in the response file. The build stops before
// reading, so no listing and no tools.log appear.
TEST_F(ModularBuild, ObjectNameWithAQuoteStopsBeforeReading) {
    if (!QuoteInNamesAllowed())
        GTEST_SKIP() << "the file system takes no '\"' in a name (Windows)";
    LayOut([](zrplayerfolder &f) { f.extra.push_back({"a\"b.obj", ""}); });
    WriteFile("demo.zrs", "text a\r\n");
    RunResult r = RunCompiler({"-m", "demo"});
    EXPECT_EQ("\n\nERROR INVALID OBJ FILE NAME: c:\\morvenlith\\release\\a\"b.obj\n", r.out)
        << Visible(r.out);
    EXPECT_EQ(1, r.exitCode);
    EXPECT_FALSE(FileIsThere("demo.log"));
    EXPECT_FALSE(InRelease("tools.log"));
}

// ---------------------------------------------------------------------------
// OPTION debug off and the _line records
// ---------------------------------------------------------------------------

const std::string kDemoPath = R"("C:\\w\\demo.zrs")";
// Listing line for "option debug off": eleven tabs and the source as a comment, with no code and
// no record.
const std::string kOptionLine = std::string(11, '\t') + "; option debug off\r\n";
// Listing line for "text b" without the path-and-line record that ListingLine adds.
const std::string kBareB = "(b text)" + std::string(10, '\t') + "; text b\r\n";

// Listing with the record kept on both text lines, as when debug-off does not apply.
std::string PlainListing() {
    return "; demo.zrc\r\n" + ListingLine(kDemoPath, 1, "(a text)", "text a") + kOptionLine +
           ListingLine(kDemoPath, 3, "(b text)", "text b");
}

// The records after "option debug off" are dropped only in a modular build whose folder has the
// debug module. A plain build, a folder without that module, or a folder that later fails to link
// (exit 1) keeps them, and the listing is written even in that failing case.
TEST_F(ModularBuild, DebugOffDropsLineRecordsFromTheNextStatement) {
    struct Row {
        const char *name;
        std::vector<std::string> arguments;
        std::function<void(zrplayerfolder &)> layout;
        std::string log;
        int exitCode;
    } rows[] = {
        {"modular",
         {"-m", "demo"},
         [](zrplayerfolder &f) { f.modules.push_back("debug"); },
         "; demo.zrc\r\n" + ListingLine(kDemoPath, 1, "(a text)", "text a") + kOptionLine + kBareB,
         0},
        {"not modular",
         {"demo"},
         [](zrplayerfolder &f) { f.modules.push_back("debug"); },
         PlainListing(),
         0},
        {"no debug module", {"-m", "demo"}, nullptr, PlainListing(), 0},
        {"no resource",
         {"-m", "demo"},
         [](zrplayerfolder &f) {
             f.modules.push_back("debug");
             f.resource = false;
         },
         PlainListing(),
         1},
    };
    // The work folder is reset and the build folder laid out again for each row.
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        ResetWorkFolder();
        LayOut(row.layout);
        WriteFile("demo.zrs", "text a\r\noption debug off\r\ntext b\r\n");
        RunResult r = RunCompiler(row.arguments);
        EXPECT_EQ(row.exitCode, r.exitCode) << r.out;
        std::string log;
        ASSERT_TRUE(ReadFile("demo.log", &log));
        EXPECT_EQ(row.log, log) << Visible(log);
    }
}

// "option debug off" in the first script still holds while the second is compiled, so b.log has no
// records.
TEST_F(ModularBuild, DebugOffHoldsForLaterFiles) {
    LayOut([](zrplayerfolder &f) { f.modules.push_back("debug"); });
    WriteFile("a.zrs", "option debug off\r\n");
    WriteFile("b.zrs", "text b\r\n");
    RunResult r = RunCompiler({"-m", "a", "b"});
    EXPECT_EQ(0, r.exitCode) << r.out;
    std::string log;
    ASSERT_TRUE(ReadFile("b.log", &log));
    EXPECT_EQ("; b.zrc\r\n" + kBareB, log) << Visible(log);
}

} // namespace
