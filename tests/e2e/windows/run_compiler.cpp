// RunCompiler on Windows: the test build started in the folder asked for,
// its streams to files, and a run that hangs ended after kRunSeconds. The
// console streams are text mode there: CR LF reads back as LF, so the texts
// compare with those of the other hosts.
#include "tests/e2e/harness.h"
#include "tests/support/windows/command_line.h"

#include <windows.h>

#include <fstream>
#include <sstream>

namespace {

std::string Slurp(const std::string &path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream all;
    all << in.rdbuf();
    return FoldCrLf(all.str());
}

} // namespace

RunResult RunCompiler(const std::vector<std::string> &arguments, const std::string &cwd,
                      unsigned long long addressSpace) {
    // A limit on the address space is a POSIX resource limit; the test that
    // asks for one is not run on Windows.
    (void)addressSpace;
    std::string outPath = TestCRoot() + "\\stdout.txt";
    std::string errPath = TestCRoot() + "\\stderr.txt";
    std::string dir = TestCRoot() + "\\" + cwd;
    HANDLE out = OpenInheritable(outPath.c_str(), GENERIC_WRITE, CREATE_ALWAYS);
    HANDLE err = OpenInheritable(errPath.c_str(), GENERIC_WRITE, CREATE_ALWAYS);
    HANDLE in = OpenInheritable("NUL", GENERIC_READ, OPEN_EXISTING);
    STARTUPINFOA start = {};
    start.cb = sizeof start;
    start.dwFlags = STARTF_USESTDHANDLES;
    start.hStdInput = in;
    start.hStdOutput = out;
    start.hStdError = err;
    std::string line;
    PlatformAppendQuotedArgument(ZR_TEST_BINARY, &line);
    for (const std::string &a : arguments)
        PlatformAppendQuotedArgument(a, &line);
    PROCESS_INFORMATION process = {};
    RunResult result{121, "", ""};
    // Wine on a loaded machine now and then fails to start a process at all;
    // that says nothing of the program, so the start is tried again.
    BOOL started = FALSE;
    for (int attempt = 0; attempt < 5 && !started; attempt++) {
        if (attempt > 0)
            Sleep(200);
        started = (CreateProcessA)(ZR_TEST_BINARY, &line[0], nullptr, nullptr, TRUE, 0, nullptr,
                                   dir.c_str(), &start, &process);
    }
    DWORD startError = started ? 0 : GetLastError();
    CloseHandle(out);
    CloseHandle(err);
    CloseHandle(in);
    if (started) {
        if (WaitForSingleObject(process.hProcess, kRunSeconds * 1000) == WAIT_TIMEOUT) {
            // As the other hosts report a run ended by the alarm.
            TerminateProcess(process.hProcess, 142);
            WaitForSingleObject(process.hProcess, INFINITE);
        }
        DWORD code = 121;
        GetExitCodeProcess(process.hProcess, &code);
        result.exitCode = (int)code;
        CloseHandle(process.hProcess);
        CloseHandle(process.hThread);
    }
    result.out = Slurp(outPath);
    result.err = Slurp(errPath);
    if (!started)
        result.err +=
            "(the test could not start the program: error " + std::to_string(startError) + ")";
    return result;
}
