// libFuzzer target over the module reader: any file loads or is refused, and
// every resource found lies inside the file (the sanitizers check each byte
// read).
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "platform/win32.h"

namespace {

// Makes a unique empty file with mkstemp and closes its descriptor so only the name is kept;
// aborts when no file can be made, since no input could run without it.
std::string ScratchFile() {
    char path[] = "/tmp/zr_pe_fuzz_XXXXXX";
    int fd = mkstemp(path);
    if (fd < 0)
        abort();
    close(fd);
    return path;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    // Made once per process; each input overwrites the same file.
    static const std::string path = ScratchFile();
    FILE *f = fopen(path.c_str(), "wb");
    if (!f)
        return 0;
    if (size)
        fwrite(data, 1, size, f);
    fclose(f);
    // The host path is written in Windows form, with a drive prefix and backslashes, for the
    // layer's LoadLibraryExA to translate back.
    std::string name = "Z:" + path;
    for (char &c : name)
        if (c == '/')
            c = '\\';
    HMODULE module = LoadLibraryExA(name.c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE);
    if (!module)
        return 0;
    // Mixes string names, integer ids through MAKEINTRESOURCEA and "#n" texts, so both ways of
    // naming a resource are looked up.
    const LPCSTR types[] = {"PNG", MAKEINTRESOURCEA(3), MAKEINTRESOURCEA(10), "#16"};
    const LPCSTR names[] = {"LOGO", "QM", MAKEINTRESOURCEA(1), "#7"};
    // Volatile, so the byte reads below are kept and the sanitizers see each one.
    volatile uint8_t sum = 0;
    for (LPCSTR type : types) {
        for (LPCSTR resourceName : names) {
            HRSRC found = FindResourceA(module, resourceName, type);
            if (!found)
                continue;
            DWORD n = SizeofResource(module, found);
            const uint8_t *bytes =
                static_cast<const uint8_t *>(LockResource(LoadResource(module, found)));
            for (DWORD i = 0; i < n; ++i)
                sum = uint8_t(sum + bytes[i]);
        }
    }
    FreeLibrary(module);
    return 0;
}
