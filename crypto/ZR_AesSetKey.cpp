// AES key schedule (FIPS-197), and keys made from text.
#include "crypto/aestables.h"
#include "crypto/hashcore.h"
#include "crypto/zrcrypto.h"

namespace {

// Substitutes each of the four bytes of a big-endian word through the S-box, keeping each byte in
// its position.
uint32_t AesSubWord(uint32_t w) {
    const uint32_t *s = kAesTables.sbox;
    return (s[w >> 24] << 24) | (s[(w >> 16) & 255] << 16) | (s[(w >> 8) & 255] << 8) | s[w & 255];
}

// Looks each byte up in its own table of kAesTables.derived and XORs the four results; the
// decryption schedule uses this as InvMixColumns.
uint32_t AesInvMixColumn(uint32_t w) {
    const auto &d = kAesTables.derived;
    return d[0][w >> 24] ^ d[1][(w >> 16) & 255] ^ d[2][(w >> 8) & 255] ^ d[3][w & 255];
}

} // namespace

int32_t ZR_AesSetKey(zraes *context, const uint8_t *key, uint32_t bits) {
    // Any other size returns 1 and leaves the context untouched.
    if (bits != 128 && bits != 192 && bits != 256)
        return 1;
    int rounds = bits == 128 ? 10 : bits == 192 ? 12 : 14;
    context->rounds = rounds;
    int keyWords = int(bits / 32);
    // The schedule needs one four-word key per round plus the initial one: 128 bits gives 4 × 11 =
    // 44 words, and 256 bits gives 4 × 15 = 60.
    int totalWords = 4 * (rounds + 1);
    uint32_t *ek = context->encRoundKeys;
    for (int i = 0; i < keyWords; ++i)
        ek[i] = HashLoadBe(key + 4 * i);
    for (int i = keyWords; i < totalWords; ++i) {
        uint32_t temp = ek[i - 1];
        // Every keyWords-th word is rotated by one byte, substituted, and XORed with a round
        // constant. For a 128-bit key, i = 4 takes rcon[0] and i = 40 takes rcon[9]. Only 256-bit
        // keys add a plain substitution at the halfway word.
        if (i % keyWords == 0)
            temp = AesSubWord(HashRotl(temp, 8)) ^ kAesTables.rcon[i / keyWords - 1];
        else if (keyWords == 8 && i % keyWords == 4)
            temp = AesSubWord(temp);
        ek[i] = ek[i - keyWords] ^ temp;
    }

    // The equivalent inverse cipher: round keys in reverse order, the inner
    // ones passed through InvMixColumns.
    uint32_t *dk = context->decRoundKeys;
    // The first and last round keys just swap places and skip InvMixColumn.
    for (int j = 0; j < 4; ++j) {
        dk[j] = ek[4 * rounds + j];
        dk[4 * rounds + j] = ek[j];
    }
    for (int r = 1; r < rounds; ++r)
        for (int j = 0; j < 4; ++j)
            dk[4 * r + j] = AesInvMixColumn(ek[4 * (rounds - r) + j]);
    return 0;
}

// The key is the SHA-256 digest of the text, so text of any length, including zero, yields a valid
// 256-bit key.
int32_t ZR_AesSetKey256FromText(zraes *context, const uint8_t *text, uint32_t length) {
    zrsha256 hash;
    uint8_t key[32];
    ZR_Sha256Init(&hash);
    ZR_Sha256Update(&hash, text, length);
    ZR_Sha256Final(&hash, key);
    return ZR_AesSetKey(context, key, 256);
}

// The key is the 16-byte MD5 digest of the text.
int32_t ZR_AesSetKey128FromText(zraes *context, const uint8_t *text, uint32_t length) {
    uint8_t key[16];
    ZR_Md5Buffer(key, text, length);
    return ZR_AesSetKey(context, key, 128);
}
