// The chunked RSA operations over growing data with a 1024-bit key: the time
// per byte must stay flat (the fitted complexity is O(N)), since each chunk
// is one block operation and nothing is copied twice.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <vector>

#include "crypto/rsa/rsa.h"
#include "crypto/zrrsakey.h"
#include "tests/crypto/rsa/testkeys.h"

namespace {

// Shares the 1024-bit key pair and a seeded pool with all the chunked benchmarks.
struct ChunkSetup {
    RsaPrivateKey priv;
    RsaPublicKey pub;
    RandomPool pool;
};

// The setup is built once, on the first call, and exits with status 1 if the key is missing or is
// not 1024 bits.
const ChunkSetup &Key1024() {
    static ChunkSetup s = [] {
        ChunkSetup s;
        if (!testkeys::LoadPrivateKey("pkcs1-key1.key", &s.priv) || s.priv.bits != 1024) {
            fprintf(stderr, "pkcs1-key1.key is missing or not a 1024-bit key\n");
            exit(1);
        }
        testkeys::PublicOf(s.priv, &s.pub);
        testkeys::SeedZ(&s.pool);
        return s;
    }();
    return s;
}

// Makes deterministic bytes from `i*31+7` kept to 8 bits; for example index 9 gives 286 - 256 =
// 30.
std::vector<uint8_t> Data(int64_t length) {
    std::vector<uint8_t> data(static_cast<size_t>(length));
    for (size_t i = 0; i < data.size(); i++)
        data[i] = static_cast<uint8_t>(i * 31 + 7);
    return data;
}

// Data of state.range(0) chunks of 117 bytes; the output holds its blocks.
void BM_RsaChunksPublicEncrypt(benchmark::State &state) {
    const ChunkSetup &s = Key1024();
    // `s` is const, so the encrypt calls draw from a copy of the seeded pool.
    RandomPool pool = s.pool;
    // Each chunk is 117 input bytes and each output block is 128 bytes, the size of a 1024-bit
    // modulus; `range(0) = 4` gives 468 bytes in and 512 bytes out.
    const int64_t length = state.range(0) * 117;
    const std::vector<uint8_t> data = Data(length);
    std::vector<uint8_t> out(static_cast<size_t>(state.range(0)) * 128);
    uint64_t total = 0;
    for (auto _ : state) {
        if (ZR_RsaPublicEncrypt(out.data(), &total, data.data(), length, &s.pub, &pool) != 0)
            state.SkipWithError("encrypt failed");
        benchmark::DoNotOptimize(out.data());
    }
    // Throughput and N are counted in plaintext bytes here.
    state.SetBytesProcessed(state.iterations() * length);
    state.SetComplexityN(length);
}
// The runs use 1, 4, 16, 64 and 256 chunks, and the library fits their times against N to check
// that the cost grows linearly.
BENCHMARK(BM_RsaChunksPublicEncrypt)->RangeMultiplier(4)->Range(1, 256)->Complexity(benchmark::oN);

void BM_RsaChunksPublicDecrypt(benchmark::State &state) {
    const ChunkSetup &s = Key1024();
    const int64_t length = state.range(0) * 117;
    const std::vector<uint8_t> data = Data(length);
    // Room for one 128-byte signature block per chunk.
    std::vector<uint8_t> signature(static_cast<size_t>(state.range(0)) * 128);
    std::vector<uint8_t> out(static_cast<size_t>(length));
    uint64_t total = 0;
    // The input is signed once, outside the timing. On failure the benchmark stops, so the loop
    // never verifies an unfilled buffer.
    if (ZR_RsaPrivateEncrypt(signature.data(), &total, data.data(), length, &s.priv) != 0) {
        state.SkipWithError("sign failed");
        return;
    }
    for (auto _ : state) {
        // The whole signature buffer is passed; `out` has room for the plaintext length.
        if (ZR_RsaPublicDecryptStrict(out.data(), &total, signature.data(),
                                      static_cast<int64_t>(signature.size()), &s.pub) != 0)
            state.SkipWithError("verify failed");
        benchmark::DoNotOptimize(out.data());
    }
    // Unlike the encrypt benchmarks, throughput and N here count signature bytes rather than
    // plaintext bytes.
    state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(signature.size()));
    state.SetComplexityN(static_cast<int64_t>(signature.size()));
}
BENCHMARK(BM_RsaChunksPublicDecrypt)->RangeMultiplier(4)->Range(1, 256)->Complexity(benchmark::oN);

// The private operation is costlier per block: fewer chunks suffice.
void BM_RsaChunksPrivateEncrypt(benchmark::State &state) {
    const ChunkSetup &s = Key1024();
    const int64_t length = state.range(0) * 117;
    const std::vector<uint8_t> data = Data(length);
    std::vector<uint8_t> out(static_cast<size_t>(state.range(0)) * 128);
    uint64_t total = 0;
    for (auto _ : state) {
        if (ZR_RsaPrivateEncrypt(out.data(), &total, data.data(), length, &s.priv) != 0)
            state.SkipWithError("sign failed");
        benchmark::DoNotOptimize(out.data());
    }
    state.SetBytesProcessed(state.iterations() * length);
    state.SetComplexityN(length);
}
// Uses 1, 4, 16 and 64 chunks and reports in milliseconds.
BENCHMARK(BM_RsaChunksPrivateEncrypt)
    ->RangeMultiplier(4)
    ->Range(1, 64)
    ->Unit(benchmark::kMillisecond)
    ->Complexity(benchmark::oN);

} // namespace
