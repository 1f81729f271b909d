// libFuzzer target over the source reader: the input is a script whose
// scriptreplace and scriptmerge directives are applied (merged names are
// files of a scratch folder), then split into statements. A fatal report is
// an answer; every buffer must stay within the length limit and end in its
// zero bytes. Every input, refused or not, leaves the heap as it found it.
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>

#include "compiler/driver.h"
#include "compiler/source.h"
#include "compiler/testing.h"
#include "fuzz/fuzz_check.h"
#include "runtime/zrruntime.h"
#include "runtime/zrruntime_internal.h"

namespace {

std::string s_Folder; // program form, ending in '\'
uint64_t s_Blocks;    // heap blocks held between inputs

// A merge may only name a file of the scratch folder: a name with a drive,
// a folder or a parent would reach any file of the machine.
bool MergesStayInside(const std::string &text) {
    size_t at = 0;
    for (;;) {
        size_t found = std::string::npos;
        for (size_t i = at; i + 11 <= text.size(); i++)
            if (strncasecmp(text.c_str() + i, "scriptmerge", 11) == 0) {
                found = i;
                break;
            }
        if (found == std::string::npos)
            return true;
        size_t end = text.find_first_of("\r\n", found);
        std::string rest =
            text.substr(found, end == std::string::npos ? std::string::npos : end - found);
        if (rest.find_first_of(":\\/") != std::string::npos)
            return false;
        at = found + 11;
    }
}

int LoadAndSplit(const uint8_t *data, size_t size);

} // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***) {
    SetFatalCapture(true);
    ZR_ItemsInit(0);
    std::filesystem::path dir =
        std::filesystem::temp_directory_path() / ("zrfuzz-source-" + std::to_string(getpid()));
    std::filesystem::create_directories(dir);
    std::ofstream(dir / "a.zrs", std::ios::binary) << "text a\r\nscriptmerge \"b\"\r\n";
    std::ofstream(dir / "b.zrs", std::ios::binary) << "scriptreplace \"t\" 'T$0'\r\ntext b\r\n";
    s_Folder = "C:" + dir.string() + "/";
    for (char &c : s_Folder)
        if (c == '/')
            c = '\\';
    // What the reader keeps for the whole run (the rule search's match
    // block) is made by a first load, before the blocks are counted.
    static const char kWarmUp[] = "scriptmerge a\r\ntext t\r\n";
    LoadAndSplit(reinterpret_cast<const uint8_t *>(kWarmUp), sizeof kWarmUp - 1);
    s_Blocks = ZR_MemLiveCount();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    LoadAndSplit(data, size);
    CHECK(ZR_MemLiveCount() == s_Blocks);
    return 0;
}

namespace {

int LoadAndSplit(const uint8_t *data, size_t size) {
    std::string text((const char *)data, size);
    if (!MergesStayInside(text))
        return 0;
    FILE *file = fmemopen(text.empty() ? nullptr : &text[0], text.size(), "rb");
    if (file == nullptr)
        return 0;
    char *buffer = nullptr;
    int64_t length = 0;
    try {
        std::string path = s_Folder + "fuzz.zrs";
        LoadSource(file, path.c_str(), s_Folder.c_str(), &buffer, &length);
        CHECK(length >= 0 && length <= ZR_MAX_SOURCE_LENGTH);
        CHECK(buffer[length] == 0);
        char *position = buffer;
        int32_t first = 0, line = 1;
        while (char *statement = GetNextStatement(&position, &first, &line)) {
            CHECK(position >= buffer && position <= buffer + length);
            ZR_MemFree(statement);
        }
    } catch (const zrfatalerror &error) {
        CHECK(!error.message.empty());
    }
    ZR_MemFree(buffer);
    return 0;
}

} // namespace
