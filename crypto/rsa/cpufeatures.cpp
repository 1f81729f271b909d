// What the processor has, asked once with cpuid.
#include "crypto/rsa/cpufeatures.h"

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

// The register state the system saves: XCR0 bits 1 and 2 (SSE, AVX), 5 to
// 7 (the mask registers and both halves of the 512-bit ones). Only asked
// where leaf 1 ECX bit 27 says XGETBV exists.
bool SystemSavesAvx512State() {
    if ((Leaf1Ecx() & (1u << 27)) == 0)
        return false;
    unsigned lo, hi;
    __asm__ volatile("xgetbv" : "=a"(lo), "=d"(hi) : "c"(0));
    const unsigned wanted = (1u << 1) | (1u << 2) | (1u << 5) | (1u << 6) | (1u << 7);
    return (lo & wanted) == wanted;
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

bool ZR_CpuHasAvx512Ifma() {
#ifdef ZR_CRYPTO_X86
    // Leaf 7 EBX: AVX512F bit 16, AVX512IFMA bit 21, AVX512VL bit 31.
    const unsigned wanted = (1u << 16) | (1u << 21) | (1u << 31);
    static const bool has = (Leaf7Ebx() & wanted) == wanted && SystemSavesAvx512State();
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
