// '!' exclusion patterns must stay linear in the name's length: compare the
// bytes-per-second figures of the two lengths (the greedy search they
// replaced slowed with the square of the length).
#include <benchmark/benchmark.h>

#include <string>

#include "compiler/args.h"

// A piece between stars that first fits at the name's end.
static void BM_WildcardLongPiece(benchmark::State &state) {
    size_t n = (size_t)state.range(0);
    std::string name(n, 'a');
    name += 'b';
    std::string pattern = "*" + std::string(n / 2, 'A') + "B*";
    for (auto _ : state)
        benchmark::DoNotOptimize(WildcardMatch(pattern.c_str(), name.c_str()));
    state.SetBytesProcessed((int64_t)state.iterations() * (int64_t)name.size());
}
BENCHMARK(BM_WildcardLongPiece)->Arg(16 << 10)->Arg(128 << 10)->Unit(benchmark::kMillisecond);

// The same with a '?' in every other place of the piece (a bit-parallel
// search, whose state grows with the piece: the work per byte with it).
static void BM_WildcardAnyBytes(benchmark::State &state) {
    size_t n = (size_t)state.range(0);
    std::string name(n, 'a');
    name += 'b';
    std::string piece;
    while (piece.size() < 512)
        piece += "a?";
    std::string pattern = "*" + piece + "b*";
    for (auto _ : state)
        benchmark::DoNotOptimize(WildcardMatch(pattern.c_str(), name.c_str()));
    state.SetBytesProcessed((int64_t)state.iterations() * (int64_t)name.size());
}
BENCHMARK(BM_WildcardAnyBytes)->Arg(16 << 10)->Arg(128 << 10)->Unit(benchmark::kMillisecond);
