// RC4.
#include <cstring>

#include "crypto/zrcrypto.h"

int32_t ZR_Rc4SetKey(zrrc4 *context, const uint8_t *key, uint32_t length) {
    // An empty key has no byte to cycle through; refusing keeps the schedule
    // from reading past the caller's data.
    if (length == 0)
        return 1;
    // This clears the stream positions i and j, so the keystream starts from its beginning.
    memset(context, 0, sizeof *context);
    uint8_t *perm = context->perm;
    for (int x = 0; x < 256; ++x)
        perm[x] = uint8_t(x);
    uint8_t j = 0;
    uint32_t k = 0;
    for (int x = 0; x < 256; ++x) {
        uint8_t t = perm[x];
        // Key bytes repeat, with k wrapping at length. A 5-byte key is read 51 full times plus its
        // first byte across the 256 steps.
        j = uint8_t(j + t + key[k]);
        perm[x] = perm[j];
        perm[j] = t;
        if (++k == length)
            k = 0;
    }
    context->ready = 1;
    return 0;
}

void ZR_Rc4Crypt(zrrc4 *context, uint8_t *buffer, uint32_t length) {
    // Without a set key, the buffer is left as it was.
    if (!context->ready)
        return;
    uint8_t *perm = context->perm;
    uint8_t i = context->i;
    uint8_t j = context->j;
    // The same call encrypts and decrypts. Saving i and j afterwards lets consecutive calls
    // continue one keystream.
    for (uint32_t n = 0; n < length; ++n) {
        i = uint8_t(i + 1);
        uint8_t t = perm[i];
        j = uint8_t(j + t);
        uint8_t u = perm[j];
        perm[j] = t;
        perm[i] = u;
        buffer[n] ^= perm[uint8_t(t + u)];
    }
    context->i = i;
    context->j = j;
}
