// Compiling statements must stay linear in their number: compare the
// statements-per-second figures of the two sizes.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "compiler/compilestate.h"
#include "compiler/source.h"
#include "compiler/statement.h"
#include "generate.h"
#include "runtime/zrruntime.h"

static void BM_CompileStatements(benchmark::State &state) {
    // Split once; every round compiles copies of the same statements.
    std::string text = GenerateSource((size_t)state.range(0));
    std::vector<char> source(text.begin(), text.end());
    source.push_back(0);
    std::vector<std::string> statements;
    char *position = source.data();
    int32_t first = 0, line = 1;
    while (char *statement = GetNextStatement(&position, &first, &line)) {
        statements.push_back(statement);
        ZR_MemFree(statement);
    }
    int64_t bytes = 0;
    for (auto _ : state) {
        ZR_ItemsInit(0);
        ResetCompilerRun();
        ResetCompilerState();
        for (const std::string &s : statements) {
            std::string copy = s;
            char *code = CompileStatement(&copy[0], "");
            bytes += (int64_t)copy.size();
            ZR_MemFree(code);
        }
        ZR_ItemsFree();
    }
    state.SetBytesProcessed(bytes);
    state.SetItemsProcessed((int64_t)state.iterations() * (int64_t)statements.size());
}
BENCHMARK(BM_CompileStatements)->Arg(256 << 10)->Arg(2 << 20)->Unit(benchmark::kMillisecond);

// ELSE IF chains of the given length, repeated to the same number of
// statements: the statements-per-second figure must not fall with the
// chain's length (each ELSE finds the chain's head without a walk).
static void BM_CompileElseIfChains(benchmark::State &state) {
    const int64_t links = state.range(0);
    const int64_t total = 200000;
    std::vector<std::string> statements;
    while ((int64_t)statements.size() < total) {
        statements.push_back("if a");
        for (int64_t i = 1; i < links; i++)
            statements.push_back("else if b");
        statements.push_back("else");
        statements.push_back("endif");
    }
    for (auto _ : state) {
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
    state.SetItemsProcessed((int64_t)state.iterations() * (int64_t)statements.size());
}
BENCHMARK(BM_CompileElseIfChains)->Arg(4)->Arg(990)->Unit(benchmark::kMillisecond);
