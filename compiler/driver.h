// The compile driver: main's steps, the loop over the script names and the
// per-file compile. The fatal report and the statement records it shows are
// in compiler/diagnostics.h.
#ifndef ZR_COMPILER_DRIVER_H
#define ZR_COMPILER_DRIVER_H

#include <cstdint>
#include <string>

// As read at start, no trailing '\' added.
extern std::string g_CurrentDirectory;

int CompilerMain(int argc, char **argv);
void CompileAll(int argc, char **argv, uint8_t modular);
// lastFile: the run ends with this file, so what spans files must be closed.
// processEnds: the process ends after it too, which frees the file's item
// store at once, so it is left as it is.
void CompileFile(const char *sourcePath, const char *zrcPath, const char *logPath,
                 bool lastFile = true, bool processEnds = false);

// The path a _line record names, before quoting.
std::string LineRecordPath(const char *sourceName, const char *currentDirectory);
// Number of TABs put before the source comment, given the bytes of the line so far.
int CommentTabCount(const char *lineStart, const char *lineEnd);

#endif
