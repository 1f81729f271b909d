// Runs the test build of zrcomp (whose C: is a scratch folder) in C:\w and
// captures what it does.
#ifndef ZR_TESTS_E2E_HARNESS_H
#define ZR_TESTS_E2E_HARNESS_H

#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include "tests/support/run_program.h"

struct RunResult {
    int exitCode;
    std::string out;
    std::string err;
};

// The host folder of the test build's C:.
std::string TestCRoot();

// The host folder of C:\w, emptied (and made) by ResetWorkFolder.
std::string WorkFolder();
void ResetWorkFolder();

void WriteFile(const std::string &relative, const std::string &bytes);
bool ReadFile(const std::string &relative, std::string *bytes);
bool FileIsThere(const std::string &relative);

// The longest a run may take, sanitizers and a loaded machine included.
const unsigned kRunSeconds = 120;

// Runs zrcomp with the arguments in host form, from C:\w (or from the given
// subfolder of the C: root).
// addressSpace, when not 0, limits the child's address space (bytes).
RunResult RunCompiler(const std::vector<std::string> &arguments, const std::string &cwd = "w",
                      unsigned long long addressSpace = 0);

// The message-box frame the layer writes to standard error.
std::string BoxFrame(const std::string &caption, const std::string &text);

// Shows control bytes, so failures are readable.
std::string Visible(const std::string &bytes);

extern const std::string CRLF;

// One listing line: the _line record (when there is code), the code, the
// TABs up to column 80 and the source comment.
std::string ListingLine(const std::string &quotedPath, int line, const std::string &code,
                        const std::string &source);

// Checks the compiled script (relative to C:\w) with gzip -t and zrcdump,
// and its _line words against the _line records of the listing. Empty when
// they agree, else what differs.
std::string CheckCompiledScript(const std::string &zrcRelative, const std::string &log);

// Empty when every jump of the decoded script (relative to C:\w) leads to a
// label defined exactly once and the script holds as many labels and jumps
// as the listing; else what is wrong.
std::string CheckJumps(const std::string &zrcRelative, const std::string &log);

bool EndsWith(const std::string &text, const std::string &end);

// The name of a file of C:\w as the listing quotes it.
std::string Quoted(const std::string &name);

// One statement of a script and the code its listing line must show.
struct ScriptLine {
    std::string code;
    std::string source;
};
// The exact .log of NAME.zrs holding the lines, and that source itself.
std::string ScriptListing(const std::string &name, const std::vector<ScriptLine> &lines);
std::string ScriptSource(const std::vector<ScriptLine> &lines);
// Compiles demo.zrs made of the lines in a fresh C:\w and checks exit code
// 0, the exact .log and the compiled script.
void ExpectScriptCompiles(const std::vector<ScriptLine> &lines);

// A source that must stop the compile: demo.zrs holds source, and the run
// ends with the report of text at the given line.
struct SourceFatalCase {
    const char *name;
    std::string source;
    int line;
    std::string text; // message[: detail]
};
void PrintTo(const SourceFatalCase &c, std::ostream *os);

// Compiles the case's source and checks the report's end, exit code 1 and
// that no compiled script was written.
void ExpectSourceFatal(const SourceFatalCase &c);

#endif
