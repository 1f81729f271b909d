// The compiler's token: a text it owns and a kind. A value type; the empty
// token (no text, kind 5) is distinct from a token holding "".
#ifndef ZR_COMPILER_TOKEN_H
#define ZR_COMPILER_TOKEN_H

#include <cstddef>
#include <cstdint>
#include <string>

enum : uint32_t {
    TOKEN_FREED = 0,
    TOKEN_WORD = 1,
    TOKEN_CALL = 2,     // a word directly followed by '(' or ':'
    TOKEN_COMPILED = 3, // compiled listing text
    TOKEN_NUMBER = 4,
    TOKEN_STRING = 5, // quotes kept; also the empty token
};

struct zrtoken {
    std::string text;
    bool hasText = false;
    uint32_t kind = TOKEN_FREED;

    // The text, or NULL for a token without one.
    const char *Text() const { return hasText ? text.c_str() : nullptr; }
};

zrtoken MakeEmptyToken(void);
zrtoken MakeToken(const char *text, uint32_t kind);
zrtoken MakeCompiledToken(const char *text);
zrtoken MakeNumberToken(const char *text);
zrtoken MakeStringToken(const char *text, size_t n);
// Drops the text and sets the kind to 0; NULL is ignored.
void FreeToken(zrtoken *token);
// FreeToken on each of count tokens.
void FreeArgs(zrtoken *args, int32_t count);

#endif
