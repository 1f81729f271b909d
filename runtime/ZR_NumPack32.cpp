// Number code words. Values that are whole thousandths from 0 to 8,388.607
// take the thousandths form; everything else is the nearest float32 with its
// exponent folded into six bits (biased exponents 96..159 are exact).
#include <cfloat>
#include <cmath>
#include <cstring>

#include "runtime/zrruntime.h"

namespace {

// Doubles from here on round to infinity as float32: FLT_MAX plus half a
// float32 step at the top, 2^128 - 2^103 (the tie goes to the even
// infinity).
const double kFloat32Overflow = 340282356779733661637539395458142568448.0;

uint32_t Float32Bits(double x) {
    float f;
    if (std::isnan(x) || std::fabs(x) <= FLT_MAX) {
        f = static_cast<float>(x);
    } else {
        // Beyond the float32 range the conversion is not defined: build the
        // nearest float32 here.
        f = std::fabs(x) < kFloat32Overflow ? FLT_MAX : HUGE_VALF;
        if (x < 0)
            f = -f;
    }
    uint32_t bits;
    memcpy(&bits, &f, sizeof bits);
    return bits;
}

} // namespace

zrcodeword ZR_NumPack32(double x) {
    double product = x * 1000.0;
    int32_t t = INT32_MIN;
    if (product > -2147483649.0 && product < 2147483648.0)
        t = static_cast<int32_t>(product);
    // A negative t passes this test too; its word reads back as a large
    // positive number, and the literal test rejects it by that read-back.
    if (static_cast<double>(t) / 1000.0 == x && t >= -8388608 && t <= 8388607)
        return 0xA0000000u | (static_cast<uint32_t>(t) & 0x7FFFFFu);
    uint32_t bits = Float32Bits(x);
    uint32_t sign = bits >> 31;
    uint32_t exponent = (bits >> 23) & 0xFFu;
    uint32_t field = (exponent + 32u) & 63u; // (exponent - 96) mod 64
    uint32_t word = 0x80000000u | (sign << 29) | (field << 23) | (bits & 0x7FFFFFu);
    if (field == 0)
        word &= ~0x20000000u; // sign set with field 0 is the thousandths form
    return word;
}

double ZR_NumUnpack32(zrcodeword word) {
    uint32_t field = (word >> 23) & 63u;
    if (field == 0 && (word & 0x20000000u) != 0)
        return static_cast<double>(word & 0x7FFFFFu) / 1000.0;
    uint32_t bits = (((word >> 29) & 1u) << 31) | ((field + 96u) << 23) | (word & 0x7FFFFFu);
    float f;
    memcpy(&f, &bits, sizeof f);
    return f;
}
