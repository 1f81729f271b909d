// Base64 encoding, standard alphabet, without '=' padding or line breaks.
#include "runtime/zrruntime.h"

// Index i, 0 to 63, gives the character for the six-bit value i.
static const char kBase64Alphabet[] =
    "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

// out needs ceil(len * 4 / 3) characters plus a terminator and is written even for null or empty
// input; the return value excludes the terminator, so 5 bytes give 4 + 3 = 7.
int64_t ZR_Base64Encode(char *out, const void *in, int64_t len) {
    const uint8_t *p = static_cast<const uint8_t *>(in);
    if (p == nullptr || len < 1) {
        out[0] = 0;
        return 0;
    }
    char *q = out;
    int64_t i = 0;
    // Each full group of three bytes is split into four six-bit indices.
    for (; len - i >= 3; i += 3) {
        uint32_t b0 = p[i], b1 = p[i + 1], b2 = p[i + 2];
        *q++ = kBase64Alphabet[b0 >> 2];
        *q++ = kBase64Alphabet[(b0 & 3) << 4 | b1 >> 4];
        *q++ = kBase64Alphabet[(b1 & 15) << 2 | b2 >> 6];
        *q++ = kBase64Alphabet[b2 & 63];
    }
    // A short final group: the missing byte counts as 0.
    if (len - i == 2) {
        // Two leftover bytes give three characters.
        uint32_t b0 = p[i], b1 = p[i + 1];
        *q++ = kBase64Alphabet[b0 >> 2];
        *q++ = kBase64Alphabet[(b0 & 3) << 4 | b1 >> 4];
        *q++ = kBase64Alphabet[(b1 & 15) << 2];
    } else if (len - i == 1) {
        // One leftover byte gives two characters.
        uint32_t b0 = p[i];
        *q++ = kBase64Alphabet[b0 >> 2];
        *q++ = kBase64Alphabet[(b0 & 3) << 4];
    }
    *q = 0;
    return q - out;
}
