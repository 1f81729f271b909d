// Placing a test program's own path: its drive is mapped so that the folder
// of the path it was started under is the folder it lies in.
#include <string>

#include "platform/internal.h"

bool PlatformPlaceProgramPath(const std::string &programPath, std::string *why) {
    size_t slash = programPath.rfind('\\');
    if (programPath.size() < 3 || programPath[1] != ':' || slash == std::string::npos) {
        *why = "the program name is no full path";
        return false;
    }
    // "\Morvenlith\Release" as a host tail.
    std::string tail = programPath.substr(2, slash - 2);
    for (char &c : tail)
        if (c == '\\')
            c = '/';
    std::string hostFolder;
    if (!PlatformProgramHostPath(&hostFolder)) {
        *why = "cannot locate the running program";
        return false;
    }
    hostFolder.resize(hostFolder.rfind('/'));
    if (hostFolder.size() < tail.size() ||
        PlatformFoldLower(hostFolder.substr(hostFolder.size() - tail.size())) !=
            PlatformFoldLower(tail)) {
        *why = "the program name does not match where the program lies";
        return false;
    }
    std::string root = hostFolder.substr(0, hostFolder.size() - tail.size());
    PlatformSetDriveRoot(programPath[0], root.empty() ? "/" : root.c_str());
    return true;
}
