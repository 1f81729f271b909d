// Linear finds in a name table; slot 0 holds no name, so 0 means "not
// found".
#include "platform/win32.h"
#include "runtime/zrruntime.h"
#include "runtime/zrruntime_internal.h"

namespace {

int64_t FindWith(const zrnametable table, int64_t n, const char *name,
                 int (*compare)(const char *, const char *)) {
    for (int64_t i = 1; i < n; i++)
        if (compare(table[i], name) == 0)
            return i;
    return 0;
}

// The standard case-insensitive compare: ASCII letters only, no null rules.
int AsciiNoCase(const char *a, const char *b) {
    for (;; a++, b++) {
        int ca = ZR_FoldAscii(static_cast<unsigned char>(*a));
        int cb = ZR_FoldAscii(static_cast<unsigned char>(*b));
        if (ca != cb)
            return ca - cb;
        if (ca == 0)
            return 0;
    }
}

} // namespace

int64_t ZR_NameTableFind(const zrnametable table, int64_t n, const char *name) {
    return FindWith(table, n, name, ZR_StrCmp);
}

int64_t ZR_NameTableFindNoCase(const zrnametable table, int64_t n, const char *name) {
    return FindWith(table, n, name, ZR_StrICmp);
}

int64_t ZR_NameTableFindLower(const zrnametable table, int64_t n, const char *name) {
    char lower[256];
    ZR_StrCopyN(lower, name, sizeof lower);
    // The code page's lower-casing also folds its accented capitals; the
    // slot compare after it folds ASCII only.
    CharLowerA(lower);
    return FindWith(table, n, lower, AsciiNoCase);
}
