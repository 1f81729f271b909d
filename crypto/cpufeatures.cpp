// What the processor has, asked once with cpuid.
#include "crypto/cpufeatures.h"
#include "crypto/testing.h"

#ifdef ZR_CRYPTO_X86
#include <cpuid.h>
#endif

namespace {

bool gPortableOnly = false;

#ifdef ZR_CRYPTO_X86
// Leaf 1 ECX: SSSE3 bit 9, SSE4.1 bit 19, AES-NI bit 25. Leaf 7 EBX: SHA bit 29.
unsigned Leaf1Ecx() {
    unsigned a, b, c, d;
    return __get_cpuid(1, &a, &b, &c, &d) ? c : 0;
}

unsigned Leaf7Ebx() {
    unsigned a, b, c, d;
    return __get_cpuid_count(7, 0, &a, &b, &c, &d) ? b : 0;
}
#endif

} // namespace

bool ZR_CpuHasShaExtensions() {
#ifdef ZR_CRYPTO_X86
    static const bool has = (Leaf1Ecx() & (1u << 9)) != 0 && (Leaf1Ecx() & (1u << 19)) != 0 &&
                            (Leaf7Ebx() & (1u << 29)) != 0;
    return has;
#else
    return false;
#endif
}

bool ZR_CpuHasAesNi() {
#ifdef ZR_CRYPTO_X86
    static const bool has = (Leaf1Ecx() & (1u << 9)) != 0 && (Leaf1Ecx() & (1u << 25)) != 0;
    return has;
#else
    return false;
#endif
}

bool ZR_CryptoPortableOnly() {
    return gPortableOnly;
}

void ZR_CryptoForcePortableForTesting(bool portable) {
    gPortableOnly = portable;
}
