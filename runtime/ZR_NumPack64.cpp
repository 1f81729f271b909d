// 64-bit float values and integer values. A float value keeps the double's
// mantissa and sign and squeezes the exponent into 9 bits: doubles with a
// biased exponent of 769..1279 round-trip exactly; smaller ones (and 1280)
// come back as the denormal of the same mantissa, larger ones 512 lower.
#include <cstring>

#include "runtime/zrruntime.h"

zrvalue ZR_NumPack64(double x) {
    uint64_t bits;
    memcpy(&bits, &x, sizeof bits);
    uint64_t sign = bits >> 63;
    uint64_t exponent = (bits >> 52) & 0x7FF;
    uint64_t mantissa = bits & 0xFFFFFFFFFFFFFull;
    uint64_t field = exponent > 768 ? (exponent - 768) % 512 : 0;
    return 0x8000000000000000ull | (sign << 61) | (field << 52) | mantissa;
}

double ZR_NumUnpack64(zrvalue value) {
    uint64_t sign = (value >> 61) & 1;
    uint64_t field = (value >> 52) & 0x1FF;
    uint64_t exponent = field ? field + 768 : 0;
    uint64_t bits = (sign << 63) | (exponent << 52) | (value & 0xFFFFFFFFFFFFFull);
    double x;
    memcpy(&x, &bits, sizeof x);
    return x;
}

// Bits 63..62 forced to the sign; the rest kept, so magnitudes beyond 62
// bits lose their top bits.
zrvalue ZR_MakeInt(int64_t number) {
    uint64_t low = static_cast<uint64_t>(number) & 0x3FFFFFFFFFFFFFFFull;
    return number < 0 ? low | 0xC000000000000000ull : low;
}

zrcodeword ZR_MakeIntCode(int32_t number) {
    uint32_t low = static_cast<uint32_t>(number) & 0x3FFFFFFFu;
    return number < 0 ? low | 0xC0000000u : low;
}

bool ZR_IsInteger(zrvalue value) {
    uint64_t tag = value >> 62;
    return tag == 0 || tag == 3;
}

bool ZR_IsFloat(zrvalue value) {
    return (value >> 62) == 2;
}
