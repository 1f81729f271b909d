// The program's built-in public key. The build embeds its two fields from
// the key text of the ZR_BUILTIN_PUBLIC_KEY setting (default
// crypto/builtin-public-key.txt, a 4096-bit key of our own); deployers point
// the setting at their own text.
//
// ZR_RsaPublicEncrypt and ZR_RsaPublicDecrypt fall back to this key for a
// null key or a key whose bits are 0. So a key text that failed to parse
// (bits 0) makes ZR_RsaPublicEncrypt encrypt to the built-in key, not to the
// intended recipient: callers that take keys from outside check the bits
// first.
#include <cstring>

#include "crypto/builtinkey.h"
#include "crypto/testing.h"
#include "crypto/zrrsakey.h"

namespace {

// Zero-initialised: no constructor runs before main.
RsaPublicKey g_testKey;
bool g_useTestKey;

RsaPublicKey ParseEmbeddedKey() {
    RsaPublicKey key;
    ZR_RsaKeyParseText(&key, nullptr, reinterpret_cast<const char *>(ZR_BuiltinKeyText),
                       ZR_BuiltinKeyTextLength);
    return key;
}

} // namespace

const RsaPublicKey *ZR_RsaBuiltinKey(void) {
    if (g_useTestKey)
        return &g_testKey;
    // Parsed on first use, not at start-up.
    static const RsaPublicKey embedded = ParseEmbeddedKey();
    return &embedded;
}

void ZR_RsaSetBuiltinKeyForTesting(const RsaPublicKey *key) {
    g_useTestKey = key != nullptr;
    if (key != nullptr)
        memcpy(&g_testKey, key, sizeof g_testKey);
    else
        memset(&g_testKey, 0, sizeof g_testKey);
}
