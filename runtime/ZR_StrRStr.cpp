// Searches from the end and searches without case. The reverse searches try
// each start that leaves room for the whole of sub, from the last down.
#include <cstring>

#include "runtime/zrruntime.h"
#include "runtime/zrruntime_internal.h"

namespace {

bool FoldEqual(const char *a, const char *b, size_t n) {
    for (size_t i = 0; i < n; i++)
        if (ZR_FoldAscii(static_cast<unsigned char>(a[i])) !=
            ZR_FoldAscii(static_cast<unsigned char>(b[i])))
            return false;
    return true;
}

// Last start in the len bytes from text where sub's subLen bytes match.
const char *LastMatch(const char *text, size_t len, const char *sub, size_t subLen, bool fold) {
    if (subLen == 0)
        return text;
    if (len < subLen)
        return nullptr;
    for (size_t pos = len - subLen + 1; pos-- > 0;) {
        const char *at = text + pos;
        if (fold ? FoldEqual(at, sub, subLen) : memcmp(at, sub, subLen) == 0)
            return at;
    }
    return nullptr;
}

} // namespace

const void *ZR_MemRChr(const void *p, int ch, uint64_t len) {
    const unsigned char *bytes = static_cast<const unsigned char *>(p);
    unsigned char c = static_cast<unsigned char>(ch);
    for (uint64_t i = len; i-- > 0;)
        if (bytes[i] == c)
            return bytes + i;
    return nullptr;
}

const void *ZR_MemRChrSafe(const void *p, int ch, uint64_t len) {
    return p ? ZR_MemRChr(p, ch, len) : nullptr;
}

char *ZR_StrRStr(const char *text, const char *sub) {
    return const_cast<char *>(LastMatch(text, strlen(text), sub, strlen(sub), false));
}

char *ZR_StrRStrI(const char *text, const char *sub) {
    return const_cast<char *>(LastMatch(text, strlen(text), sub, strlen(sub), true));
}

char *ZR_StrStrI(const char *text, const char *sub) {
    size_t subLen = strlen(sub);
    if (subLen == 0)
        return const_cast<char *>(text);
    size_t len = strlen(text);
    for (size_t pos = 0; pos + subLen <= len; pos++)
        if (FoldEqual(text + pos, sub, subLen))
            return const_cast<char *>(text + pos);
    return nullptr;
}

const void *ZR_MemRStr(const void *buf, const char *sub, uint64_t len) {
    return LastMatch(static_cast<const char *>(buf), size_t(len), sub, strlen(sub), false);
}
