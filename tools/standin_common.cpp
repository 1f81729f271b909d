#include "tools/standin.h"

#include <cstdio>
#include <cstdlib>

#include "platform/crt.h"
#include "platform/testing.h"

namespace {

void Refuse(const char *why) {
    fprintf(stderr, "stand-in: %s\n", why);
    exit(2);
}

} // namespace

std::string StandInSetUp(int argc, char **argv) {
    if (argc < 1 || !argv[0])
        Refuse("no program name");
    std::string self = argv[0];
    size_t slash = self.rfind('\\');
    // For "C:\x\ml.exe", slash is 4, so the folder returned is "C:\x\" with its trailing
    // backslash.
    if (self.size() < 3 || self[1] != ':' || self[2] != '\\' || slash == std::string::npos)
        Refuse("the program name is no full path");
    std::string why;
    if (!PlatformPlaceProgramPath(self, &why))
        Refuse(why.c_str());
    // What a stand-in prints is compared byte for byte.
    PlatformBinaryStandardOutput();
    return self.substr(0, slash + 1);
}

void StandInRecord(const std::string &folder, int argc, char **argv) {
    std::string line;
    for (int i = 0; i < argc; ++i) {
        if (i > 0)
            line += ' ';
        line += argv[i];
    }
    line += '\n';
    // Append mode gives each run one more line; a log that cannot be opened is skipped without
    // error.
    FILE *log = PlatformFopen((folder + "tools.log").c_str(), "ab");
    if (!log)
        return;
    fwrite(line.data(), 1, line.size(), log);
    fclose(log);
}

bool StandInRead(const std::string &path, std::string *bytes) {
    FILE *file = PlatformFopen(path.c_str(), "rb");
    if (!file)
        return false;
    bytes->clear();
    char buffer[65536];
    size_t n;
    while ((n = fread(buffer, 1, sizeof buffer, file)) > 0)
        bytes->append(buffer, n);
    fclose(file);
    return true;
}

bool StandInWrite(const std::string &path, const std::string &bytes) {
    FILE *file = PlatformFopen(path.c_str(), "wb");
    if (!file)
        return false;
    bool ok = fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
    // A failed fclose counts too, since buffered bytes may only fail when flushed.
    return fclose(file) == 0 && ok;
}

bool StandInExists(const std::string &path) {
    FILE *file = PlatformFopen(path.c_str(), "rb");
    if (!file)
        return false;
    fclose(file);
    return true;
}

bool StandInFailRequested(const std::string &folder, const char *name) {
    std::string bytes;
    if (!StandInRead(folder + name, &bytes))
        return false;
    fwrite(bytes.data(), 1, bytes.size(), stdout);
    return true;
}

void StandInCannotOpen(const char *tool, const std::string &path) {
    printf("%s: cannot open %s\r\n", tool, path.c_str());
}
