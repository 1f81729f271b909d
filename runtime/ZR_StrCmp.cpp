// Wrappers over the standard string functions with fixed null rules:
// compares give 0 for two nulls and 1 for exactly one, "Safe" searches give
// null for a null text, the others expect valid texts.
#include <cstring>

#include "runtime/zrruntime.h"
#include "runtime/zrruntime_internal.h"

namespace {

// The compare family's answer when a side is null; -1 when neither is.
int NullCompare(const void *a, const void *b) {
    if (!a && !b)
        return 0;
    if (!a || !b)
        return 1;
    return -1;
}

// Case-insensitive compare of at most n bytes. Folding to lower case (not
// upper) fixes the sign for the bytes between 'Z' and 'a'.
int FoldCompare(const char *a, const char *b, uint64_t n) {
    for (uint64_t i = 0; i < n; i++) {
        int ca = ZR_FoldAscii(static_cast<unsigned char>(a[i]));
        int cb = ZR_FoldAscii(static_cast<unsigned char>(b[i]));
        if (ca != cb)
            return ca - cb;
        if (ca == 0)
            break;
    }
    return 0;
}

} // namespace

uint64_t ZR_StrLen(const char *text) {
    return text ? strlen(text) : 0;
}

char *ZR_StrChr(const char *text, int ch) {
    return const_cast<char *>(strchr(text, ch));
}

char *ZR_StrRChr(const char *text, int ch) {
    return const_cast<char *>(strrchr(text, ch));
}

char *ZR_StrChrSafe(const char *text, int ch) {
    return text ? ZR_StrChr(text, ch) : nullptr;
}

char *ZR_StrRChrSafe(const char *text, int ch) {
    return text ? ZR_StrRChr(text, ch) : nullptr;
}

char *ZR_StrStr(const char *text, const char *sub) {
    return const_cast<char *>(strstr(text, sub));
}

char *ZR_StrStrSafe(const char *text, const char *sub) {
    return (text && sub) ? ZR_StrStr(text, sub) : nullptr;
}

int ZR_StrCmp(const char *a, const char *b) {
    int r = NullCompare(a, b);
    return r >= 0 ? r : strcmp(a, b);
}

int ZR_StrICmp(const char *a, const char *b) {
    int r = NullCompare(a, b);
    return r >= 0 ? r : FoldCompare(a, b, UINT64_MAX);
}

int ZR_StrNCmp(const char *a, const char *b, uint64_t n) {
    int r = NullCompare(a, b);
    return r >= 0 ? r : strncmp(a, b, size_t(n));
}

int ZR_StrNICmpNull(const char *a, const char *b, uint64_t n) {
    int r = NullCompare(a, b);
    return r >= 0 ? r : FoldCompare(a, b, n);
}

char *ZR_StrCpy(char *dest, const char *src) {
    if (!dest)
        return nullptr;
    if (!src) {
        dest[0] = '\0';
        return dest;
    }
    return strcpy(dest, src);
}

char *ZR_StrNCat(char *dest, const char *src, uint64_t n) {
    if (!dest || !src)
        return nullptr;
    return strncat(dest, src, size_t(n));
}

bool ZR_IsBlankChar(int ch) {
    return ch == ' ' || ch == '\t' || ch == '\r' || ch == '\n' || ch == 26 || ch == 0;
}
