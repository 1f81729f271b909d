// Test seams of the compiler: never used by the program itself.
#ifndef ZR_COMPILER_TESTING_H
#define ZR_COMPILER_TESTING_H

#include <cstdint>
#include <string>

// What a captured fatal report carries: its message, its detail as passed
// (hasDetail false for none) and the console text it would have printed.
struct zrfatalerror {
    std::string message;
    std::string detail;
    bool hasDetail;
    std::string console;
};

// On: ReportFatal composes its console text and throws zrfatalerror instead
// of printing, writing the .log, showing the box and ending the process.
// The state it interrupted is left as it was; ResetCompilerRun clears it.
void SetFatalCapture(bool on);

// The state of a new run: all of g_State (compiler/compilestate.h), the
// per-file part and the rest.
void ResetCompilerRun(void);

// The windows the replace rules search in: the first of a search and the
// largest over all starts (they grow from the first). Small ones cut the text
// at every kind of place; 0, 0 gives the program's own.
void SetReplaceWindowsForTesting(int64_t first, int64_t quiet);

#endif
