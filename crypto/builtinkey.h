// The key text of the built-in public key, embedded by the build from the
// file named by the ZR_BUILTIN_PUBLIC_KEY setting (a source generated at
// configure time).
#ifndef ZR_CRYPTO_BUILTINKEY_H
#define ZR_CRYPTO_BUILTINKEY_H

#include <cstdint>

extern const unsigned char ZR_BuiltinKeyText[];
extern const int64_t ZR_BuiltinKeyTextLength;

#endif
