// Instructions of the processor that the hashes and ciphers take where it
// has them, each beside its portable code, and the switch that keeps them to
// the portable code.
#ifndef ZR_CRYPTO_RSA_CPUFEATURES_H
#define ZR_CRYPTO_RSA_CPUFEATURES_H

#if (defined(__x86_64__) || defined(__i386__)) && defined(__GNUC__)
#define ZR_CRYPTO_X86 1
#endif

// The SHA extensions with SSSE3 and SSE4.1; false off x86.
bool ZR_CpuHasShaExtensions();
// AES-NI with SSSE3; false off x86.
bool ZR_CpuHasAesNi();
// AVX-512 F, VL and IFMA, with the register state enabled by the system;
// false off x86.
bool ZR_CpuHasAvx512Ifma();
// False unless a test or a benchmark asked for the portable code.
bool ZR_CryptoPortableOnly();

// For tests and benchmarks only: true makes the hashes, ciphers and RSA take
// their portable code even where the processor has instructions for them.
void ZR_CryptoForcePortableForTesting(bool portable);

#endif
