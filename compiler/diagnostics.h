// The run's diagnostics: where the run is (the statement records, the line
// counters), the listing a fatal error still writes, and the one fatal error
// path that every compile error ends in.
#ifndef ZR_COMPILER_DIAGNOSTICS_H
#define ZR_COMPILER_DIAGNOSTICS_H

#include <cstdint>
#include <string>

// One record per statement read in the run; the newest 32 or more are kept,
// the error box shows the last 32.
struct zrstmtrecord {
    char *text;
    size_t capacity; // of the text's block, reused by later records
    uint32_t line;
    uint8_t opened;
    uint32_t openDepth;
    uint8_t closed;
    uint32_t closeDepth;
};

// The error box shows this many of the newest statement records. The
// records, the line counters and the listing a fatal report writes are in
// the compile state (compiler/compilestate.h).
const int32_t kStatementRecordsShown = 32;

// The record of the index-th statement of the run (from 0), or null when it
// is no longer kept.
zrstmtrecord *StatementRecordAt(int32_t index);
// Statements read in the run.
int32_t StatementRecordCount(void);
// Adds the record of a statement just read (a copy of its text, the line
// counter after it).
void AppendStatementRecord(const char *text, uint32_t line);
// The record of the statement read last, or null before the first.
zrstmtrecord *NewestStatementRecord(void);
int32_t CurrentLineCounter(void);

// Reports a compile error (console, .log while a listing exists, box) and ends
// the process with exit code 1.
[[noreturn]] void ReportFatal(const char *message, const char *detail);

// Ends the process with exit code 3 through the buffer-growth exception,
// which CompilerMain catches.
[[noreturn]] void FatalOutOfMemory(void);

// Appends text with each TAB as eight blanks, stopping once limit bytes
// were added.
void ExpandTabs(std::string &destination, const char *text, size_t limit = SIZE_MAX);

// Pure pieces of the report, kept apart so they can be tested.
// The detail as the console and the box caption show it: its first two
// lines, at most kFatalDetailChars bytes.
const size_t kFatalDetailChars = 8192;
std::string FatalDetailCopy(const char *detail);
// The console lines of the report, given the detail copy.
std::string FatalConsoleText(const char *message, const std::string &detailCopy,
                             int32_t statementLine);
// The box shows the last 32 statements, each cut after kBoxStatementChars
// characters (and the whole after kBoxChars), a cut marked " ...".
const size_t kBoxStatementChars = 1024;
const size_t kBoxChars = 64 * 1024;
std::string FatalBoxText(const char *message, int32_t statementLine, const zrstmtrecord *records,
                         int32_t count);
// The box's caption: the detail copy, cut as a statement is.
std::string FatalBoxCaption(const std::string &detailCopy);

#endif
