// Copies and appends bounded by the destination's size: the result always
// ends within size bytes.
#include <cstring>

#include "runtime/zrruntime.h"

char *ZR_StrCopyN(char *dest, const char *src, int64_t size) {
    if (!dest || size < 1)
        return dest;
    size_t n = src ? strnlen(src, size_t(size - 1)) : 0;
    memcpy(dest, src ? src : "", n);
    dest[n] = '\0';
    return dest;
}

char *ZR_StrCatN(char *dest, const char *src, int64_t size) {
    if (!dest || size < 1)
        return dest;
    size_t len = strlen(dest);
    // A text that already fills the buffer (or overruns it) is left alone:
    // a zero byte at size - 1 would cut a longer text short.
    if (len >= size_t(size - 1))
        return dest;
    size_t n = src ? strnlen(src, size_t(size - 1) - len) : 0;
    memcpy(dest + len, src ? src : "", n);
    dest[len + n] = '\0';
    return dest;
}
