// Reading a double from text: decimal digits, an optional fraction and,
// only after a '.', a decimal exponent; or "0x" hex through the integer
// reader. Reading stops at the first character that does not fit.
#include <cmath>

#include "runtime/zrascii.h"
#include "runtime/zrruntime.h"

namespace {

// Fraction digits beyond this denominator no longer change a double.
const double kDenominatorLimit = 1e300;
const int32_t kExponentLimit = 99999;

} // namespace

double ZR_TextToDouble(const char *text, int64_t length) {
    if (text == nullptr || length <= 0)
        return 0.0;
    const char *p = text;
    const char *end = text + length;
    while (p < end && (*p == ' ' || *p == '\r' || *p == '\n' || *p == '\t'))
        ++p;
    bool negative = false;
    if (p < end && *p == '-') {
        negative = true;
        ++p;
    }
    double v = 0.0;
    if (end - p > 2 && p[0] == '0' && (p[1] == 'x' || p[1] == 'X')) {
        // The integer reader sees the "0x" and reads hex; the sign is ours.
        v = static_cast<double>(ZR_TextToInt(p, end - p));
        return negative ? -v : v;
    }
    for (; p < end && ZR_IsAsciiDigit(*p); ++p)
        v = v * 10.0 + (*p - '0');
    if (p < end && *p == '.') {
        ++p;
        double numerator = 0.0;
        double denominator = 1.0;
        for (; p < end && ZR_IsAsciiDigit(*p); ++p) {
            if (denominator * 10.0 > kDenominatorLimit)
                continue;
            numerator = numerator * 10.0 + (*p - '0');
            denominator *= 10.0;
        }
        v += numerator / denominator;
        if (p < end && (*p == 'e' || *p == 'E')) {
            ++p;
            bool negativeExponent = false;
            if (p < end && *p == '-') {
                negativeExponent = true;
                ++p;
            }
            int32_t e = 0;
            for (; p < end && ZR_IsAsciiDigit(*p); ++p) {
                e = e * 10 + (*p - '0');
                if (e > kExponentLimit)
                    e = kExponentLimit;
            }
            // Only a finite non-zero v is scaled: 0 or infinity times an
            // extreme power would give NaN. Dividing by the power keeps
            // negative exponents as exact as the power itself.
            if (e != 0 && v != 0.0 && std::isfinite(v))
                v = negativeExponent ? v / ZR_PowI(10.0, e) : v * ZR_PowI(10.0, e);
        }
    }
    return negative ? -v : v;
}
