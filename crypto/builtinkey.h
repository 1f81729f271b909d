// The built-in public key as the build embeds it: its modulus and public
// exponent, as the key reader read them from the key text named by the
// ZR_BUILTIN_PUBLIC_KEY setting, written as key text again (a source
// generated at configure time; no comment of the file goes in).
#ifndef ZR_CRYPTO_BUILTINKEY_H
#define ZR_CRYPTO_BUILTINKEY_H

#include <cstdint>

extern const unsigned char ZR_BuiltinKeyText[];
extern const int64_t ZR_BuiltinKeyTextLength;

#endif
