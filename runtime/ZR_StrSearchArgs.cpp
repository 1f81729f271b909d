// The string-search command family: forward and backward, between optional
// start and end, giving a position, a slice or a count; element-wise over an
// ARRAY haystack or needle. Positions are signed 64-bit throughout.
#include <cstring>

#include "runtime/zrruntime.h"
#include "runtime/zrruntime_internal.h"

// Clamps the window before slicing. For example, start -2 with n 5 in a text of length 10 becomes
// start 0 with n 3, and a start past the end gives an empty slice at the end. The null check comes
// after clamping, so a null text still returns the null handle.
zrvalue ZR_StringSlice(zrinstance *instance, const char *text, int64_t length, int64_t start,
                       int64_t n) {
    if (start < 0) {
        n += start;
        start = 0;
    }
    if (start > length) {
        start = length;
        n = 0;
    }
    if (n < 0)
        n = 0;
    if (n > length - start)
        n = length - start;
    if (!text)
        return ZR_NULL_HANDLE;
    return ZR_ValueFromText(instance, text + start, n);
}

// p is the 0-based match offset and length the searched length; modes 1 to 6 and their backward
// twins 7 to 12 give the same kinds of result. For "abcdef" with needle "cd" (p 2): mode 1 gives
// 3, 2 gives 2, 3 gives "ab", 4 gives "abcd", 5 gives "ef" (its count of 4 is clamped to 2), and 6
// gives "cdef".
zrvalue ZR_StrSearchResult(zrinstance *instance, uint32_t mode, const char *haystack, int64_t p,
                           int64_t length, int64_t needleLength) {
    switch (mode) {
    case 1:
    case 7:
        return ZR_MakeInt(p + 1);
    case 2:
    case 8:
        return ZR_MakeInt(p);
    case 3:
    case 9:
        return ZR_StringSlice(instance, haystack, length, 0, p);
    case 4:
    case 10:
        return ZR_StringSlice(instance, haystack, length, 0, p + needleLength);
    case 5:
    case 11:
        return ZR_StringSlice(instance, haystack, length, p + needleLength, length - p);
    case 6:
    case 12:
        return ZR_StringSlice(instance, haystack, length, p, length - p);
    default:
        return ZR_NULL_HANDLE;
    }
}

namespace {

// Settings shared by every scan of one command; start and end are already 0-based and never
// negative.
struct Search {
    zrinstance *instance;
    uint32_t mode;
    uint8_t countOnly;
    bool backward;
    bool fromEnd;
    int64_t start;
    bool hasEnd;
    int64_t end;
};

// One scan of a haystack; the result carries a reference.
zrvalue Scan(const Search &s, const char *hay, int64_t length, const char *needle, int64_t m,
             zrvalue notFound) {
    // An end bound shortens the text, so a match must finish before it, and slices stop there too.
    if (s.hasEnd && length > s.end)
        length = s.end;
    int64_t last = length - m;
    int64_t p = s.fromEnd ? last : s.start;
    // A backward scan from beyond the last place a match fits starts there.
    if (s.backward && p > last)
        p = last;
    int64_t step = s.backward ? -1 : 1;
    uint32_t count = 0;
    // An empty needle matches at every position. Counting moves on one byte after each match, so
    // "aa" in "aaaa" counts 3.
    for (; p >= 0 && p <= last; p += step) {
        if (m > 0 && memcmp(hay + p, needle, size_t(m)) != 0)
            continue;
        if (!s.countOnly)
            return ZR_StrSearchResult(s.instance, s.mode, hay, p, length, m);
        count++;
    }
    return s.countOnly ? ZR_MakeInt(count) : notFound;
}

bool IsArrayShape(zrvalue value) {
    return ZR_IsArray(value) || ZR_IsArrayIndex(value);
}

// Element-wise: every element's text scanned against (or as the needle of)
// the fixed text, each read in a cell of its own so that the ARRAY keeps its
// values; per-element results start as integer 0.
zrvalue ScanElements(const Search &s, zrvalue *arraySlot, const char *fixed, int64_t fixedLength,
                     bool elementsAreHaystacks) {
    zrvalue result = ZR_ArrayNew();
    zrvalue *resolved = ZR_SlotArrayResolve(s.instance, arraySlot, 0, 0);
    zrarray *record = resolved ? ZR_ArrayData(*resolved) : nullptr;
    for (int64_t pos = 0; record && pos < record->count; pos++) {
        zrelement *element = ZR_ArrayRecAt(record, pos);
        if (!element)
            break;
        ZR_TextCell value(s.instance, element->value);
        const char *text = value.text;
        int64_t length = int64_t(value.length);
        zrvalue found = elementsAreHaystacks
                            ? Scan(s, text, length, fixed, fixedLength, ZR_MakeInt(0))
                            : Scan(s, fixed, fixedLength, text, length, ZR_MakeInt(0));
        ZR_ArrayAppend(&result, found, ZR_NULL_HANDLE);
        ZR_ItemRelease(found);
    }
    return result;
}

// The miss value is 0 for 1-based positions (never a real position), -1 for 0-based ones, and the
// null handle for slices.
zrvalue DefaultResult(uint32_t mode) {
    if (mode == 1 || mode == 7)
        return ZR_MakeInt(0);
    if (mode == 2 || mode == 8)
        return ZR_MakeInt(-1);
    return ZR_NULL_HANDLE;
}

} // namespace

