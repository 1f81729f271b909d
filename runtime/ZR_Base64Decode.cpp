// Base64 decoding and the alphabet test. Anything outside the alphabet
// ('=', line breaks, blanks, bytes 128-255) is skipped, so padded and
// wrapped text reads the same as the bare form.
#include "runtime/zrruntime.h"

namespace {

const uint8_t kNotBase64 = 64;

struct Base64Values {
    uint8_t v[256];
    constexpr Base64Values() : v() {
        for (int i = 0; i < 256; ++i)
            v[i] = kNotBase64;
        for (int i = 0; i < 26; ++i) {
            v['A' + i] = uint8_t(i);
            v['a' + i] = uint8_t(26 + i);
        }
        for (int i = 0; i < 10; ++i)
            v['0' + i] = uint8_t(52 + i);
        v[uint8_t('+')] = 62;
        v[uint8_t('/')] = 63;
    }
};

constexpr Base64Values kValues;

} // namespace

bool ZR_IsBase64Char(int ch) {
    return ch >= 0 && ch <= 255 && kValues.v[ch] != kNotBase64;
}

int64_t ZR_Base64Decode(void *out, int64_t capacity, const char *text, int64_t len) {
    if (text == nullptr || len < 1)
        return 0;
    uint8_t *dest = static_cast<uint8_t *>(out);
    int64_t stored = 0;
    int64_t i = 0;
    for (;;) {
        uint32_t c[4] = {0, 0, 0, 0};
        int n = 0;
        while (n < 4 && i < len) {
            uint8_t value = kValues.v[static_cast<unsigned char>(text[i++])];
            if (value != kNotBase64)
                c[n++] = value;
        }
        if (n == 0)
            break;
        // A lone value carries fewer than 8 bits and yields nothing.
        uint8_t bytes[3];
        int count = 0;
        if (n >= 2)
            bytes[count++] = uint8_t(c[0] << 2 | c[1] >> 4);
        if (n >= 3)
            bytes[count++] = uint8_t(c[1] << 4 | c[2] >> 2);
        if (n == 4)
            bytes[count++] = uint8_t(c[2] << 6 | c[3]);
        for (int k = 0; k < count; ++k)
            if (stored < capacity)
                dest[stored++] = bytes[k];
    }
    return stored;
}
