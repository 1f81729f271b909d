// Builds the player's build folder (C:\Morvenlith\Release) under a host C:
// root for the modular build tests.
#ifndef ZR_TESTS_SUPPORT_PLAYER_FOLDER_H
#define ZR_TESTS_SUPPORT_PLAYER_FOLDER_H

#include <string>
#include <utility>
#include <vector>

struct zrplayerfolder {
    std::vector<std::string> coreObjects{"zrmain.obj"};
    // Each gets no_<name>.obj and yes_<name>.obj.
    std::vector<std::string> modules{"print"};
    bool resource = true;       // zrplay.res
    bool libraries = true;      // the 18 system libraries, Tolvane32, zlib, RSA
    bool commandObjects = true; // cmd_<name>.obj for commands 1-1490
    bool standIns = true;       // ml and link, copied with mode 0755
    // Names left out after everything else is made.
    std::vector<std::string> omit;
    // Further files: name and content.
    std::vector<std::pair<std::string, std::string>> extra;
    // Names made read-only, and names made as folders instead of files.
    std::vector<std::string> readOnly;
    std::vector<std::string> folders;
    // ml.fail / link.fail with this content when set.
    bool mlFails = false;
    std::string mlFail;
    bool linkFails = false;
    std::string linkFail;
};

// "<cRoot>/Morvenlith/Release": its old content removed, then laid out as
// asked. Empty when something could not be made.
std::string BuildPlayerFolder(const std::string &cRoot, const zrplayerfolder &layout);

// The 21 libraries of a build, without the folder and in link order.
std::vector<std::string> PlayerLibraryNames();

#endif
