// Hostile runs that stand on the POSIX host: a run killed by a signal at
// any moment, and a working folder built one chdir at a time past the host's
// path limit (fork, kill and the host's own folder calls). Left out on
// Windows, whose processes end by TerminateProcess and whose path limit is
// another.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <string>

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

} // namespace
