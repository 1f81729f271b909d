// Number text without exponents: a sign, every integer digit, the separator
// and either automatic decimals (at most 14, up to about 15 significant
// digits in all) or a fixed count. Digits are cut, not rounded; a tiny
// offset added to the fraction first keeps binary noise such as
// 0.1 = 0.09999... from showing.
#include <cmath>
#include <cstdio>

#include "runtime/zrruntime.h"

namespace {

// Writes into buffer[0, capacity) and counts what it wrote; text beyond the
// capacity is dropped.
struct zrtextout {
    char *buffer;
    int64_t capacity;
    int64_t length;
};

void Put(zrtextout *out, char ch) {
    if (out->length < out->capacity)
        out->buffer[out->length++] = ch;
}

// Digits counted for the decimal rules, at most 14; exact comparisons
// instead of log10, which rounds just below a power of ten.
int32_t IntegerDigits(double n) {
    int32_t k = 1;
    double power = 10.0;
    while (k < 14 && n >= power) {
        ++k;
        power *= 10.0;
    }
    return k;
}

} // namespace

double ZR_PowI(double x, int32_t n) {
    // The magnitude as u32, so INT32_MIN works.
    uint32_t m = n < 0 ? 0u - static_cast<uint32_t>(n) : static_cast<uint32_t>(n);
    double result = 1.0;
    double square = x;
    while (m != 0) {
        if (m & 1u)
            result *= square;
        m >>= 1;
        if (m != 0)
            square *= square;
    }
    return n < 0 ? 1.0 / result : result;
}

double ZR_PowIU(double x, uint32_t n) {
    return ZR_PowI(x, static_cast<int32_t>(n));
}

int64_t ZR_FormatNumber(zrinstance *instance, double x, char *buffer, int64_t capacity,
                        int32_t decimals) {
    zrtextout out = {buffer, buffer != nullptr && capacity > 0 ? capacity : 0, 0};
    int64_t d = decimals;
    if (instance != nullptr)
        d = static_cast<int32_t>(static_cast<uint32_t>(instance->numberPrecision));
    // Only raw doubles can be non-finite; packed values never are.
    if (!std::isfinite(x))
        x = 0.0;
    if (x < 0) {
        Put(&out, '-');
        x = -x;
    }
    double n;
    double f = std::modf(x, &n);
    n = std::fabs(n); // modf of -0.0 gives -0.0
    if (f > 0.9999999999999) {
        n += 1.0;
        f = 0.0;
    }
    int32_t k = IntegerDigits(n);
    // Without an instance a negative argument asks for that many fixed
    // decimals when there is a fraction.
    if (f != 0.0 && d < 0 && instance == nullptr)
        d = -d;
    if (d > ZR_FIXED_DECIMALS_MAX)
        d = ZR_FIXED_DECIMALS_MAX;
    if (d < 16 - k) {
        f += ZR_PowI(10.0, k - 16);
        // The offset can carry a fraction just below one over into the
        // integer part.
        if (f >= 1.0) {
            n += 1.0;
            f -= 1.0;
            k = IntegerDigits(n);
        }
    }
    // "%.0f" of an integral double is exact, so every integer digit is
    // written, also beyond the 14 that the decimal rules count.
    char digits[ZR_NUMBER_TEXT_MAX];
    int written = snprintf(digits, sizeof digits, "%.0f", n);
    for (int i = 0; i < written && i < static_cast<int>(sizeof digits) - 1; ++i)
        Put(&out, digits[i]);
    if (f == 0.0 && instance == nullptr)
        return out.length;
    Put(&out, instance != nullptr && instance->decimalComma != 0 ? ',' : '.');
    for (int32_t j = 1;; ++j) {
        if (d < 0) {
            if (j > 14 || ZR_PowI(10.0, j - 16 + k) >= f)
                break;
        } else if (j > d) {
            break;
        }
        f *= 10.0;
        double digit = std::trunc(f);
        f -= digit;
        Put(&out, static_cast<char>('0' + static_cast<int>(digit)));
    }
    return out.length;
}

char *ZR_TrimZeros(char *end, const char *start) {
    while (end > start && end[-1] == '0')
        --end;
    if (end > start && end[-1] == '.')
        --end;
    return end;
}
