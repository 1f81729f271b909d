// RunCompiler on POSIX hosts: fork, the streams to files, an address-space
// limit when asked, and an alarm for a run that hangs.
#include "harness.h"

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <sstream>

static std::string Slurp(const std::string &path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream all;
    all << in.rdbuf();
    return all.str();
}

RunResult RunCompiler(const std::vector<std::string> &arguments, const std::string &cwd,
                      unsigned long long addressSpace) {
    std::string outPath = TestCRoot() + "/stdout.txt";
    std::string errPath = TestCRoot() + "/stderr.txt";
    std::string dir = TestCRoot() + "/" + cwd;
    pid_t pid = fork();
    if (pid == 0) {
        int out = open(outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        int err = open(errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        int in = open("/dev/null", O_RDONLY);
        if (out < 0 || err < 0 || in < 0 || chdir(dir.c_str()) != 0)
            _exit(120);
        dup2(in, 0);
        dup2(out, 1);
        dup2(err, 2);
        if (addressSpace) {
            struct rlimit limit = {addressSpace, addressSpace};
            setrlimit(RLIMIT_AS, &limit);
        }
        // A run that hangs ends as killed by SIGALRM (exit code 142), not
        // as a test that never finishes.
        alarm(kRunSeconds);
        std::vector<char *> argv;
        argv.push_back(const_cast<char *>(ZR_TEST_BINARY));
        for (const std::string &a : arguments)
            argv.push_back(const_cast<char *>(a.c_str()));
        argv.push_back(nullptr);
        execv(ZR_TEST_BINARY, argv.data());
        _exit(121);
    }
    int status = 0;
    waitpid(pid, &status, 0);
    RunResult result;
    result.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    result.out = Slurp(outPath);
    result.err = Slurp(errPath);
    return result;
}
