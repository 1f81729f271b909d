// Signature blocks: verifying grows with the signed bytes only (one pass of
// SHA-256 and MD5 together), and the comment check and plaintext readers are
// linear in their text.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "crypto/rsa/rsa.h"
#include "crypto/zrsig.h"
#include "tests/crypto/rsa/testkeys.h"

namespace {

// Holds only the 2048-bit key pair; these benchmarks use no pool.
struct SigSetup {
    RsaPrivateKey priv;
    RsaPublicKey pub;
};

// The setup is built once, on the first call, and exits if the key is missing or is not 2048 bits.
const SigSetup &SigKey() {
    static SigSetup s = [] {
        SigSetup s;
        if (!testkeys::LoadPrivateKey("test2048.key", &s.priv) || s.priv.bits != 2048) {
            fprintf(stderr, "test2048.key is missing or not a 2048-bit key\n");
            exit(1);
        }
        testkeys::PublicOf(s.priv, &s.pub);
        return s;
    }();
    return s;
}

// Data of the given size followed by its block.
std::vector<uint8_t> SignedData(int64_t size) {
    std::vector<uint8_t> data(static_cast<size_t>(size));
    for (size_t i = 0; i < data.size(); ++i)
        data[i] = uint8_t(i * 131 + 7);
    // `ZR_SigMake` returns the count of bytes it wrote into `block`; zero or a negative value ends
    // the program.
    std::vector<char> block(ZR_SIG_TEXT_SIZE);
    int64_t n =
        ZR_SigMake(&SigKey().priv, block.data(), data.data(), size, 0, "bench\r\n", nullptr);
    if (n <= 0) {
        fprintf(stderr, "signing failed\n");
        exit(1);
    }
    // The block is appended so that the data and its signature form the one buffer the verifier
    // reads.
    data.insert(data.end(), block.data(), block.data() + n);
    return data;
}

void BM_SigVerify(benchmark::State &state) {
    // The signed buffer is built before timing starts, so signing is not measured.
    std::vector<uint8_t> signedData = SignedData(state.range(0));
    for (auto _ : state) {
        int32_t result = ZR_SigVerify(&SigKey().pub, signedData.data(), int64_t(signedData.size()),
                                      0, nullptr, 0);
        // Any result other than 0 marks the run as failed.
        if (result != 0)
            state.SkipWithError("verify failed");
        benchmark::DoNotOptimize(result);
    }
    // Only the signed bytes are counted, not the appended block, so the rate follows the data
    // size.
    state.SetBytesProcessed(int64_t(state.iterations()) * state.range(0));
}
// Runs at 1 KiB, 64 KiB and 1 MiB.
BENCHMARK(BM_SigVerify)->Arg(1 << 10)->Arg(1 << 16)->Arg(1 << 20)->Unit(benchmark::kMicrosecond);

void BM_SigCommentAllowed(benchmark::State &state) {
    std::string comment;
    // Repeats a 19-byte phrase and then cuts it to size; for 1024 bytes, 54 copies make 1026
    // bytes, trimmed by 2.
    while (comment.size() < size_t(state.range(0)))
        comment += "bytes md5 sha25 #  ";
    comment.resize(size_t(state.range(0)));
    for (auto _ : state) {
        bool allowed = ZR_SigCommentAllowed(comment.c_str());
        benchmark::DoNotOptimize(allowed);
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * state.range(0));
}
BENCHMARK(BM_SigCommentAllowed)->Arg(1 << 10)->Arg(1 << 13)->Arg(1 << 16);

void BM_SigParseText(benchmark::State &state) {
    std::string text;
    while (text.size() < size_t(state.range(0)))
        text += "word Bytes: 12345 # line\r\nmd5: 0x0102 other: value\r\n";
    text.resize(size_t(state.range(0)));
    // The same digest is reused on every iteration, and the returned length is kept live so the
    // call is not optimised away.
    zrsigdigest digest;
    for (auto _ : state) {
        uint64_t length = ZR_SigParseText(&digest, text.data(), int64_t(text.size()));
        benchmark::DoNotOptimize(length);
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * state.range(0));
}
BENCHMARK(BM_SigParseText)->Arg(1 << 10)->Arg(1 << 13)->Arg(1 << 16);

} // namespace
