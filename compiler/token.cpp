// Token makers. The token owns a copy of its text; the empty token has none.
#include "compiler/token.h"

#include <cstring>

// The empty token has kind TOKEN_STRING but no text, so Text() gives null, unlike a token holding
// "".
zrtoken MakeEmptyToken(void) {
    zrtoken token;
    token.kind = TOKEN_STRING;
    return token;
}

// A null text leaves hasText false, yet the kind is still set.
zrtoken MakeToken(const char *text, uint32_t kind) {
    zrtoken token;
    if (text) {
        token.text = text;
        token.hasText = true;
    }
    token.kind = kind;
    return token;
}

zrtoken MakeCompiledToken(const char *text) {
    return MakeToken(text, TOKEN_COMPILED);
}

zrtoken MakeNumberToken(const char *text) {
    return MakeToken(text, TOKEN_NUMBER);
}

// Copies up to n bytes, stopping early at a NUL: "abc" with n 2 gives "ab".
zrtoken MakeStringToken(const char *text, size_t n) {
    zrtoken token;
    if (text) {
        token.text.assign(text, strnlen(text, n));
        token.hasText = true;
    }
    token.kind = TOKEN_STRING;
    return token;
}

void FreeToken(zrtoken *token) {
    if (!token)
        return;
    token->text.clear();
    token->text.shrink_to_fit(); // the room goes too
    token->hasText = false;
    token->kind = TOKEN_FREED;
}

// A count of zero or less frees nothing.
void FreeArgs(zrtoken *args, int32_t count) {
    for (int32_t i = 0; i < count; i++)
        FreeToken(&args[i]);
}
