// Shared pieces of the test-only stand-ins for the assembler and the linker.
// They take their arguments in Windows form, as the platform layer passes
// them, and reach files only through the layer.
#ifndef ZR_TOOLS_STANDIN_H
#define ZR_TOOLS_STANDIN_H

#include <string>

// Maps the drive of argv[0] so that argv[0]'s folder is the folder this
// executable runs from, and returns that folder in program form with its
// trailing '\'. Prints one line to standard error and exits 2 when the two
// do not agree.
std::string StandInSetUp(int argc, char **argv);

// Appends the arguments, joined by single blanks, and LF to tools.log in the
// folder.
void StandInRecord(const std::string &folder, int argc, char **argv);

bool StandInRead(const std::string &path, std::string *bytes);
bool StandInWrite(const std::string &path, const std::string &bytes);
bool StandInExists(const std::string &path);

// When <folder><name> exists: its bytes go to standard output, and the
// caller fails.
bool StandInFailRequested(const std::string &folder, const char *name);

// "<tool>: cannot open <path>" CR LF on standard output.
void StandInCannotOpen(const char *tool, const std::string &path);

#endif
