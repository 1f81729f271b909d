#include "tests/support/player_folder.h"

#include <filesystem>
#include <fstream>
#include <sstream>

#include "compiler/commands.h"
#include "tests/support/scratch.h"

namespace fs = std::filesystem;

namespace {

bool Write(const std::string &path, const std::string &bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    // If the file could not be opened, the write does nothing and good() is false.
    return out.good();
}

bool CopyExecutable(const std::string &from, const std::string &to) {
    std::ifstream in(from, std::ios::binary);
    if (!in)
        return false;
    std::ostringstream all;
    // Reads the whole executable into memory before it is written out.
    all << in.rdbuf();
    // A copy, not a link: the stand-ins locate themselves by their own path.
    std::error_code ec;
    // Owner may read, write and run; group and others may read and run (0755).
    fs::perms mode = fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                     fs::perms::others_read | fs::perms::others_exec;
    if (!Write(to, all.str()))
        return false;
    // The file is written first; a permissions error still makes the copy count as failed.
    fs::permissions(to, mode, ec);
    return !ec;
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
    std::error_code ec;
    // The parent folder may already exist, so its error is ignored, but Release itself has to be
    // made fresh.
    fs::create_directory(top, ec);
    if (!fs::create_directory(folder, ec))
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
        // An omitted name is simply never written, which leaves it out however it was added.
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
            // Named as the build's programs are (".exe" on Windows).
            if (!omitted &&
                !CopyExecutable(tool.second, folder + "/" + tool.first + ZR_EXECUTABLE_SUFFIX))
                return "";
        }
    }
    for (const std::string &name : layout.folders) {
        std::string path = folder + "/" + name;
        // A file already written under the same name is removed so that the folder can take its
        // place.
        if (!fs::is_directory(path, ec))
            fs::remove(path, ec);
        if (!fs::create_directory(path, ec))
            return "";
    }
    for (const std::string &name : layout.readOnly) {
        std::string path = folder + "/" + name;
        // A read-only name that was not made by the steps above gets an "old <name>" file first.
        if (!fs::exists(path, ec) && !Write(path, "old " + name + "\r\n"))
            return "";
        if (!MakeHostReadOnly(path))
            return "";
    }
    return folder;
}
