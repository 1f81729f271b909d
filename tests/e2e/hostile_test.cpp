// Hostile sources through the real program: each ends fast (the harness
// kills a run that hangs) with its message and exit code, and leaves the
// files it should.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "compiler/diagnostics.h"
#include "tests/e2e/harness.h"

namespace {

struct HostileCase {
    const char *name;
    std::vector<std::pair<std::string, std::string>> files; // name, bytes
    int exitCode;
    std::string reportEnd; // the end of standard output
};

void PrintTo(const HostileCase &c, std::ostream *os) {
    *os << c.name;
}

std::string Repeat(const std::string &piece, size_t n) {
    std::string text;
    text.reserve(piece.size() * n);
    for (size_t i = 0; i < n; i++)
        text += piece;
    return text;
}

// A source that merges itself, with rules that match on every line and
// before every "b": each merge adds its rules again.
std::string SelfMerging() {
    std::string text = "scriptreplace \"(?=b)\" 'b'\r\nscriptreplace \"\\r\\n\" '$0$1$2'\r\n"
                       "scriptmerge \"demo\"\r\n";
    while (text.size() < 131000)
        text += "text acd\r\n";
    return text;
}

std::vector<HostileCase> HostileCases() {
    const std::string blanks(200000, ' ');
    const std::string rule = "scriptreplace \"\\x51\" '" + Repeat("$0", 1000) + "'\r\n";
    return {
        // Lazy groups between far-apart separators.
        {"ForHeaderBlanks",
         {{"demo.zrs", "for (" + blanks + "\";;)x{\"\r\n"}},
         1,
         "\n\nERROR at Line 1\nbeginloop without endloop\n"},
        {"ForHeaderNoClose",
         {{"demo.zrs", "for (" + blanks + "x" + blanks + "in" + blanks + "\r\n"}},
         1,
         "\n\nERROR at Line 1\nbeginloop without endloop\n"},
        // Each rule multiplies the text by 1,000: the length limit stops
        // it as it grows.
        {"ReplaceGrowth",
         {{"demo.zrs", Repeat(rule, 3) + "Q\r\n"}},
         1,
         "\n\nERROR Source Too Large: demo.zrs\n"},
        {"ReplaceGrowthFourRules",
         {{"demo.zrs", Repeat(rule, 4) + "Q\r\n"}},
         1,
         "\n\nERROR Source Too Large: demo.zrs\n"},
        // Each rule runs over all the text after it.
        {"ManyReplaceRules",
         {{"demo.zrs",
           Repeat("scriptreplace \"zz\" 'y'\r\n", 1001) + Repeat("text abc\r\n", 100000)}},
         1,
         "\n\nERROR Too Many Replace Rules: demo.zrs\n"},
        {"ReplaceOverSelfMerges",
         {{"demo.zrs", SelfMerging()}},
         1,
         "\n\nERROR Too Many Merges: demo.zrs\n"},
    };
}

class Hostile : public ::testing::TestWithParam<HostileCase> {};

TEST_P(Hostile, EndsWithItsReport) {
    const HostileCase &c = GetParam();
    ResetWorkFolder();
    for (const auto &file : c.files)
        WriteFile(file.first, file.second);
    RunResult r = RunCompiler({"demo"});
    EXPECT_EQ(r.exitCode, c.exitCode) << Visible(r.out.substr(0, 400));
    ASSERT_GE(r.out.size(), c.reportEnd.size()) << Visible(r.out);
    EXPECT_EQ(Visible(r.out.substr(r.out.size() - c.reportEnd.size())), Visible(c.reportEnd));
    EXPECT_FALSE(FileIsThere("demo.zrc"));
}

INSTANTIATE_TEST_SUITE_P(Table, Hostile, ::testing::ValuesIn(HostileCases()),
                         [](const ::testing::TestParamInfo<HostileCase> &info) {
                             return std::string(info.param.name);
                         });

// An exclusion with many stars against a long name that almost matches.
TEST(HostileRun, ExclusionWithManyStars) {
    ResetWorkFolder();
    const std::string name(40, 'a');
    WriteFile(name + ".zrs", "text a\r\n");
    RunResult r = RunCompiler({name, "!*a*a*a*a*a*a*a*a*a*a*b"});
    EXPECT_EQ(r.exitCode, 0) << Visible(r.out);
    EXPECT_TRUE(EndsWith(r.out, "Done\n")) << Visible(r.out);
    EXPECT_TRUE(FileIsThere(name + ".zrc"));
}

// Response files that each name the next ten times, eight deep: 10^8 reads
// if nothing bounds them.
TEST(HostileRun, ResponseFilesFanOut) {
    ResetWorkFolder();
    WriteFile("demo.zrs", "text a\r\n");
    for (int level = 0; level < 8; level++) {
        std::string names;
        for (int i = 0; i < 10; i++)
            names += "@r" + std::to_string(level + 1) + ".txt ";
        WriteFile("r" + std::to_string(level) + ".txt", names);
    }
    WriteFile("r8.txt", "demo");
    RunResult r = RunCompiler({"@r0.txt"});
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_EQ(Visible(r.out), Visible("\nTOO MANY '@' FILES!\n"));
    EXPECT_FALSE(FileIsThere("demo.log"));
}

// A response file without end (a FIFO would serve as well): bounded by the
// bytes read.
TEST(HostileRun, ResponseFileTooLarge) {
    ResetWorkFolder();
    WriteFile("big.txt", "demo ");
    std::filesystem::resize_file(std::filesystem::path(WorkFolder()) / "big.txt",
                                 65ull * 1024 * 1024);
    RunResult r = RunCompiler({"@big.txt"});
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_EQ(Visible(r.out), Visible("\n'@' FILES TOO LARGE!\n"));
    std::filesystem::remove(std::filesystem::path(WorkFolder()) / "big.txt");
}

// The box shows the last 32 statements cut to a bound: here 60 KB each
// would have made 2 MB on standard error.
TEST(HostileRun, ErrorBoxBounded) {
    ResetWorkFolder();
    std::string statement = "text a" + std::string(60000, ' ') + "b\r\n";
    WriteFile("demo.zrs", Repeat(statement, 40) + "endif\r\n");
    RunResult r = RunCompiler({"demo"});
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_TRUE(EndsWith(r.out, "\n\nERROR at Line 41\nendif without if\n")) << Visible(r.out);
    EXPECT_LT(r.err.size(), 40000u);
    EXPECT_NE(r.err.find("text a" + std::string(kBoxStatementChars - 6, ' ') + " ..."),
              std::string::npos);
}

// Outputs that are, by name, link or merge, a file the run reads: refused
// before anything is written, every file as it was.
TEST(HostileRun, OutputThatIsASource) {
    const std::string source = "text a\r\n";
    struct Row {
        const char *name;
        std::function<void()> make;
        const char *message;
    } rows[] = {
        {"MergedLog",
         [&] {
             WriteFile("demo.zrs", "scriptmerge \"demo.log\"\r\n" + source);
             WriteFile("demo.log", source);
         },
         "Output Overwrites Source: demo.log"},
        {"LogLinkToSource",
         [&] {
             WriteFile("demo.zrs", source);
             ASSERT_EQ(symlink("demo.zrs", (WorkFolder() + "/demo.log").c_str()), 0);
         },
         "Output Overwrites Source: demo.zrs"},
        {"ZrcLinkToSource",
         [&] {
             WriteFile("demo.zrs", source);
             ASSERT_EQ(symlink("demo.zrs", (WorkFolder() + "/demo.zrc").c_str()), 0);
         },
         "Output Overwrites Source: demo.zrs"},
        {"LogHardLinkToSource",
         [&] {
             WriteFile("demo.zrs", source);
             ASSERT_EQ(
                 link((WorkFolder() + "/demo.zrs").c_str(), (WorkFolder() + "/demo.log").c_str()),
                 0);
         },
         "Output Overwrites Source: demo.zrs"},
        {"ZrcLinkToMergedFile",
         [&] {
             WriteFile("demo.zrs", "scriptmerge \"part\"\r\n" + source);
             WriteFile("part.zrs", source);
             ASSERT_EQ(symlink("part.zrs", (WorkFolder() + "/demo.zrc").c_str()), 0);
         },
         "Output Overwrites Source: part.zrs"},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        ResetWorkFolder();
        row.make();
        std::map<std::string, std::string> before;
        for (const char *name : {"demo.zrs", "demo.log", "demo.zrc", "part.zrs"})
            if (!ReadFile(name, &before[name]))
                before.erase(name);
        RunResult r = RunCompiler({"demo"});
        EXPECT_EQ(r.exitCode, 1);
        EXPECT_TRUE(EndsWith(r.out, std::string("\n\nERROR ") + row.message + "\n"))
            << Visible(r.out);
        for (const auto &file : before) {
            std::string after;
            ASSERT_TRUE(ReadFile(file.first, &after)) << file.first;
            EXPECT_EQ(after, file.second) << file.first;
        }
    }
}

// An output that is a link to a file the run does not read is written
// through: the link stays, the file it names gets the output.
TEST(HostileRun, OutputLinkWrittenThrough) {
    ResetWorkFolder();
    WriteFile("demo.zrs", "text a\r\n");
    WriteFile("kept/listing.txt", "old");
    ASSERT_EQ(symlink("kept/listing.txt", (WorkFolder() + "/demo.log").c_str()), 0);
    RunResult r = RunCompiler({"demo"});
    ASSERT_EQ(r.exitCode, 0) << Visible(r.out);
    EXPECT_TRUE(std::filesystem::is_symlink(std::filesystem::path(WorkFolder()) / "demo.log"));
    std::string log;
    ASSERT_TRUE(ReadFile("kept/listing.txt", &log));
    EXPECT_EQ(Visible(log), Visible(ScriptListing("demo", {{"(a text)", "text a"}})));
    // Nothing is left beside either.
    for (const auto &entry : std::filesystem::recursive_directory_iterator(WorkFolder()))
        EXPECT_NE(entry.path().extension(), ".TMP") << entry.path();
}

// A run killed at any moment leaves each output as it was before or as the
// run completes it: never a part of one.
TEST(HostileRun, InterruptedRunsLeaveWholeOutputs) {
    ResetWorkFolder();
    std::string statements;
    for (int i = 0; i < 60000; i++)
        statements += "text a" + std::to_string(i) + " b\r\n";
    WriteFile("demo.zrs", statements);
    auto start = std::chrono::steady_clock::now();
    ASSERT_EQ(RunCompiler({"demo"}).exitCode, 0);
    long long whole = std::chrono::duration_cast<std::chrono::microseconds>(
                          std::chrono::steady_clock::now() - start)
                          .count();
    std::string newLog, newZrc;
    ASSERT_TRUE(ReadFile("demo.log", &newLog));
    ASSERT_TRUE(ReadFile("demo.zrc", &newZrc));
    WriteFile("demo.zrs", "text old\r\n");
    ASSERT_EQ(RunCompiler({"demo"}).exitCode, 0);
    std::string oldLog, oldZrc;
    ASSERT_TRUE(ReadFile("demo.log", &oldLog));
    ASSERT_TRUE(ReadFile("demo.zrc", &oldZrc));
    WriteFile("demo.zrs", statements);

    // Kill points spread over the time a whole run takes here.
    int interrupted = 0;
    for (int step = 1; step <= 24; step++) {
        long long delay = whole * step / 24;
        pid_t pid = fork();
        if (pid == 0) {
            int null = open("/dev/null", O_WRONLY);
            dup2(null, 1);
            dup2(null, 2);
            if (chdir(WorkFolder().c_str()) != 0)
                _exit(120);
            execl(ZR_TEST_BINARY, ZR_TEST_BINARY, "demo", (char *)nullptr);
            _exit(121);
        }
        usleep((useconds_t)delay);
        kill(pid, SIGKILL);
        int status = 0;
        waitpid(pid, &status, 0);
        interrupted += WIFSIGNALED(status);
        std::string log, zrc;
        ASSERT_TRUE(ReadFile("demo.log", &log)) << delay;
        ASSERT_TRUE(ReadFile("demo.zrc", &zrc)) << delay;
        EXPECT_TRUE(log == oldLog || log == newLog) << delay << " us: " << log.size();
        EXPECT_TRUE(zrc == oldZrc || zrc == newZrc) << delay << " us: " << zrc.size();
        if (log == newLog && zrc == newZrc) {
            // Done: start from the old outputs again.
            WriteFile("demo.log", oldLog);
            WriteFile("demo.zrc", oldZrc);
        }
    }
    EXPECT_GT(interrupted, 0);
}

// A working folder deeper than the host's path limit: the compile stops
// with a message that names the limit, and does not look for another name.
TEST(HostileRun, WorkingFolderPastThePathLimit) {
    ResetWorkFolder();
    const std::string part(90, 'd');
    std::string out = WorkFolder() + "/out.txt";
    pid_t pid = fork();
    if (pid == 0) {
        int file = open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        dup2(file, 1);
        if (chdir(WorkFolder().c_str()) != 0)
            _exit(120);
        // One folder at a time: no call takes the whole path.
        for (int i = 0; i < 50; i++)
            if ((mkdir(part.c_str(), 0755) != 0 && errno != EEXIST) || chdir(part.c_str()) != 0)
                _exit(121);
        int source = open("deep.zrs", O_WRONLY | O_CREAT, 0644);
        if (source < 0 || write(source, "text a\r\n", 8) != 8)
            _exit(122);
        close(source);
        alarm(kRunSeconds);
        execl(ZR_TEST_BINARY, ZR_TEST_BINARY, "deep", (char *)nullptr);
        _exit(123);
    }
    int status = 0;
    waitpid(pid, &status, 0);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 1);
    std::string text;
    ASSERT_TRUE(ReadFile("out.txt", &text));
    EXPECT_EQ(Visible(text),
              Visible("\n\nERROR Path Too Long: deep.zrs (host paths hold at most 4095 bytes)\n"));
    // The clean-up of the work folder takes whole paths: remove the tree
    // one folder at a time.
    pid = fork();
    if (pid == 0) {
        if (chdir(WorkFolder().c_str()) != 0)
            _exit(120);
        int depth = 0;
        while (depth < 50 && chdir(part.c_str()) == 0)
            depth++;
        unlink("deep.zrs");
        for (; depth > 0; depth--)
            if (chdir("..") != 0 || rmdir(part.c_str()) != 0)
                _exit(121);
        _exit(0);
    }
    waitpid(pid, &status, 0);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
}

// A source past the length limit (a sparse file of 1.1 GB) is refused as
// too large while it is read, not with the heap exhausted.
TEST(HostileRun, SourcePastTheLimit) {
    ResetWorkFolder();
    WriteFile("demo.zrs", "text a\r\n");
    std::filesystem::resize_file(std::filesystem::path(WorkFolder()) / "demo.zrs",
                                 1100ull * 1024 * 1024);
    RunResult r = RunCompiler({"demo"});
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_TRUE(EndsWith(r.out, "\n\nERROR Source Too Large: demo.zrs\n")) << Visible(r.out);
    std::filesystem::remove(std::filesystem::path(WorkFolder()) / "demo.zrs");
}

} // namespace
