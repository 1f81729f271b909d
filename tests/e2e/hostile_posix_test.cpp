// Hostile runs that stand on the POSIX host: a run killed by a signal at
// any moment, a working folder built one chdir at a time past the host's
// path limit, runs started together, modes, owners and folder permissions,
// a folder name holding a backslash, an address-space limit (fork, kill and
// the host's own file calls). Left out on Windows, whose processes end by
// TerminateProcess, whose path limit is another and whose names hold no
// backslash.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

#include "tests/e2e/harness.h"

namespace {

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

const std::string kSource = "text a\r\n";

// The listing of kSource compiled as demo from the folder C:\w\<folder>.
std::string SourceListing(const std::string &folder) {
    std::string quoted = "\"C:\\\\w\\\\";
    for (char c : folder)
        quoted += c == '/' ? std::string("\\\\") : std::string(1, c);
    return "; demo.zrc" + CRLF +
           ListingLine(quoted + (folder.empty() ? "" : "\\\\") + "demo.zrs\"", 1, "(a text)",
                       "text a");
}

// The temporary files anywhere under C:\w.
std::vector<std::string> LeftTemporaryFiles() {
    std::vector<std::string> left;
    for (const auto &entry : std::filesystem::recursive_directory_iterator(WorkFolder()))
        if (entry.path().extension() == ".TMP")
            left.push_back(entry.path().string());
    return left;
}

mode_t ModeOf(const std::string &relative) {
    struct stat st;
    return stat((WorkFolder() + "/" + relative).c_str(), &st) == 0 ? st.st_mode & 07777 : 0;
}

// A recompile replaces both outputs and keeps the modes they were given,
// and, where the run may give them (as root), their owner and group.
TEST(HostileRun, RecompileKeepsModesAndOwners) {
    for (mode_t mode : {0600, 0640, 0604}) {
        SCOPED_TRACE(mode);
        ResetWorkFolder();
        WriteFile("demo.zrs", "text old\r\n");
        ASSERT_EQ(RunCompiler({"demo"}).exitCode, 0);
        bool root = geteuid() == 0;
        for (const char *name : {"demo.log", "demo.zrc"}) {
            std::string host = WorkFolder() + "/" + name;
            ASSERT_EQ(chmod(host.c_str(), mode), 0);
            if (root) {
                ASSERT_EQ(chown(host.c_str(), 1234, 5678), 0);
            }
        }
        WriteFile("demo.zrs", kSource);
        RunResult r = RunCompiler({"demo"});
        ASSERT_EQ(r.exitCode, 0) << Visible(r.out);
        std::string log;
        ASSERT_TRUE(ReadFile("demo.log", &log));
        EXPECT_EQ(Visible(log), Visible(SourceListing("")));
        EXPECT_EQ(CheckCompiledScript("demo.zrc", log), "");
        for (const char *name : {"demo.log", "demo.zrc"}) {
            EXPECT_EQ(ModeOf(name), mode) << name;
            struct stat st;
            ASSERT_EQ(stat((WorkFolder() + "/" + name).c_str(), &st), 0);
            if (root) {
                EXPECT_EQ(st.st_uid, 1234u) << name;
                EXPECT_EQ(st.st_gid, 5678u) << name;
            }
        }
        EXPECT_EQ(LeftTemporaryFiles(), std::vector<std::string>());
    }
}

// In a folder that takes no new file the outputs that may be written are
// written in place; a read-only one stays refused.
TEST(HostileRun, FolderThatTakesNoNewFile) {
    ResetWorkFolder();
    WriteFile("ro/demo.zrs", "text old\r\n");
    ASSERT_EQ(RunCompiler({"demo"}, "w/ro").exitCode, 0);
    WriteFile("ro/demo.zrs", kSource);
    std::string folder = WorkFolder() + "/ro";
    std::string oldLog;
    ASSERT_TRUE(ReadFile("ro/demo.log", &oldLog));
    ASSERT_EQ(chmod((folder + "/demo.log").c_str(), 0444), 0);
    ASSERT_EQ(chmod(folder.c_str(), 0555), 0);
    RunResult refused = RunCompiler({"demo"}, "w/ro");
    ASSERT_EQ(chmod((folder + "/demo.log").c_str(), 0644), 0);
    EXPECT_EQ(refused.exitCode, 1);
    EXPECT_TRUE(EndsWith(refused.out, "\n\nERROR at Line 1\nFailure Writing: demo.log\n"))
        << Visible(refused.out);
    std::string log;
    ASSERT_TRUE(ReadFile("ro/demo.log", &log));
    EXPECT_EQ(log, oldLog);

    // Root makes files in any folder: the in-place write is not reached.
    if (geteuid() == 0) {
        chmod(folder.c_str(), 0755);
        GTEST_SKIP() << "runs as root, whom a folder's permissions do not stop";
    }
    RunResult r = RunCompiler({"demo"}, "w/ro");
    chmod(folder.c_str(), 0755);
    ASSERT_EQ(r.exitCode, 0) << Visible(r.out);
    ASSERT_TRUE(ReadFile("ro/demo.log", &log));
    EXPECT_EQ(Visible(log), Visible(SourceListing("ro")));
    EXPECT_EQ(CheckCompiledScript("ro/demo.zrc", log), "");
    EXPECT_EQ(LeftTemporaryFiles(), std::vector<std::string>());
}

// Outputs in a folder whose path passes the short limit of 260 bytes are
// rewritten like any other, run after run.
TEST(HostileRun, LongFolderRecompiled) {
    ResetWorkFolder();
    const std::string folder = std::string(150, 'd') + "/" + std::string(150, 'e');
    WriteFile(folder + "/demo.zrs", kSource);
    for (int run = 0; run < 3; run++) {
        SCOPED_TRACE(run);
        RunResult r = RunCompiler({"demo"}, "w/" + folder);
        ASSERT_EQ(r.exitCode, 0) << Visible(r.out);
        std::string log;
        ASSERT_TRUE(ReadFile(folder + "/demo.log", &log));
        EXPECT_EQ(Visible(log), Visible(SourceListing(folder)));
        EXPECT_EQ(CheckCompiledScript(folder + "/demo.zrc", log), "");
    }
    EXPECT_EQ(LeftTemporaryFiles(), std::vector<std::string>());
}

// Runs of one script started together each succeed, over old outputs and
// over none, and the outputs that stand are whole.
TEST(HostileRun, ConcurrentRunsOfOneScript) {
    ResetWorkFolder();
    std::string statements;
    for (int i = 0; i < 300; i++)
        statements += "text a" + std::to_string(i) + " b\r\n";
    WriteFile("demo.zrs", statements);
    ASSERT_EQ(RunCompiler({"demo"}).exitCode, 0);
    std::string expectedLog;
    ASSERT_TRUE(ReadFile("demo.log", &expectedLog));
    std::string out = WorkFolder() + "/out";
    for (int trial = 0; trial < 60; trial++) {
        SCOPED_TRACE(trial);
        if (trial % 2) {
            std::remove((WorkFolder() + "/demo.log").c_str());
            std::remove((WorkFolder() + "/demo.zrc").c_str());
        }
        std::vector<pid_t> runs;
        for (int i = 0; i < 3; i++) {
            pid_t pid = fork();
            if (pid == 0) {
                int file =
                    open((out + std::to_string(i)).c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
                dup2(file, 1);
                dup2(file, 2);
                if (chdir(WorkFolder().c_str()) != 0)
                    _exit(120);
                alarm(kRunSeconds);
                execl(ZR_TEST_BINARY, ZR_TEST_BINARY, "demo", (char *)nullptr);
                _exit(121);
            }
            runs.push_back(pid);
        }
        for (size_t i = 0; i < runs.size(); i++) {
            int status = 0;
            waitpid(runs[i], &status, 0);
            std::string text;
            ReadFile("out" + std::to_string(i), &text);
            EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << Visible(text);
        }
        std::string log;
        ASSERT_TRUE(ReadFile("demo.log", &log));
        ASSERT_EQ(log, expectedLog);
        ASSERT_EQ(CheckCompiledScript("demo.zrc", log), "");
        ASSERT_EQ(LeftTemporaryFiles(), std::vector<std::string>());
    }
}

// A current folder whose name holds a backslash has no program path: the
// run is refused before it reads or writes anything, here and in the
// folder its name would lead to.
TEST(HostileRun, CurrentFolderNameWithBackslash) {
    ResetWorkFolder();
    WriteFile("we\\ird/demo.zrs", kSource);
    WriteFile("we/ird/demo.zrs", kSource);
    RunResult r = RunCompiler({"demo"}, "w/we\\ird");
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_EQ(Visible(r.out),
              Visible("\n\nERROR Invalid Current Folder: a folder name in its path holds a "
                      "backslash\n"));
    for (const char *name :
         {"we\\ird/demo.log", "we\\ird/demo.zrc", "we/ird/demo.log", "we/ird/demo.zrc"})
        EXPECT_FALSE(FileIsThere(name)) << name;
}

#if !defined(__SANITIZE_ADDRESS__)
// Memory that runs out while the compiled script is built (in the item
// store above all) leaves no temporary file. The limits tried step through
// the stretch between a run that gets as far as the compiled script and one
// that completes. (The sanitizer's allocator reserves far more address space
// than such limits allow.)
TEST(HostileRun, OutOfMemoryLeavesNoTemporaryFile) {
    ResetWorkFolder();
    // Items enough that building the image needs more than the listing
    // the compile held, which is given back before the image is built, and
    // more than the store's index and table took while the items came.
    std::string strings;
    for (int i = 0; i < 20000; i++) {
        strings += "text";
        for (char c = 'q'; c <= 'z'; c++)
            strings += std::string(" \"") + c + std::to_string(1000000 + i) + "\"";
        strings += "\r\n";
    }
    WriteFile("demo.zrs", strings);
    auto run = [](unsigned long long limit) {
        RunResult r = RunCompiler({"demo"}, "w", limit);
        EXPECT_TRUE(r.exitCode == 0 || r.exitCode == 3) << limit << ": " << r.exitCode;
        EXPECT_EQ(LeftTemporaryFiles(), std::vector<std::string>()) << limit;
        return r;
    };
    const std::string building = "Writing \"demo.zrc\"\n";
    // The least limit that completes, and the least that reaches the
    // compiled script, to 64 KB.
    const unsigned long long step = 64 << 10;
    unsigned long long low = 4ull << 20, high = 256ull << 20;
    while (high - low > step) {
        unsigned long long middle = (low + high) / 2;
        (run(middle).exitCode == 0 ? high : low) = middle;
    }
    unsigned long long completes = high;
    low = 4ull << 20;
    while (high - low > step) {
        unsigned long long middle = (low + high) / 2;
        (run(middle).out.find(building) != std::string::npos ? high : low) = middle;
    }
    unsigned long long reaches = high;
    ASSERT_LT(reaches, completes);
    int ranOut = 0;
    for (int i = 0; i < 32; i++) {
        RunResult r = run(reaches + (completes - reaches) * i / 32);
        ranOut += r.exitCode == 3 && r.out.find(building) != std::string::npos;
    }
    EXPECT_GT(ranOut, 0);
}
#endif

// A run lists each folder once and keeps the listing right for the files
// it makes: a later compile of the same run finds the outputs an earlier one
// made, in any case, and replaces them under their names, never beside
// them; the .qms fallback finds its file in any case too.
TEST(HostileRun, RunFindsTheFilesItMade) {
    ResetWorkFolder();
    WriteFile("Demo.zrs", "text a\r\n");
    WriteFile("other.zrs", "scriptmerge part\r\ntext b\r\n");
    WriteFile("part.QMS", "text q\r\n");
    RunResult r = RunCompiler({"Demo", "DEMO", "demo.zrs", "other", "OTHER.ZRS"});
    EXPECT_EQ(r.exitCode, 0) << Visible(r.out);
    std::vector<std::string> names;
    for (const auto &entry : std::filesystem::directory_iterator(WorkFolder()))
        names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"Demo.log", "Demo.zrc", "Demo.zrs", "other.log",
                                               "other.zrc", "other.zrs", "part.QMS"}));
    std::string log;
    ASSERT_TRUE(ReadFile("Demo.log", &log));
    EXPECT_EQ(Visible(log),
              Visible("; demo.zrc\r\n" + ListingLine(Quoted("demo.zrs"), 1, "(a text)", "text a")));
    EXPECT_EQ(CheckCompiledScript("Demo.zrc", log), "");
    ASSERT_TRUE(ReadFile("other.log", &log));
    EXPECT_EQ(Visible(log), Visible("; OTHER.zrc\r\n" + ListingLine("", 0, "", "scriptmerge part") +
                                    ListingLine(Quoted("OTHER.ZRS"), 2, "(b text)", "text b") +
                                    ListingLine(Quoted("part.qms"), 1, "(q text)", "text q")));
    EXPECT_EQ(CheckCompiledScript("other.zrc", log), "");
}

