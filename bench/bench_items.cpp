// Interning and looking up 1 M short distinct strings in a fresh item store,
// beside the same work on std::unordered_map in the same run. The store's
// index is a hash table like the map's: compare the per-item times as the
// count grows, which should stay near flat.
#include <benchmark/benchmark.h>

#include <random>
#include <string>
#include <unordered_map>
#include <vector>

#include "runtime/zrruntime.h"

namespace {

// Distinct keys of 3 to 8 lower-case letters, like script names, in a
// fixed random order.
const std::vector<std::string> &Keys(size_t n) {
    // The keys are cached in a static vector and rebuilt only when the count asked for differs
    // from the last one. The fixed seed 12345 makes a rebuild yield the same keys in the same
    // order, so the store and the map runs of one count see identical input.
    static std::vector<std::string> keys;
    if (keys.size() != n) {
        std::mt19937 random(12345);
        std::unordered_map<std::string, bool> seen;
        keys.clear();
        keys.reserve(n);
        while (keys.size() < n) {
            // The length is 3 plus a value from 0 to 5, so 3 to 8 letters; the 'a' fill is
            // overwritten letter by letter on the next line.
            std::string key(3 + random() % 6, 'a');
            for (char &c : key)
                c = char('a' + random() % 26);
            // emplace reports false for a key drawn before, so duplicates are dropped and the loop
            // keeps drawing until n distinct keys exist.
            if (seen.emplace(key, true).second)
                keys.push_back(key);
        }
    }
    return keys;
}

void InternAll(const std::vector<std::string> &keys) {
    for (const std::string &key : keys)
        benchmark::DoNotOptimize(ZR_ItemAdd(key.data(), int64_t(key.size()), ZR_TYPE_STRING, 0));
}

// Store setup and teardown run with the timer paused, so each round times only the adds into an
// empty store, where every key is a new entry.
void BM_StoreIntern(benchmark::State &state) {
    const std::vector<std::string> &keys = Keys(size_t(state.range(0)));
    for (auto _ : state) {
        state.PauseTiming();
        ZR_ItemsInit(0);
        state.ResumeTiming();
        InternAll(keys);
        state.PauseTiming();
        ZR_ItemsFree();
        state.ResumeTiming();
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * int64_t(keys.size()));
}

// The store is filled once before timing, so every timed find is a hit on a key already present.
void BM_StoreLookup(benchmark::State &state) {
    const std::vector<std::string> &keys = Keys(size_t(state.range(0)));
    ZR_ItemsInit(0);
    InternAll(keys);
    for (auto _ : state) {
        zritem key;
        for (const std::string &text : keys)
            benchmark::DoNotOptimize(
                ZR_ItemFind(text.data(), int64_t(text.size()), ZR_TYPE_STRING, &key));
    }
    ZR_ItemsFree();
    state.SetItemsProcessed(int64_t(state.iterations()) * int64_t(keys.size()));
}

void BM_UnorderedMapIntern(benchmark::State &state) {
    const std::vector<std::string> &keys = Keys(size_t(state.range(0)));
    for (auto _ : state) {
        std::unordered_map<std::string, uint32_t> map;
        uint32_t next = 1;
        for (const std::string &key : keys)
            benchmark::DoNotOptimize(map.emplace(key, next++));
        // Emptying the map while paused releases its nodes outside the timed part, so the
        // destructor at the end of the loop body has nothing left to free.
        state.PauseTiming();
        map = {};
        state.ResumeTiming();
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * int64_t(keys.size()));
}

// As with the store lookup, the map is built once before timing and each key is then found once
// per round.
void BM_UnorderedMapLookup(benchmark::State &state) {
    const std::vector<std::string> &keys = Keys(size_t(state.range(0)));
    std::unordered_map<std::string, uint32_t> map;
    uint32_t next = 1;
    for (const std::string &key : keys)
        map.emplace(key, next++);
    for (auto _ : state) {
        for (const std::string &key : keys)
            benchmark::DoNotOptimize(map.find(key));
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * int64_t(keys.size()));
}

} // namespace

BENCHMARK(BM_StoreIntern)->Arg(100000)->Arg(1000000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_UnorderedMapIntern)->Arg(100000)->Arg(1000000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_StoreLookup)->Arg(100000)->Arg(1000000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_UnorderedMapLookup)->Arg(100000)->Arg(1000000)->Unit(benchmark::kMillisecond);
