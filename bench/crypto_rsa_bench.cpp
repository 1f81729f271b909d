// RSA-2048 operations of the RSA library, on the committed throw-away test
// key: the private operation unblinded (signing 36 bytes, as openssl's speed
// does), blinded (decrypting with a seeded pool) and the public operation
// with e = 65537. bench/crypto_vs_openssl.py sets them against openssl speed.
#include <benchmark/benchmark.h>

#include <cstdlib>

#include "crypto/rsa/rsa.h"
#include "tests/crypto/rsa/testkeys.h"

namespace {

// Holds everything the RSA-2048 benchmarks share: the key pair, a seeded pool, and a signature and
// a ciphertext made once from `data`, so each timed loop runs only its own operation.
struct Setup {
    RsaPrivateKey priv;
    RsaPublicKey pub;
    RandomPool pool;
    uint8_t signature[RSA_MAX_BYTES];
    uint8_t ciphertext[RSA_MAX_BYTES];
    uint8_t data[36];
    uint32_t k;
};

// The function-local static is built on the first call only, and every benchmark after that reuses
// it. If the key cannot be loaded or a setup operation fails, the process exits with status 1
// rather than timing a bad key.
const Setup &Key2048() {
    static Setup s = [] {
        Setup s;
        if (!testkeys::LoadPrivateKey("test2048.key", &s.priv) || s.priv.bits != 2048) {
            fprintf(stderr, "test2048.key is missing or not a 2048-bit key\n");
            exit(1);
        }
        testkeys::PublicOf(s.priv, &s.pub);
        testkeys::SeedZ(&s.pool);
        // `k` is the key size in bytes, which the decrypt and verify loops pass as their input
        // length.
        s.k = testkeys::KeyBytes(s.pub.bits);
        // Fills the data with a fixed pattern of `i*13+7` kept to 8 bits; for example `data[20]`
        // is 267 mod 256 = 11.
        for (int i = 0; i < 36; i++)
            s.data[i] = (uint8_t)(i * 13 + 7);
        uint64_t length = 0;
        // `length` is only an output slot here and its value is discarded.
        if (RsaPrivateEncryptBlock(s.signature, &length, s.data, 36, &s.priv) != 0 ||
            RsaPublicEncryptBlock(s.ciphertext, &length, s.data, 36, &s.pub, &s.pool) != 0) {
            fprintf(stderr, "set-up operations failed\n");
            exit(1);
        }
        return s;
    }();
    return s;
}

void BM_RsaPrivateEncryptBlock(benchmark::State &state) {
    const Setup &s = Key2048();
    uint8_t out[RSA_MAX_BYTES];
    uint64_t length = 0;
    for (auto _ : state) {
        if (RsaPrivateEncryptBlock(out, &length, s.data, sizeof s.data, &s.priv) != 0)
            state.SkipWithError("sign failed");
        benchmark::DoNotOptimize(out);
    }
}
// `Arg(2048)` only labels the run, since the benchmark never reads `state.range`.
BENCHMARK(BM_RsaPrivateEncryptBlock)->Arg(2048)->Unit(benchmark::kMicrosecond);

void BM_RsaPrivateDecryptBlock(benchmark::State &state) {
    const Setup &s = Key2048();
    // `s` is const and decryption needs a pool it can change, so each run works on its own copy,
    // which starts from the state the setup left behind.
    RandomPool pool = s.pool;
    uint8_t out[RSA_MAX_BYTES];
    uint64_t length = 0;
    for (auto _ : state) {
        if (RsaPrivateDecryptBlock(out, &length, s.ciphertext, s.k, &s.priv, &pool) != 0)
            state.SkipWithError("decrypt failed");
        benchmark::DoNotOptimize(out);
    }
}
// Like the signing run, the argument here is only a label.
BENCHMARK(BM_RsaPrivateDecryptBlock)->Arg(2048)->Unit(benchmark::kMicrosecond);

void BM_RsaPublicDecryptBlock(benchmark::State &state) {
    const Setup &s = Key2048();
    uint8_t out[RSA_MAX_BYTES];
    uint64_t length = 0;
    for (auto _ : state) {
        // Verifies the signature made in setup with the public key.
        if (RsaPublicDecryptBlock(out, &length, s.signature, s.k, &s.pub) != 0)
            state.SkipWithError("verify failed");
        benchmark::DoNotOptimize(out);
    }
}
BENCHMARK(BM_RsaPublicDecryptBlock)->Arg(2048)->Unit(benchmark::kMicrosecond);

} // namespace
