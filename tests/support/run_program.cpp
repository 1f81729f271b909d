/*
 * Starts a host program with posix_spawnp, with no shell in between, and gathers what it writes
 * through one pipe. RunProgram builds the child's descriptor table from spawn file actions: input
 * from /dev/null, output to the pipe or a file, and errors to the pipe, to /dev/null or left as
 * they are. It then builds argv and envp as null-terminated pointer arrays over local string
 * copies, reads the pipe to its end and only then reaps the child. SetHostVariable and
 * RemoveHostVariable change the test's own environ, which Environment copies on every later start.
 */
#include "tests/support/run_program.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdlib>

extern char **environ;

namespace {

// The test's environment with the given NAME=value entries in place of
// any of the same name.
std::vector<std::string> Environment(const std::vector<std::string> &changes) {
    std::vector<std::string> all;
    for (char **entry = environ; *entry; ++entry) {
        std::string text = *entry;
        // The name keeps its '=', so "PATH=" does not match a change "PATHX=1". An entry with no
        // '=' gets npos + 1 = 0 and an empty name, which every change matches, so such an entry is
        // dropped whenever any change is given.
        std::string name = text.substr(0, text.find('=') + 1);
        bool replaced = false;
        for (const std::string &change : changes)
            replaced = replaced || change.compare(0, name.size(), name) == 0;
        if (!replaced)
            all.push_back(text);
    }
    // The changes go last, in the order given, after the surviving entries.
    all.insert(all.end(), changes.begin(), changes.end());
    return all;
}

// The pointers aim into the buffers of texts, so texts must outlive the result and must not be
// resized; the final null ends the array as exec expects.
std::vector<char *> Pointers(std::vector<std::string> &texts) {
    std::vector<char *> pointers;
    for (std::string &text : texts)
        pointers.push_back(&text[0]);
    pointers.push_back(nullptr);
    return pointers;
}

} // namespace

ProgramRun RunProgram(const std::vector<std::string> &arguments, const ProgramOptions &options) {
    // 127 is what the caller sees when the arguments are empty, the pipe cannot be made or the
    // spawn fails.
    ProgramRun run{127, ""};
    int pipeEnds[2];
    // O_CLOEXEC keeps the parent's pipe ends out of the child; the dup2 actions make fresh
    // descriptors 1 and 2 without that flag, so the child holds only those copies.
    if (arguments.empty() || pipe2(pipeEnds, O_CLOEXEC) != 0)
        return run;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // With input from /dev/null, a program that reads standard input sees end of file at once
    // instead of waiting on the test.
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    if (options.outputFile.empty())
        posix_spawn_file_actions_adddup2(&actions, pipeEnds[1], 1);
    else
        posix_spawn_file_actions_addopen(&actions, 1, options.outputFile.c_str(),
                                         O_WRONLY | O_CREAT | O_TRUNC, 0644);
    // Inherited adds no action, so descriptor 2 stays the test's own.
    if (options.errors == ErrorStream::Captured)
        posix_spawn_file_actions_adddup2(&actions, pipeEnds[1], 2);
    else if (options.errors == ErrorStream::Discarded)
        posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);

    // Copies give Pointers writable buffers, since posix_spawnp takes char *const arrays.
    std::vector<std::string> argumentTexts = arguments;
    std::vector<std::string> environmentTexts = Environment(options.environment);
    std::vector<char *> argv = Pointers(argumentTexts);
    std::vector<char *> envp = Pointers(environmentTexts);
    pid_t pid;
    int started = posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    // The parent's write end must close before reading, or read never returns 0 while the parent
    // itself still holds a writer.
    close(pipeEnds[1]);
    if (started == 0) {
        char buffer[4096];
        ssize_t got;
        // The pipe is drained before waitpid, so a child that fills the pipe buffer cannot block
        // forever. End of file comes once every holder of the write end has closed it; EINTR
        // retries, and any other error stops reading.
        while ((got = read(pipeEnds[0], buffer, sizeof buffer)) != 0) {
            if (got > 0)
                run.out.append(buffer, size_t(got));
            else if (errno != EINTR)
                break;
        }
        int status = 0;
        while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
        }
        // exit(3) gives 3; a program killed by signal 9 gives 128 + 9 = 137.
        run.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    }
    close(pipeEnds[0]);
    return run;
}

// Errors are inherited, so the program's diagnostics show in the test log. A failed exit adds a
// non-fatal failure naming arguments[0], and the output is still returned.
std::string Capture(const std::vector<std::string> &arguments) {
    ProgramOptions options;
    options.errors = ErrorStream::Inherited;
    ProgramRun run = RunProgram(arguments, options);
    EXPECT_EQ(0, run.exitCode) << arguments[0];
    return run.out;
}

void SetHostVariable(const char *name, const char *value) {
    // The third argument 1 replaces any existing value.
    setenv(name, value, 1);
}

void RemoveHostVariable(const char *name) {
    unsetenv(name);
}

void StdoutToStderr() {
    dup2(STDERR_FILENO, STDOUT_FILENO);
}
