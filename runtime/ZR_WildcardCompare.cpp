// The wildcard matcher: '?' one character, '*' any run, '#' a run of digits;
// letters compare without case. With escapes on, a backslash makes the next
// backslash, '?', '*' or '#' literal. A star backtracks by recursion, which
// is exponential for patterns with many stars; the patterns are short.
#include "runtime/zrascii.h"
#include "runtime/zrruntime.h"
#include "runtime/zrruntime_internal.h"

namespace {

bool IsEscapable(char c) {
    return c == '\\' || c == '?' || c == '*' || c == '#';
}

bool Match(const char *pattern, const char *text, bool prefixOk, bool escapes,
           const char **endOut) {
    if (*pattern == '*') {
        if (endOut)
            *endOut = text;
        if (pattern[1] == '\0')
            return true;
    }
    while (*pattern && (*text || *pattern == '*')) {
        char c = *pattern;
        bool literal = false;
        // A backslash at the end of the pattern has nothing to escape and
        // stays an ordinary character.
        if (escapes && c == '\\' && IsEscapable(pattern[1])) {
            c = *++pattern;
            literal = true;
        }
        if (!literal && c == '#') {
            // The whole digit run goes, never given back: #5 fails on 125.
            if (!ZR_IsAsciiDigit(*text))
                return false;
            while (ZR_IsAsciiDigit(*text))
                text++;
        } else if (!literal && c == '*') {
            if (*text) {
                if (pattern[1] == '\0')
                    return true;
                for (const char *from = text; *from; from++)
                    if (Match(pattern + 1, from, prefixOk, escapes, endOut))
                        return true;
                return false;
            }
        } else if (!literal && c == '?') {
            text++;
        } else {
            if (ZR_FoldAscii(static_cast<unsigned char>(c)) !=
                ZR_FoldAscii(static_cast<unsigned char>(*text)))
                return false;
            text++;
        }
        pattern++;
    }
    if (*pattern)
        return false;
    if (*text && !prefixOk)
        return false;
    if (endOut)
        *endOut = text;
    return true;
}

} // namespace

bool ZR_WildcardCompare(const char *pattern, const char *text, uint8_t prefixOk, uint8_t escapes,
                        const char **endOut) {
    return Match(pattern ? pattern : "", text ? text : "", prefixOk != 0, escapes != 0, endOut);
}