// The names Windows keeps for devices (CON, PRN, AUX, NUL, COM1-9, LPT1-9,
// CONIN$, CONOUT$, with any extension) are ordinary files here: as a
// source, a merged file, a response file and in a wildcard run.
TEST(HostileRun, DeviceNamesAreFiles) {
    auto done = [](const std::string &source, const std::string &outputs, const char *lines) {
        return "\nReading \"" + source + "\"\n" + lines + "\r\nWriting \"" + outputs +
               ".log\"\nWriting \"" + outputs + ".zrc\"\nCompressing \"" + outputs +
               ".zrc\"\nDone\n";
    };
    struct Row {
        std::vector<std::pair<std::string, std::string>> files;
        std::string argument;
        std::string out;
        std::string logName;
        std::string log;
    } rows[] = {
        {{{"nul.zrs", "text a\r\n"}},
         "nul.zrs",
         done("nul.zrs", "nul", "Line 1"),
         "nul.log",
         "; nul.zrc\r\n" + ListingLine(Quoted("nul.zrs"), 1, "(a text)", "text a")},
        {{{"aux.data.zrs", "text a\r\n"}},
         "aux.data.zrs",
         done("aux.data.zrs", "aux.data", "Line 1"),
         "aux.data.log",
         "; aux.data.zrc\r\n" + ListingLine(Quoted("aux.data.zrs"), 1, "(a text)", "text a")},
        {{{"conout$.zrs", "text a\r\n"}},
         "CONOUT$",
         done("CONOUT$.zrs", "CONOUT$", "Line 1"),
         "CONOUT$.log",
         "; CONOUT$.zrc\r\n" + ListingLine(Quoted("CONOUT$.zrs"), 1, "(a text)", "text a")},
        {{{"com1.qms", "text a\r\n"}},
         "com1",
         done("com1.qms", "com1", "Line 1"),
         "com1.log",
         "; com1.zrc\r\n" + ListingLine(Quoted("com1.qms"), 1, "(a text)", "text a")},
        {{{"demo.zrs", "scriptmerge lpt9.txt\r\nscriptmerge 'Aux'\r\ntext a\r\n"},
          {"lpt9.txt", "text b\r\n"},
          {"aux.zrs", "text c\r\n"}},
         "demo",
         done("demo.zrs", "demo", "Line 1\rLine 1\rLine 1"),
         "demo.log",
         "; demo.zrc\r\n" + ListingLine("", 0, "", "scriptmerge lpt9.txt") +
             ListingLine("", 0, "", "scriptmerge 'Aux'") +
             ListingLine(Quoted("demo.zrs"), 3, "(a text)", "text a") +
             ListingLine(Quoted("lpt9.txt"), 1, "(b text)", "text b") +
             ListingLine(Quoted("Aux.zrs"), 1, "(c text)", "text c")},
        {{{"nul", "demo\r\n"}, {"demo.zrs", "text a\r\n"}},
         "@nul",
         done("demo.zrs", "demo", "Line 1"),
         "demo.log",
         "; demo.zrc\r\n" + ListingLine(Quoted("demo.zrs"), 1, "(a text)", "text a")},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.argument);
        ResetWorkFolder();
        for (const auto &file : row.files)
            WriteFile(file.first, file.second);
        RunResult r = RunCompiler({row.argument});
        EXPECT_EQ(r.exitCode, 0);
        EXPECT_EQ(Visible(r.out), Visible(row.out));
        std::string log;
        ASSERT_TRUE(ReadFile(row.logName, &log));
        EXPECT_EQ(Visible(log), Visible(row.log));
        std::string zrc = row.logName.substr(0, row.logName.size() - 4) + ".zrc";
        EXPECT_EQ(CheckCompiledScript(zrc, log), "");
    }

    // A wildcard run compiles them all, in listing order.
    ResetWorkFolder();
    for (const char *name : {"a.zrs", "CON.zrs", "lpt1.zrs", "prn.zrs"})
        WriteFile(name, "text a\r\n");
    RunResult r = RunCompiler({"*.zrs"});
    EXPECT_EQ(r.exitCode, 0);
    EXPECT_EQ(Visible(r.out),
              Visible(done("a.zrs", "a", "Line 1") + done("CON.zrs", "CON", "Line 1") +
                      done("lpt1.zrs", "lpt1", "Line 1") + done("prn.zrs", "prn", "Line 1")));
    for (const char *zrc : {"a.zrc", "CON.zrc", "lpt1.zrc", "prn.zrc"})
        EXPECT_TRUE(FileIsThere(zrc)) << zrc;
}