void ZR_StrSearchArgs(zrinstance *instance, uint32_t mode, uint8_t countOnly) {
    int64_t n = ZR_StackPopFrame(instance);
    zrvalue notFound = DefaultResult(mode);
    // Without a needle the miss value is pushed, even when only a count was asked for.
    if (n < 2) {
        ZR_StackDropArgs(instance, &n);
        ZR_StackPushResult(instance, notFound);
        return;
    }
    // Modes 7 and up scan backward from the last place a match fits, unless a start argument is
    // given.
    Search s = {instance, mode, countOnly, mode >= 7, mode >= 7, 0, false, 0};
    // Start and end count from 1, except in the 0-based position modes 2 and 8, and become 0 if
    // negative after the shift. For example, start 3 in mode 1 scans from offset 2.
    int64_t lower = (mode == 2 || mode == 8) ? 0 : 1;
    if (n >= 3) {
        s.start = int64_t(ZR_ValueToInt32(instance, ZR_StackCell(instance, 2))) - lower;
        s.fromEnd = false;
        if (s.start < 0)
            s.start = 0;
    }
    if (n >= 4) {
        s.hasEnd = true;
        s.end = int64_t(ZR_ValueToInt32(instance, ZR_StackCell(instance, 3))) - lower;
        if (s.end < 0)
            s.end = 0;
    }
    zrvalue *haySlot = ZR_StackSlot(instance, 0);
    zrvalue *needleSlot = ZR_StackSlot(instance, 1);
    zrvalue result;
    // The haystack is checked first, so when both are arrays the needle is taken as text.
    if (IsArrayShape(*haySlot)) {
        const char *needle = ZR_SlotText(instance, needleSlot);
        int64_t m = int64_t(ZR_SlotTextLength(instance, needleSlot));
        result = ScanElements(s, haySlot, needle, m, true);
    } else {
        const char *hay = ZR_SlotText(instance, haySlot);
        int64_t length = int64_t(ZR_SlotTextLength(instance, haySlot));
        if (IsArrayShape(*needleSlot)) {
            result = ScanElements(s, needleSlot, hay, s.hasEnd && length > s.end ? s.end : length,
                                  false);
        } else {
            const char *needle = ZR_SlotText(instance, needleSlot);
            int64_t m = int64_t(ZR_SlotTextLength(instance, needleSlot));
            result = Scan(s, hay, length, needle, m, notFound);
        }
    }
    // The texts belong to the cells: the result is made before they go.
    ZR_StackDropArgs(instance, &n);
    ZR_StackPushResult(instance, result);
}
