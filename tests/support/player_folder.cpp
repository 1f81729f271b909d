#include "tests/support/player_folder.h"

#include <sys/stat.h>
#include <unistd.h>

#include <fstream>
#include <sstream>

#include "compiler/commands.h"
#include "tests/support/scratch.h"

namespace {

bool Write(const std::string &path, const std::string &bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    return out.good();
}

bool CopyExecutable(const std::string &from, const std::string &to) {
    std::ifstream in(from, std::ios::binary);
    if (!in)
        return false;
    std::ostringstream all;
    all << in.rdbuf();
    // A copy, not a link: the stand-ins locate themselves by their own path.
    return Write(to, all.str()) && chmod(to.c_str(), 0755) == 0;
}

} // namespace

std::vector<std::string> PlayerLibraryNames() {
    return {"libcmt.lib",   "oldnames.lib", "kernel32.lib", "gdi32.lib",     "comdlg32.lib",
            "advapi32.lib", "shell32.lib",  "winmm.lib",    "user32.lib",    "version.lib",
            "wsock32.lib",  "msimg32.lib",  "uuid.lib",     "winspool.lib",  "ole32.lib",
            "oleaut32.lib", "odbc32.lib",   "odbccp32.lib", "Tolvane32.lib", "zlib.lib",
            "RSA.lib"};
}

std::string BuildPlayerFolder(const std::string &cRoot, const zrplayerfolder &layout) {
    std::string top = cRoot + "/Morvenlith";
    std::string folder = top + "/Release";
    RemoveTree(folder);
    mkdir(top.c_str(), 0777);
    if (mkdir(folder.c_str(), 0777) != 0)
        return "";
    std::vector<std::pair<std::string, std::string>> files;
    for (const std::string &name : layout.coreObjects)
        files.push_back({name, "core " + name + "\r\n"});
    for (const std::string &module : layout.modules) {
        files.push_back({"no_" + module + ".obj", "no " + module + "\r\n"});
        files.push_back({"yes_" + module + ".obj", "yes " + module + "\r\n"});
    }
    if (layout.resource)
        files.push_back({"zrplay.res", "resource\r\n"});
    if (layout.libraries)
        for (const std::string &name : PlayerLibraryNames())
            files.push_back({name, name + "\r\n"});
    if (layout.commandObjects)
        for (int n = 1; n <= 1490; ++n)
            files.push_back({std::string("cmd_") + CommandTable[n] + ".obj", ""});
    for (const auto &file : layout.extra)
        files.push_back(file);
    if (layout.mlFails)
        files.push_back({"ml.fail", layout.mlFail});
    if (layout.linkFails)
        files.push_back({"link.fail", layout.linkFail});
    for (const auto &file : files) {
        bool omitted = false;
        for (const std::string &name : layout.omit)
            omitted = omitted || name == file.first;
        if (!omitted && !Write(folder + "/" + file.first, file.second))
            return "";
    }
    if (layout.standIns) {
        for (const auto &tool :
             {std::make_pair("ml", ZR_STANDIN_ML), std::make_pair("link", ZR_STANDIN_LINK)}) {
            bool omitted = false;
            for (const std::string &name : layout.omit)
                omitted = omitted || name == tool.first;
            if (!omitted && !CopyExecutable(tool.second, folder + "/" + tool.first))
                return "";
        }
    }
    for (const std::string &name : layout.folders) {
        std::string path = folder + "/" + name;
        unlink(path.c_str());
        if (mkdir(path.c_str(), 0777) != 0)
            return "";
    }
    for (const std::string &name : layout.readOnly) {
        std::string path = folder + "/" + name;
        struct stat st;
        if (stat(path.c_str(), &st) != 0 && !Write(path, "old " + name + "\r\n"))
            return "";
        if (chmod(path.c_str(), 0444) != 0)
            return "";
    }
    return folder;
}
