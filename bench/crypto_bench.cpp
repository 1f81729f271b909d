// The hashes and ciphers over 16 KiB buffers, the size openssl's speed runs
// with in bench/crypto_vs_openssl.py, so the two can be compared as ratios.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

#include "crypto/testing.h"
#include "crypto/zrcrypto.h"

// Each benchmark works on 16384 bytes, which is 16 KiB.
static const int kBufferBytes = 16384;

// The buffer is filled with i * 131 + 7 truncated to a byte, so it is deterministic but not
// constant: i = 1 gives 138, and i = 2 gives 269 mod 256, which is 13.
static std::vector<uint8_t> BenchBuffer() {
    std::vector<uint8_t> data(kBufferBytes);
    for (int i = 0; i < kBufferBytes; ++i)
        data[i] = uint8_t(i * 131 + 7);
    return data;
}

static void BM_Md5(benchmark::State &state) {
    std::vector<uint8_t> data = BenchBuffer();
    uint8_t digest[16];
    // Each round hashes the whole buffer from a freshly initialised context, so rounds share no
    // state.
    for (auto _ : state) {
        zrmd5 context;
        ZR_Md5Init(&context);
        ZR_Md5Update(&context, data.data(), kBufferBytes);
        ZR_Md5Final(&context, digest);
        benchmark::DoNotOptimize(digest);
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * kBufferBytes);
}
BENCHMARK(BM_Md5);

static void BM_Sha1(benchmark::State &state) {
    std::vector<uint8_t> data = BenchBuffer();
    uint8_t digest[20];
    for (auto _ : state) {
        zrsha1 context;
        ZR_Sha1Init(&context);
        ZR_Sha1Update(&context, data.data(), kBufferBytes);
        ZR_Sha1Final(&context, digest);
        benchmark::DoNotOptimize(digest);
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * kBufferBytes);
}
BENCHMARK(BM_Sha1);

// The argument: 0 for the portable code, 1 for the path the processor
// allows (the SHA extensions where it has them).
static void BM_Sha256(benchmark::State &state) {
    std::vector<uint8_t> data = BenchBuffer();
    uint8_t digest[32];
    // An argument of 0 forces the portable code. The flag is cleared again after timing, so later
    // benchmarks run on the default path.
    ZR_CryptoForcePortableForTesting(state.range(0) == 0);
    for (auto _ : state) {
        zrsha256 context;
        ZR_Sha256Init(&context);
        ZR_Sha256Update(&context, data.data(), kBufferBytes);
        ZR_Sha256Final(&context, digest);
        benchmark::DoNotOptimize(digest);
    }
    ZR_CryptoForcePortableForTesting(false);
    state.SetBytesProcessed(int64_t(state.iterations()) * kBufferBytes);
}
BENCHMARK(BM_Sha256)->Arg(0)->Arg(1);

// The arguments: the key size in bits, then 0 for the table-driven code or
// 1 for the path the processor allows (AES-NI where it has it).
static void BM_AesEncryptBuffer(benchmark::State &state) {
    std::vector<uint8_t> data = BenchBuffer();
    uint8_t key[32];
    // The key holds the bytes 0 to 31, and the key size in bits comes from the first argument.
    for (int i = 0; i < 32; ++i)
        key[i] = uint8_t(i);
    zraes context;
    ZR_AesSetKey(&context, key, uint32_t(state.range(0)));
    // The path is chosen after the key is set; the timed loop then uses the portable code only
    // when the second argument is 0.
    ZR_CryptoForcePortableForTesting(state.range(1) == 0);
    for (auto _ : state) {
        // Encryption is done in place, so each round works on the previous round's output.
        // ClobberMemory keeps the writes from being discarded.
        ZR_AesEncryptBuffer(&context, data.data(), kBufferBytes);
        benchmark::ClobberMemory();
    }
    ZR_CryptoForcePortableForTesting(false);
    state.SetBytesProcessed(int64_t(state.iterations()) * kBufferBytes);
}
BENCHMARK(BM_AesEncryptBuffer)->Args({128, 0})->Args({128, 1})->Args({256, 0})->Args({256, 1});

// Decryption is run at 128 bits only, with no forced path, so it uses whichever path the library
// picks by default.
static void BM_AesDecryptBuffer(benchmark::State &state) {
    std::vector<uint8_t> data = BenchBuffer();
    uint8_t key[32];
    for (int i = 0; i < 32; ++i)
        key[i] = uint8_t(i);
    zraes context;
    ZR_AesSetKey(&context, key, uint32_t(state.range(0)));
    for (auto _ : state) {
        ZR_AesDecryptBuffer(&context, data.data(), kBufferBytes);
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * kBufferBytes);
}
BENCHMARK(BM_AesDecryptBuffer)->Arg(128);

static void BM_Rc4(benchmark::State &state) {
    std::vector<uint8_t> data = BenchBuffer();
    const uint8_t key[16] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16};
    zrrc4 context;
    // The key is set once, so the cipher state carries over from round to round, and each round
    // continues the stream over the buffer as the last round left it.
    ZR_Rc4SetKey(&context, key, 16);
    for (auto _ : state) {
        ZR_Rc4Crypt(&context, data.data(), kBufferBytes);
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * kBufferBytes);
}
BENCHMARK(BM_Rc4);
