#include "crypto/zrrsakey.h"
#include "platform/win32.h"

// One read of 256 bytes from the operating system's generator fills the
// pool's whole need at once. When the generator fails nothing is mixed in:
// an unseeded pool refuses every use, which is safer than a guessable seed
// from a clock or rand.
void ZR_RandomSeed(RandomPool *pool) {
    RandomPoolInit(pool);
    uint8_t seed[256];
    if (BCryptGenRandom(nullptr, seed, sizeof seed, BCRYPT_USE_SYSTEM_PREFERRED_RNG) ==
        STATUS_SUCCESS)
        RandomPoolMix(pool, seed, sizeof seed);
    SecureZeroMemory(seed, sizeof seed);
}
