// libFuzzer target over signature blocks: finding a block, locating it,
// reading the fixed tail and the lenient plaintext reader, the comment
// check, and the whole verifier with a 1,024-bit public key (the smallest
// the verifier takes: cheap public operations). The first byte picks the
// part; the rest is the input, copied to a heap block of its exact size so
// that any read past it is caught.
#include <cstdint>
#include <cstring>
#include <vector>

#include "crypto/zrrsakey.h"
#include "crypto/zrsig.h"
#include "fuzz/fuzz_check.h"

namespace {

// The public half of a throw-away pair made for this target only.
const char kKeyText[] = "modulus: "
                        "0xaaec061ec778a53871e611e0b4d081cddafd8482a65b27aa137061700159c8fe1092432f"
                        "84d7c44405e1a8eecce0ec47e8cde0f1cddc16ed14abdf28a9c6936cd4db209a46bb0938"
                        "843a3a2f5a9cc3970f86c67066f3ecfbc57c648058b0e7dec3e17d765a73f06437c6799d"
                        "061298f20d5392a6b48da9fc0e0f31163a765c7d\n"
                        "publicexponent: 0x010001\n";

const RsaPublicKey *FuzzKey() {
    static RsaPublicKey key;
    static bool ready = false;
    if (!ready) {
        CHECK(ZR_RsaKeyParseText(&key, nullptr, kKeyText, int64_t(sizeof kKeyText - 1)) == 1024);
        ready = true;
    }
    return &key;
}

void Framing(const uint8_t *bytes, int64_t n) {
    int64_t found = ZR_SigFindBlock(bytes, n);
    CHECK(found == -1 || (found >= ZR_SIG_BEGIN_LENGTH + ZR_SIG_END_LENGTH && found <= n));
    if (found > 0)
        CHECK(memcmp(bytes + n - found, ZR_SIG_BEGIN_MARKER, ZR_SIG_BEGIN_LENGTH) == 0);

    std::vector<uint8_t> scratch(ZR_SIG_SCRATCH_SIZE);
    const uint8_t *data = bytes;
    int64_t length = n;
    const uint8_t *block = nullptr;
    int64_t blockLength = 0;
    int64_t signedLength =
        ZR_SigLocate(&data, &length, 0, &block, &blockLength, scratch.data(), ZR_SIG_SCRATCH_SIZE);
    CHECK(signedLength == (found > 0 ? n - found : n));
    CHECK(length == signedLength);
    CHECK(found > 0 ? block == bytes + signedLength && blockLength == found : block == nullptr);
}

void Texts(const uint8_t *bytes, int64_t n) {
    const char *text = reinterpret_cast<const char *>(bytes);
    zrsigdigest tail;
    bool ok = ZR_SigReadTail(&tail, text, n);
    CHECK(ok == ZR_SigReadTail(nullptr, text, n));
    if (ok)
        CHECK(n >= ZR_SIG_BEGIN_LENGTH + 31 && text[n - 2] == '\r' && text[n - 1] == '\n');
    zrsigdigest parsed;
    uint64_t length = ZR_SigParseText(&parsed, text, n);
    uint64_t field = 0;
    for (uint8_t byte : parsed.length)
        field = field << 8 | byte;
    CHECK(length == field);

    std::vector<char> comment(text, text + n);
    comment.push_back(0);
    ZR_SigCommentAllowed(comment.data());
}

void Verify(const uint8_t *bytes, int64_t n) {
    int32_t result = ZR_SigVerify(FuzzKey(), bytes, n, 0, nullptr, 0);
    CHECK(result == -1 || result == 0 || result == 1);
    // Handing over the block the search finds gives the same answer.
    int64_t found = ZR_SigFindBlock(bytes, n);
    if (found > 0) {
        std::vector<uint8_t> block(bytes + n - found, bytes + n);
        CHECK(ZR_SigVerify(FuzzKey(), bytes, n - found, 0, block.data(), found) == result);
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *input, size_t size) {
    if (size < 1)
        return 0;
    std::vector<uint8_t> copy(input + 1, input + size);
    const uint8_t *bytes = copy.empty() ? nullptr : copy.data();
    int64_t n = int64_t(copy.size());
    switch (input[0] % 3) {
    case 0:
        Framing(bytes, n);
        break;
    case 1:
        Texts(bytes, n);
        break;
    default:
        Verify(bytes, n);
        break;
    }
    return 0;
}
