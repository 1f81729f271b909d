// The element map against std::map on the same work: 1 M integer keys in a
// shuffled order, inserted into an empty map, then looked up.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdint>
#include <map>
#include <random>
#include <vector>

#include "runtime/zrruntime.h"

// There are 1 << 20 keys, which is 1048576.
static const int64_t kMapKeys = 1 << 20;

static const std::vector<int64_t> &ShuffledKeys() {
    // The keys are built once, on the first call. They are i * 3 - kMapKeys, which runs from
    // -1048576 to 2097149 in steps of 3, so every key is distinct and the set holds both negative
    // and positive keys. A shuffle with the fixed seed 42 gives every run the same insertion
    // order.
    static std::vector<int64_t> keys = [] {
        std::vector<int64_t> k(kMapKeys);
        for (int64_t i = 0; i < kMapKeys; i++)
            k[i] = i * 3 - kMapKeys;
        std::shuffle(k.begin(), k.end(), std::mt19937_64(42));
        return k;
    }();
    return keys;
}

// The way an ARRAY empties its map: bulk mode, smallest key first.
static void EmptyElementMap(zrelementmap *map) {
    ZR_MapSetBulk(map, 1);
    // Each pass removes the current smallest key, and the loop ends when the map has no first
    // element left. Bulk mode is switched on around the whole run and off again at the end.
    while (map->first)
        ZR_MapElemRemove(map, map->first->key, nullptr, nullptr);
    ZR_MapSetBulk(map, 0);
}

static void BM_MapInsert_ElementMap(benchmark::State &state) {
    const std::vector<int64_t> &keys = ShuffledKeys();
    for (auto _ : state) {
        // The map starts zero-initialised as an empty map, so every insert in the round adds a new
        // key.
        zrelementmap map = {};
        for (int64_t k : keys) {
            zrelement *out;
            // The element is found or inserted first and its value written afterwards through the
            // returned pointer.
            ZR_MapElemFindOrInsert(&map, ZR_MakeInt(k), &out);
            out->value = ZR_MakeInt(k);
        }
        benchmark::DoNotOptimize(map.root);
        state.PauseTiming();
        // Emptying is done with the timer paused, so only the inserts are timed.
        EmptyElementMap(&map);
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * kMapKeys);
}
BENCHMARK(BM_MapInsert_ElementMap)->Unit(benchmark::kMillisecond);

static void BM_MapInsert_StdMap(benchmark::State &state) {
    const std::vector<int64_t> &keys = ShuffledKeys();
    for (auto _ : state) {
        std::map<int64_t, zrelement> map;
        for (int64_t k : keys)
            map[k].value = ZR_MakeInt(k);
        benchmark::DoNotOptimize(map.size());
        state.PauseTiming();
        map.clear();
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * kMapKeys);
}
BENCHMARK(BM_MapInsert_StdMap)->Unit(benchmark::kMillisecond);

static void BM_MapFind_ElementMap(benchmark::State &state) {
    const std::vector<int64_t> &keys = ShuffledKeys();
    zrelementmap map = {};
    for (int64_t k : keys) {
        zrelement *out;
        ZR_MapElemFindOrInsert(&map, ZR_MakeInt(k), &out);
    }
    for (auto _ : state) {
        int64_t found = 0;
        for (int64_t k : keys)
            found += ZR_MapElemFind(&map, ZR_MakeInt(k)) != nullptr;
        benchmark::DoNotOptimize(found);
    }
    state.SetItemsProcessed(state.iterations() * kMapKeys);
    // The map is emptied only after timing ends, to release what the setup inserted.
    EmptyElementMap(&map);
}
BENCHMARK(BM_MapFind_ElementMap)->Unit(benchmark::kMillisecond);

static void BM_MapFind_StdMap(benchmark::State &state) {
    const std::vector<int64_t> &keys = ShuffledKeys();
    std::map<int64_t, zrelement> map;
    for (int64_t k : keys)
        map[k];
    for (auto _ : state) {
        int64_t found = 0;
        for (int64_t k : keys)
            found += map.find(k) != map.end();
        benchmark::DoNotOptimize(found);
    }
    state.SetItemsProcessed(state.iterations() * kMapKeys);
}
BENCHMARK(BM_MapFind_StdMap)->Unit(benchmark::kMillisecond);
