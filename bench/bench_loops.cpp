// Loop statements must stay linear: in the number of loops (compare the
// loops-per-second figures of the two counts) and in the length of a FOR
// header (compare the bytes-per-second figures of the two lengths).
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "compiler/compilestate.h"
#include "compiler/loops.h"
#include "compiler/statement.h"
#include "runtime/zrruntime.h"

static const char *const s_LoopForms[][2] = {
    {"beginloop i 1 10", "next"},          {"beginloop 10", "next"},
    {"beginloop x in list", "next"},       {"for (x in arr) {", "}"},
    {"beginloop i 1 n step s", "endloop"}, {"beginloop x inarray arr to 5", "next"},
    {"for each (x in a.b)", "next"},
};

static void CompileAll(const std::vector<std::string> &statements) {
    ZR_ItemsInit(0);
    ResetCompilerRun();
    ResetCompilerState();
    for (const std::string &s : statements) {
        std::string copy = s;
        char *code = CompileStatement(&copy[0], "");
        ZR_MemFree(code);
    }
    ZR_ItemsFree();
}

static void BM_LoopStatements(benchmark::State &state) {
    // Loops nested a few deep, then closed, over and over.
    std::vector<std::string> statements;
    const size_t forms = sizeof s_LoopForms / sizeof s_LoopForms[0];
    for (size_t i = 0; i < (size_t)state.range(0); i += 3) {
        for (size_t d = 0; d < 3; d++)
            statements.push_back(s_LoopForms[(i / 3 + d) % forms][0]);
        for (size_t d = 3; d-- > 0;)
            statements.push_back(s_LoopForms[(i / 3 + d) % forms][1]);
    }
    for (auto _ : state)
        CompileAll(statements);
    state.SetItemsProcessed((int64_t)state.iterations() * (int64_t)statements.size() / 2);
}
BENCHMARK(BM_LoopStatements)->Arg(3000)->Arg(24000)->Unit(benchmark::kMillisecond);

// A FOR in the keyword form whose value holds many calls: every "(" is a
// place where an unanchored header search could start.
static void BM_ForHeaderLength(benchmark::State &state) {
    std::string value = "f(1)";
    while ((int64_t)value.size() < state.range(0))
        value += "+f(1)";
    std::vector<std::string> statements = {"for i 1 (" + value + ")", "next"};
    for (auto _ : state)
        CompileAll(statements);
    state.SetBytesProcessed((int64_t)state.iterations() * (int64_t)statements[0].size());
}
BENCHMARK(BM_ForHeaderLength)->Arg(1 << 10)->Arg(8 << 10)->Unit(benchmark::kMillisecond);

// The shape that made a backtracking header search run for minutes: blanks
// between "(" and the separators, at two sizes, so that the ratio of the
// times shows the growth.
static void BM_ForHeaderBlanks(benchmark::State &state) {
    std::string header = "(" + std::string((size_t)state.range(0), ' ') + "\";;)x{\"";
    for (auto _ : state) {
        for (int p = 0; p < ZR_FOR_PATTERNS; p++) {
            std::vector<zrtoken> args;
            benchmark::DoNotOptimize(RegexArgs(header.c_str(), args, ForHeaderPatterns[p]));
        }
    }
    state.SetBytesProcessed((int64_t)state.iterations() * (int64_t)header.size());
}
BENCHMARK(BM_ForHeaderBlanks)->Arg(16 << 10)->Arg(128 << 10)->Unit(benchmark::kMillisecond);
