// RunProgram on Windows: the argument vector quoted as the C runtime reads
// it back, standard output and error through a pipe (or standard output to a
// file), the extra environment entries on top of the test's own.
#include "tests/support/run_program.h"
#include "tests/support/windows/command_line.h"

#include <windows.h>

#include <gtest/gtest.h>

#include <cstring>
#include <io.h>

namespace {

// The test's environment block with the given NAME=value entries in place
// of any of the same name (names compare without case, as Windows does).
std::string Environment(const std::vector<std::string> &changes) {
    std::string block;
    char *all = GetEnvironmentStringsA();
    for (const char *entry = all; entry && *entry; entry += strlen(entry) + 1) {
        std::string text = entry;
        std::string name = text.substr(0, text.find('=', 1) + 1);
        bool replaced = false;
        for (const std::string &change : changes)
            replaced = replaced || _strnicmp(change.c_str(), name.c_str(), name.size()) == 0;
        if (!replaced)
            block.append(text).push_back('\0');
    }
    if (all)
        FreeEnvironmentStringsA(all);
    for (const std::string &change : changes)
        block.append(change).push_back('\0');
    block.push_back('\0');
    return block;
}

} // namespace

ProgramRun RunProgram(const std::vector<std::string> &arguments, const ProgramOptions &options) {
    ProgramRun run{127, ""};
    if (arguments.empty())
        return run;
    SECURITY_ATTRIBUTES inherit = {sizeof inherit, nullptr, TRUE};
    HANDLE readEnd = nullptr, writeEnd = nullptr;
    if (!CreatePipe(&readEnd, &writeEnd, &inherit, 0))
        return run;
    SetHandleInformation(readEnd, HANDLE_FLAG_INHERIT, 0);
    HANDLE input = OpenInheritable("NUL", GENERIC_READ, OPEN_EXISTING);
    HANDLE output = options.outputFile.empty()
                        ? writeEnd
                        : OpenInheritable(options.outputFile.c_str(), GENERIC_WRITE, CREATE_ALWAYS);
    HANDLE errors = options.errors == ErrorStream::Captured ? writeEnd
                    : options.errors == ErrorStream::Discarded
                        ? OpenInheritable("NUL", GENERIC_WRITE, OPEN_EXISTING)
                        : GetStdHandle(STD_ERROR_HANDLE);
    STARTUPINFOA start = {};
    start.cb = sizeof start;
    start.dwFlags = STARTF_USESTDHANDLES;
    start.hStdInput = input;
    start.hStdOutput = output;
    start.hStdError = errors;
    std::string line;
    for (const std::string &word : arguments)
        PlatformAppendQuotedArgument(word, &line);
    std::string environment = Environment(options.environment);
    PROCESS_INFORMATION process = {};
    BOOL started = (CreateProcessA)(nullptr, &line[0], nullptr, nullptr, TRUE, 0, &environment[0],
                                    nullptr, &start, &process);
    CloseHandle(writeEnd);
    CloseHandle(input);
    if (output != writeEnd)
        CloseHandle(output);
    if (options.errors == ErrorStream::Discarded)
        CloseHandle(errors);
    if (started) {
        char buffer[4096];
        DWORD got;
        while (ReadFile(readEnd, buffer, sizeof buffer, &got, nullptr) && got > 0)
            run.out.append(buffer, got);
        run.out = FoldCrLf(run.out);
        WaitForSingleObject(process.hProcess, INFINITE);
        DWORD code = 127;
        GetExitCodeProcess(process.hProcess, &code);
        run.exitCode = (int)code;
        CloseHandle(process.hProcess);
        CloseHandle(process.hThread);
    }
    CloseHandle(readEnd);
    return run;
}

std::string Capture(const std::vector<std::string> &arguments) {
    ProgramOptions options;
    options.errors = ErrorStream::Inherited;
    ProgramRun run = RunProgram(arguments, options);
    EXPECT_EQ(0, run.exitCode) << arguments[0];
    return run.out;
}

std::string FoldCrLf(const std::string &text) {
    std::string folded;
    for (size_t i = 0; i < text.size(); ++i)
        if (!(text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n'))
            folded.push_back(text[i]);
    return folded;
}

HANDLE OpenInheritable(const char *name, DWORD access, DWORD disposition) {
    SECURITY_ATTRIBUTES inherit = {sizeof inherit, nullptr, TRUE};
    return CreateFileA(name, access, FILE_SHARE_READ | FILE_SHARE_WRITE, &inherit, disposition,
                       FILE_ATTRIBUTE_NORMAL, nullptr);
}

// The process's environment block, which GetEnvironmentVariableA reads and
// CreateProcessA hands on.
void SetHostVariable(const char *name, const char *value) {
    SetEnvironmentVariableA(name, value);
}

void RemoveHostVariable(const char *name) {
    SetEnvironmentVariableA(name, nullptr);
}

// The runtime's _dup2 on descriptor 1 also makes the copy the process's
// standard output handle.
void StdoutToStderr() {
    _dup2(2, 1);
}
