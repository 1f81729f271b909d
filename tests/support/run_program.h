// Host programs the tests run: an argument vector handed to the program as
// it is, no shell in between, so a path may hold any character.
#ifndef ZR_TESTS_SUPPORT_RUN_PROGRAM_H
#define ZR_TESTS_SUPPORT_RUN_PROGRAM_H

#include <string>
#include <vector>

struct ProgramRun {
    // The exit status; 128 + the signal when one ended the program; 127 when
    // it could not be started.
    int exitCode;
    // Standard output (when no output file was given) and standard error
    // (when captured), in the order the program wrote them.
    std::string out;
};

// Where the program's standard error goes.
enum class ErrorStream { Captured, Discarded, Inherited };

struct ProgramOptions {
    ErrorStream errors = ErrorStream::Captured;
    // When not empty, standard output is written to this file (made afresh).
    std::string outputFile;
    // NAME=value entries set on top of the test's own environment.
    std::vector<std::string> environment;
};

// Runs arguments[0], looked for on PATH, with standard input from /dev/null,
// and waits for it.
ProgramRun RunProgram(const std::vector<std::string> &arguments,
                      const ProgramOptions &options = ProgramOptions());

// The standard output of a program that must succeed: another exit adds a
// test failure. Standard error stays the test's own.
std::string Capture(const std::vector<std::string> &arguments);

// Sets (replacing any) or removes a variable of the test's own environment,
// which the programs it starts inherit.
void SetHostVariable(const char *name, const char *value);
void RemoveHostVariable(const char *name);

// Points the test's own standard output at its standard error (descriptor 1
// made a copy of 2), so a death test, which reads standard error, sees what
// the code under test prints.
void StdoutToStderr();

#endif
