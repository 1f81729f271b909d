// Reading and splitting must stay linear in the source size: compare the
// bytes-per-second figures of the two sizes of each benchmark.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include "compiler/driver.h"
#include "compiler/source.h"
#include "generate.h"
#include "platform/crt.h"
#include "runtime/zrruntime.h"

namespace fs = std::filesystem;

// Host path to program path (C: is the host root in this build).
static std::string ProgramPath(const fs::path &host) {
    std::string path = "C:" + host.string();
    for (char &c : path)
        if (c == '/')
            c = '\\';
    return path;
}

static fs::path Scratch(const char *name) {
    fs::path dir = fs::temp_directory_path() / ("zrbench-" + std::to_string(getpid())) / name;
    fs::create_directories(dir);
    return dir;
}

static void WriteText(const fs::path &path, const std::string &text) {
    std::ofstream(path, std::ios::binary).write(text.data(), (std::streamsize)text.size());
}

static void BM_LoadAndSplit(benchmark::State &state) {
    fs::path dir = Scratch("split");
    fs::path file = dir / "big.zrs";
    std::string text = GenerateSource((size_t)state.range(0));
    WriteText(file, text);
    std::string path = ProgramPath(file);
    std::string directory = ProgramPath(dir) + "\\";
    int64_t statements = 0;
    for (auto _ : state) {
        FILE *source = PlatformFopen(path.c_str(), "rb");
        char *buffer = nullptr;
        int64_t length = 0;
        LoadSource(source, path.c_str(), directory.c_str(), &buffer, &length);
        char *position = buffer;
        int32_t first = 0, line = 1;
        while (char *statement = GetNextStatement(&position, &first, &line)) {
            ZR_MemFree(statement);
            statements++;
        }
        ZR_MemFree(buffer);
    }
    state.SetBytesProcessed((int64_t)state.iterations() * (int64_t)text.size());
    state.counters["statements"] = (double)statements / (double)state.iterations();
}
BENCHMARK(BM_LoadAndSplit)->Arg(256 << 10)->Arg(2 << 20)->Unit(benchmark::kMillisecond);

// Reads the source text (its rules applied) from a file of its own in the
// named scratch folder, once per iteration.
static void LoadSourceEachIteration(benchmark::State &state, const char *folder,
                                    const std::string &text) {
    fs::path dir = Scratch(folder);
    fs::path file = dir / "rules.zrs";
    WriteText(file, text);
    std::string path = ProgramPath(file);
    std::string directory = ProgramPath(dir) + "\\";
    for (auto _ : state) {
        FILE *source = PlatformFopen(path.c_str(), "rb");
        char *buffer = nullptr;
        int64_t length = 0;
        LoadSource(source, path.c_str(), directory.c_str(), &buffer, &length);
        benchmark::DoNotOptimize(buffer);
        ZR_MemFree(buffer);
    }
    state.SetBytesProcessed((int64_t)state.iterations() * (int64_t)text.size());
}

// A replace rule that matches on every line and one that inserts before a
// letter, over a generated source at two sizes: the bytes per second of the
// two sizes show whether the rules stay linear.
static void BM_ScriptReplace(benchmark::State &state) {
    LoadSourceEachIteration(state, "replace",
                            "scriptreplace \"\\r\\n\" '$0$1$2'\r\nscriptreplace \"(?=x)\" 'y'\r\n" +
                                GenerateSource((size_t)state.range(0)));
}
BENCHMARK(BM_ScriptReplace)->Arg(256 << 10)->Arg(2 << 20)->Unit(benchmark::kMillisecond);

// Rules whose matches or lookaheads reach past the first search window (a
// string literal of 300 bytes, whole lines, a lookahead over a run of x's):
// searched in windows, their cost must stay linear too.
static void BM_ScriptReplaceLongMatches(benchmark::State &state) {
    std::string text = "scriptreplace '\"([^\"\\\\]|\\\\.)*\"' '\"$1\"'\r\n"
                       "scriptreplace '(?m)^.*$' '$0'\r\nscriptreplace '(?=x+y)' 'z'\r\n";
    std::string body = GenerateSource((size_t)state.range(0));
    for (size_t at = 0; at < body.size(); at += 4096) {
        at = body.find("\r\n", at);
        if (at == std::string::npos)
            break;
        body.insert(at + 2, "s = \"" + std::string(300, 'x') + "\"\r\n");
    }
    LoadSourceEachIteration(state, "replace-long", text + body);
}
BENCHMARK(BM_ScriptReplaceLongMatches)->Arg(256 << 10)->Arg(2 << 20)->Unit(benchmark::kMillisecond);

// A .qms script of raw lines in a folder of a few thousand files. Its marker
// line names "big.zrc", so the _line path asks for big.zrs, which is not
// there: that miss must not cost a scan of the folder per statement.
static void BM_CompileQmsInCrowdedFolder(benchmark::State &state) {
    fs::path dir = Scratch("crowded");
    for (int i = 0; i < 3000; i++)
        WriteText(dir / ("File" + std::to_string(i) + ".DAT"), "x");
    std::string text = "; MERGE SCRIPTbig.zrc\r\n";
    while (text.size() < (size_t)state.range(0))
        text += "(1 2 add)\r\n";
    WriteText(dir / "big.qms", text);
    // The compiler's progress text goes to /dev/null while it runs.
    fflush(stdout);
    int saved = dup(1);
    int null = open("/dev/null", O_WRONLY);
    dup2(null, 1);
    g_CurrentDirectory = ProgramPath(dir);
    std::string source = ProgramPath(dir / "BIG.QMS");
    std::string zrc = ProgramPath(dir / "big.zrc");
    std::string log = ProgramPath(dir / "big.log");
    for (auto _ : state)
        CompileFile(source.c_str(), zrc.c_str(), log.c_str());
    fflush(stdout);
    dup2(saved, 1);
    close(saved);
    close(null);
    state.SetBytesProcessed((int64_t)state.iterations() * (int64_t)text.size());
}
BENCHMARK(BM_CompileQmsInCrowdedFolder)
    ->Arg(64 << 10)
    ->Arg(512 << 10)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(5);
