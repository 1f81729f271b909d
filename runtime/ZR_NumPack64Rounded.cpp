// The float packer behind arithmetic results: rounds to the instance's
// decimal places first, half away from zero.
#include <cmath>

#include "runtime/zrruntime.h"

zrvalue ZR_NumPack64Rounded(zrinstance *instance, double x) {
    if (instance != nullptr && instance->roundPlaces != 0) {
        // More places than a double can scale to leave x alone, and so does
        // a product that overflows: rounding there would make x infinite.
        uint64_t places = instance->roundPlaces;
        double scale = places <= 400 ? ZR_PowI(10.0, static_cast<int32_t>(places)) : HUGE_VAL;
        double y = x * scale;
        if (std::isfinite(y)) {
            y = y >= 0 ? std::floor(y + 0.5) : std::ceil(y - 0.5);
            x = y / scale;
        }
    }
    return ZR_NumPack64(x);
}
