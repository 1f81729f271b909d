// The stand-in tools on their own: where they find themselves, and their
// refusals.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <fstream>
#include <sstream>

#include "harness.h"
#include "tests/support/player_folder.h"
#include "tests/support/scratch.h"

namespace {

// Exit status of a host program and everything it wrote to stdout and stderr.
struct ToolRun {
    int exitCode;
    std::string out;
    std::string err;
};

// Whole file in binary; a missing file gives "".
std::string Slurp(const std::string &path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream all;
    all << in.rdbuf();
    return all.str();
}

// Runs a host program with the given argv (argv[0] included).
ToolRun RunProgram(const std::string &program, const std::vector<std::string> &argv) {
    // The child's stdout and stderr go to these two files, truncated each run and read back after
    // it exits.
    std::string outPath = std::string(ZR_TEST_C_ROOT) + "/tool_out.txt";
    std::string errPath = std::string(ZR_TEST_C_ROOT) + "/tool_err.txt";
    pid_t pid = fork();
    if (pid == 0) {
        int out = open(outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        int err = open(errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        if (out < 0 || err < 0)
            _exit(120);
        dup2(out, 1);
        dup2(err, 2);
        std::vector<char *> args;
        for (const std::string &arg : argv)
            args.push_back(const_cast<char *>(arg.c_str()));
        args.push_back(nullptr);
        execv(program.c_str(), args.data());
        _exit(121);
    }
    int status = 0;
    waitpid(pid, &status, 0);
    // A child ended by a signal reports -1.
    return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, Slurp(outPath), Slurp(errPath)};
}

// Each test gets a fresh default build folder, removed again afterwards.
class StandIn : public ::testing::Test {
  protected:
    void SetUp() override {
        zrplayerfolder layout;
        folder_ = BuildPlayerFolder(ZR_TEST_C_ROOT, layout);
        ASSERT_FALSE(folder_.empty());
    }
    void TearDown() override { RemoveTree(std::string(ZR_TEST_C_ROOT) + "/Morvenlith"); }
    std::string folder_;
};

// The tool compares its argv[0] with where it lies. A different folder, a bare name or a
// drive-relative name are each refused with exit 2, one line on stderr, and nothing added to
// tools.log.
TEST_F(StandIn, RefusesANameThatIsNotWhereItLies) {
    for (const char *self : {"c:\\Elsewhere\\Release\\ml", "ml", "c:ml"}) {
        ToolRun r = RunProgram(folder_ + "/ml", {self, "/Foc:\\x.obj", "c:\\x.asm"});
        EXPECT_EQ(2, r.exitCode) << self;
        EXPECT_EQ("", r.out) << self;
        EXPECT_EQ(1, std::count(r.err.begin(), r.err.end(), '\n')) << self << ": " << r.err;
    }
    EXPECT_EQ("", Slurp(folder_ + "/tools.log"));
}

TEST_F(StandIn, RefusalsAreRecordedAndReported) {
    // The upper-case folder name is accepted, so the tools' self-check ignores case.
    const std::string ml = "C:\\MORVENLITH\\release\\ml";
    const std::string link = "c:\\Morvenlith\\Release\\link";
    struct Row {
        std::string program;
        std::vector<std::string> argv;
        std::string out;
    } rows[] = {
        {"ml", {ml, "/c", "c:\\Morvenlith\\Release\\s.asm"}, "ml: bad arguments\r\n"},
        {"ml", {ml, "/Foc:\\Morvenlith\\Release\\s.obj"}, "ml: bad arguments\r\n"},
        {"ml",
         {ml, "/Foc:\\Morvenlith\\Release\\s.obj", "c:\\Morvenlith\\Release\\none.asm"},
         "ml: cannot open c:\\Morvenlith\\Release\\none.asm\r\n"},
        {"link",
         {link, "@c:\\Morvenlith\\Release\\none.lnk"},
         "link: cannot open c:\\Morvenlith\\Release\\none.lnk\r\n"},
        {"link", {link, "c:\\Morvenlith\\Release\\zlib.lib"}, "link: bad arguments\r\n"},
    };
    // Each refused run still appends its argv, joined by single spaces and ended by '\n', to
    // tools.log.
    std::string expectedLog;
    for (const Row &row : rows) {
        ToolRun r = RunProgram(folder_ + "/" + row.program, row.argv);
        EXPECT_EQ(1, r.exitCode) << row.out;
        EXPECT_EQ(row.out, r.out);
        EXPECT_EQ("", r.err);
        std::string line;
        for (const std::string &arg : row.argv)
            line += (line.empty() ? "" : " ") + arg;
        expectedLog += line + "\n";
    }
    EXPECT_EQ(expectedLog, Slurp(folder_ + "/tools.log"));
}

// The linker splits its response file on blanks, tabs and line breaks, and keeps a quoted word
// whole. It reports every missing file, not just the first; ZLIB.LIB in another case is not
// reported.
TEST_F(StandIn, LinkerReadsQuotedWordsAndNamesEveryMissingFile) {
    std::ofstream(folder_ + "/a b.obj") << "x";
    std::ofstream(folder_ + "/t.lnk", std::ios::binary)
        << "\"c:\\Morvenlith\\Release\\a b.obj\"\r\nc:\\Morvenlith\\Release\\no1.obj\t"
           "c:\\morvenlith\\release\\ZLIB.LIB\r\n\r\nc:\\Morvenlith\\Release\\no2.obj\r\n"
           "/out:c:\\Morvenlith\\Release\\o.exe\r\n";
    const std::string link = "c:\\Morvenlith\\Release\\link";
    ToolRun r = RunProgram(folder_ + "/link", {link, "@c:\\Morvenlith\\Release\\t.lnk"});
    EXPECT_EQ(1, r.exitCode);
    EXPECT_EQ("link: cannot open c:\\Morvenlith\\Release\\no1.obj\r\n"
              "link: cannot open c:\\Morvenlith\\Release\\no2.obj\r\n",
              r.out);
    // The linker keeps an exact copy of the response file it was given.
    EXPECT_EQ(Slurp(folder_ + "/t.lnk"), Slurp(folder_ + "/t.lnk.seen"));

    // Once every named file exists, the same quoted word links and writes the output file.
    std::ofstream(folder_ + "/t.lnk", std::ios::binary)
        << "\"c:\\Morvenlith\\Release\\a b.obj\" /out:c:\\Morvenlith\\Release\\o.exe\r\n";
    r = RunProgram(folder_ + "/link", {link, "@c:\\Morvenlith\\Release\\t.lnk"});
    EXPECT_EQ(0, r.exitCode) << r.out;
    EXPECT_EQ("standin exe\r\n", Slurp(folder_ + "/o.exe"));
}

} // namespace
