// CreateProcessA as the program uses it, on Windows: the "cmd /c" line is
// split by the layer and the program started directly, so no interpreter
// ever acts on a byte of it; the layer opens the output file itself.
#include <cstdio>
#include <string>

#include "platform/shared.h"
#include "platform/testing.h"
#include "platform/win32.h"

namespace {

BOOL Refuse(DWORD code) {
    SetLastError(code);
    return FALSE;
}

bool IsFullPath(const std::string &path) {
    return path.size() >= 3 &&
           ((path[0] >= 'a' && path[0] <= 'z') || (path[0] >= 'A' && path[0] <= 'Z')) &&
           path[1] == ':' && path[2] == '\\';
}

// The file a program word names: the name as given, else with ".exe".
bool ResolveProgram(const std::string &program, std::string *file) {
    if (!IsFullPath(program))
        return Refuse(ERROR_FILE_NOT_FOUND);
    for (const char *suffix : {"", ".exe"}) {
        std::string name = program + suffix;
        DWORD attributes = GetFileAttributesA(name.c_str());
        if (attributes == INVALID_FILE_ATTRIBUTES)
            continue;
        if (attributes & FILE_ATTRIBUTE_DIRECTORY)
            return Refuse(ERROR_ACCESS_DENIED);
        *file = name;
        return true;
    }
    return Refuse(ERROR_FILE_NOT_FOUND);
}

} // namespace

BOOL PlatformCreateProcessA(LPCSTR applicationName, LPSTR commandLine,
                            LPSECURITY_ATTRIBUTES processAttributes,
                            LPSECURITY_ATTRIBUTES threadAttributes, BOOL inheritHandles,
                            DWORD creationFlags, LPVOID environment, LPCSTR currentDirectory,
                            LPSTARTUPINFOA startupInfo, LPPROCESS_INFORMATION processInformation) {
    (void)inheritHandles;
    if (!commandLine || !startupInfo || !processInformation)
        return Refuse(ERROR_INVALID_PARAMETER);
    if (applicationName || processAttributes || threadAttributes || environment ||
        currentDirectory || (creationFlags != 0 && creationFlags != NORMAL_PRIORITY_CLASS))
        return Refuse(ERROR_NOT_SUPPORTED);
    zrcommandline parsed;
    if (!PlatformParseCommandLine(commandLine, &parsed))
        return Refuse(ERROR_NOT_SUPPORTED);

    // As the interpreter does it: the output file first, then the program.
    HANDLE output = INVALID_HANDLE_VALUE;
    if (parsed.redirected) {
        SECURITY_ATTRIBUTES inherit = {sizeof inherit, nullptr, TRUE};
        output = CreateFileA(parsed.output.c_str(), GENERIC_WRITE, FILE_SHARE_READ, &inherit,
                             CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
        if (output == INVALID_HANDLE_VALUE)
            return FALSE;
    }
    std::string program;
    if (!ResolveProgram(parsed.program, &program)) {
        DWORD error = GetLastError();
        if (output != INVALID_HANDLE_VALUE)
            CloseHandle(output);
        return Refuse(error);
    }
    std::string line;
    for (const std::string &word : parsed.argv)
        PlatformAppendQuotedArgument(word, &line);

    STARTUPINFOA start = {};
    start.cb = sizeof start;
    start.dwFlags = STARTF_USESTDHANDLES;
    start.hStdInput = GetStdHandle(STD_INPUT_HANDLE);
    start.hStdOutput = output != INVALID_HANDLE_VALUE ? output : GetStdHandle(STD_OUTPUT_HANDLE);
    start.hStdError = GetStdHandle(STD_ERROR_HANDLE);
    fflush(stdout);
    fflush(stderr);
    BOOL started = (CreateProcessA)(program.c_str(), &line[0], nullptr, nullptr, TRUE,
                                    creationFlags, nullptr, nullptr, &start, processInformation);
    DWORD error = GetLastError();
    if (output != INVALID_HANDLE_VALUE)
        CloseHandle(output);
    return started ? TRUE : Refuse(error);
}
