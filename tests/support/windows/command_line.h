// Pieces of starting Windows programs that the test support shares.
#ifndef ZR_TESTS_SUPPORT_WINDOWS_COMMAND_LINE_H
#define ZR_TESTS_SUPPORT_WINDOWS_COMMAND_LINE_H

#include <windows.h>

#include <string>

#include "platform/shared.h"

// Console text of Windows programs ends its lines in CR LF: read back as LF,
// so that it compares with that of other hosts.
std::string FoldCrLf(const std::string &text);

// A file (or "NUL") opened for a child's standard stream.
HANDLE OpenInheritable(const char *name, DWORD access, DWORD disposition);

#endif
