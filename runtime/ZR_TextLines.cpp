// Finds m lines from line n (1-based) of a text whose lines end in CR, LF or
// CR LF.
#include "runtime/zrruntime.h"

const char *ZR_TextLines(const char *text, uint64_t len, int32_t n, uint32_t m, uint64_t *lenOut) {
    const char *end = text + len;
    const char *spanStart = text;
    const char *spanEnd = end;
    // With no lines wanted only the start of line n is looked for.
    int64_t stopAt = m == 0 ? INT64_MAX : int64_t(n) + int64_t(m);
    int64_t line = 1;
    for (const char *p = text; p < end;) {
        if (*p != '\r' && *p != '\n') {
            p++;
            continue;
        }
        line++;
        if (line == stopAt) {
            spanEnd = p;
            break;
        }
        p += (*p == '\r' && p + 1 < end && p[1] == '\n') ? 2 : 1;
        if (line == n)
            spanStart = p;
    }
    if (line < n) {
        *lenOut = 0;
        return end;
    }
    *lenOut = m == 0 ? 0 : uint64_t(spanEnd - spanStart);
    return spanStart;
}