// A merged file or a response file that is a character device on the host
// is refused once open; a pipe is read as a file is.
TEST(HostileRun, CharacterDevicesAreNoInput) {
    ResetWorkFolder();
    std::error_code ec;
    std::filesystem::create_symlink("/dev/zero", WorkFolder() + "/zero.zrs", ec);
    ASSERT_FALSE(ec) << ec.message();
    WriteFile("demo.zrs", "scriptmerge 'zero'\r\ntext a\r\n");
    RunResult merged = RunCompiler({"demo"});
    EXPECT_EQ(merged.exitCode, 1);
    EXPECT_TRUE(EndsWith(merged.out, "\n\nERROR Source Is A Device: zero.zrs\n"))
        << Visible(merged.out);
    EXPECT_FALSE(FileIsThere("demo.zrc"));

    RunResult response = RunCompiler({"@/dev/null"});
    EXPECT_EQ(response.exitCode, 1);
    EXPECT_TRUE(EndsWith(response.out, "'@' FILE IS A DEVICE!\n")) << Visible(response.out);

    // A response file that is a pipe still names what to compile.
    WriteFile("demo.zrs", "text a\r\n");
    int fds[2];
    ASSERT_EQ(pipe(fds), 0);
    ASSERT_EQ(write(fds[1], "demo\n", 5), 5);
    close(fds[1]);
    RunResult piped = RunCompiler({"@/dev/fd/" + std::to_string(fds[0])});
    close(fds[0]);
    EXPECT_EQ(piped.exitCode, 0) << Visible(piped.out);
    EXPECT_TRUE(FileIsThere("demo.zrc"));
}

} // namespace
