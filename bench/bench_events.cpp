// Event statements must stay linear: in the number of WHEN blocks (compare
// the statements-per-second figures of the two counts) and in the number of
// sub-keywords of one LAYER statement (compare the words-per-second figures
// of the two lengths).
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "compiler/compilestate.h"
#include "compiler/statement.h"
#include "runtime/zrruntime.h"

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

static void BM_WhenBlocks(benchmark::State &state) {
    // Handlers nested three deep with WITH, waits and delays inside.
    std::vector<std::string> statements;
    for (int64_t i = 0; i < state.range(0); i += 10) {
        statements.push_back("when btn mousedown");
        statements.push_back("when btn pgup {");
        statements.push_back("with x 1 y 2 {");
        statements.push_back("when btn inside 1 2 3 4 gosub lbl 1");
        statements.push_back("delay 1.5");
        statements.push_back("wait 5");
        statements.push_back("sound s play wait");
        statements.push_back("}");
        statements.push_back("}");
        statements.push_back("endwhen");
    }
    for (auto _ : state)
        CompileAll(statements);
    state.SetItemsProcessed((int64_t)state.iterations() * (int64_t)statements.size());
}
BENCHMARK(BM_WhenBlocks)->Arg(3000)->Arg(24000)->Unit(benchmark::kMillisecond);

// One LAYER statement whose sub-keywords each run up to the next one.
static void BM_LayerWords(benchmark::State &state) {
    std::string statement = "layer bg 10 20 pic";
    int64_t words = 5;
    while (words < state.range(0)) {
        statement += " above top offset 1 2 hide";
        words += 6;
    }
    std::vector<std::string> statements = {statement};
    for (auto _ : state)
        CompileAll(statements);
    state.SetItemsProcessed((int64_t)state.iterations() * words);
}
BENCHMARK(BM_LayerWords)->Arg(200)->Arg(1600)->Unit(benchmark::kMicrosecond);
