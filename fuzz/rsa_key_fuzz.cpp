// libFuzzer target over the RSA key text reader: any bytes, read into each
// combination of records, must give bits of at most 4096, bits 0 only with
// zeroed records, and both records as the private one alone gives them.
#include <cstdint>
#include <cstring>

#include "crypto/zrrsakey.h"
#include "fuzz/fuzz_check.h"

namespace {

bool AllZero(const void *record, size_t size) {
    const uint8_t *bytes = static_cast<const uint8_t *>(record);
    for (size_t i = 0; i < size; i++)
        if (bytes[i] != 0)
            return false;
    return true;
}

// Significant bytes of a big-endian field.
uint32_t Significant(const uint8_t *field, size_t size) {
    size_t start = 0;
    while (start < size && field[start] == 0)
        start++;
    return uint32_t(size - start);
}

// What every record combination promises about bits and the modulus.
void CheckBits(uint32_t bits, uint32_t recordBits, const void *record, size_t size,
               const uint8_t *modulus, size_t modulusSize) {
    CHECK(recordBits == bits);
    CHECK(bits <= RSA_MAX_BITS);
    CHECK(bits % 8 == 0);
    if (bits == 0)
        CHECK(AllZero(record, size));
    // A modulus that was read sets the bits to its own length.
    uint32_t modulusBytes = Significant(modulus, modulusSize);
    if (modulusBytes > 0)
        CHECK(bits == modulusBytes * 8);
}

RsaPublicKey g_pub;
RsaPrivateKey g_priv;
RsaPublicKey g_bothPub;
RsaPrivateKey g_bothPriv;

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    const char *text = reinterpret_cast<const char *>(data);
    int64_t length = int64_t(size);

    memset(&g_pub, 0xA5, sizeof g_pub);
    uint32_t bits = ZR_RsaKeyParseText(&g_pub, nullptr, text, length);
    CheckBits(bits, g_pub.bits, &g_pub, sizeof g_pub, g_pub.modulus, sizeof g_pub.modulus);

    memset(&g_priv, 0xA5, sizeof g_priv);
    bits = ZR_RsaKeyParseText(nullptr, &g_priv, text, length);
    CheckBits(bits, g_priv.bits, &g_priv, sizeof g_priv, g_priv.modulus, sizeof g_priv.modulus);

    memset(&g_bothPub, 0xA5, sizeof g_bothPub);
    memset(&g_bothPriv, 0xA5, sizeof g_bothPriv);
    uint32_t bothBits = ZR_RsaKeyParseText(&g_bothPub, &g_bothPriv, text, length);
    CHECK(bothBits == bits);
    CHECK(memcmp(&g_bothPriv, &g_priv, sizeof g_priv) == 0);
    CHECK(g_bothPub.bits == bits);
    CHECK(memcmp(g_bothPub.modulus, g_priv.modulus, sizeof g_bothPub.modulus) == 0);
    CHECK(memcmp(g_bothPub.exponent, g_priv.publicExponent, sizeof g_bothPub.exponent) == 0);
    return 0;
}
