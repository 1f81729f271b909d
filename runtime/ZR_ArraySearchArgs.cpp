// Searching an ARRAY's elements, or one column of an array of rows, for a
// text, a wildcard pattern or a number; pushes the keys of the matches.
#include <cstring>

#include "runtime/zrruntime.h"
#include "runtime/zrruntime_internal.h"

namespace {

// How the needle is compared: as text without case, as a wildcard pattern, as a double, or as a
// 64-bit integer.
enum NeedleKind { kText, kWildcard, kFloat, kInteger };

// Lengths must agree before any byte is folded; a null text on either side never matches, not even
// two nulls.
bool EqualNoCase(const char *a, uint64_t aLength, const char *b, uint64_t bLength) {
    if (!a || !b || aLength != bLength)
        return false;
    for (uint64_t i = 0; i < aLength; i++)
        if (ZR_FoldAscii(static_cast<unsigned char>(a[i])) !=
            ZR_FoldAscii(static_cast<unsigned char>(b[i])))
            return false;
    return true;
}

struct Needle {
    NeedleKind kind;
    zrvalue value;
    const char *text;
    uint64_t length;
    double number;
    int64_t integer;
};

// A string containing '?' or '*' becomes a wildcard pattern, so "a*c" is kWildcard and "abc" is
// kText; a non-string that is not float-like falls through to the integer default.
Needle Classify(zrinstance *instance, zrvalue value) {
    Needle needle = {kInteger, value, nullptr, 0, 0, 0};
    if (ZR_IsString(value)) {
        needle.text = ZR_ItemData(value);
        needle.length = ZR_ItemLength(value);
        needle.kind = strpbrk(needle.text, "?*") ? kWildcard : kText;
    } else if (ZR_IsFloatLike(value)) {
        needle.kind = kFloat;
        needle.number = ZR_ValueToDouble(instance, value);
    } else {
        needle.integer = ZR_ValueToInt64(instance, value);
    }
    return needle;
}

// The candidate is read in the needle's kind, so a numeric needle compares against whatever the
// conversion makes of a string cell.
bool Matches(zrinstance *instance, const Needle &needle, zrvalue *slot) {
    switch (needle.kind) {
    case kText: {
        ZR_TextCell value(instance, *slot);
        return EqualNoCase(value.text, value.length, needle.text, needle.length);
    }
    case kWildcard: {
        ZR_TextCell value(instance, *slot);
        // The needle is the pattern and the cell the subject; a cell with no text never matches.
        return value.text && ZR_WildcardCompare(needle.text, value.text, 0, 0, nullptr);
    }
    case kFloat:
        return ZR_ValueToDouble(instance, *slot) == needle.number;
    default:
        return ZR_ValueToInt64(instance, *slot) == needle.integer;
    }
}

// A key's or value's text compared without converting the field, which
// must stay as it is (a key stays a copy of the node's key).
bool TextIs(zrinstance *instance, zrvalue value, const char *name, uint64_t nameLength) {
    ZR_TextCell text(instance, value);
    return EqualNoCase(text.text, text.length, name, nameLength);
}

// Position of the column the argument names, or -1.
int64_t FindColumn(zrinstance *instance, zrarray *record, zrvalue *argument, int64_t *skip) {
    // Callers check that the first element is an ARRAY before calling.
    zrarray *firstRow = ZR_ArrayData(ZR_ArrayValueAt(record, 0));
    // A numeric argument matches a key of the first row by handle equality and resets skip to 0;
    // with first-row keys 0, 1, 2 the argument 2 gives position 2.
    if (ZR_IsNumeric(*argument)) {
        *skip = 0;
        for (int64_t pos = 0; pos < firstRow->count; pos++) {
            zrelement *element = ZR_ArrayRecAt(firstRow, pos);
            if (element && element->key == *argument)
                return pos;
        }
        return -1;
    }
    // A name must appear among the first row's values; its position is then taken from the second
    // row's keys. Only this path leaves skip as the caller passed it.
    const char *name = ZR_SlotText(instance, argument);
    uint64_t nameLength = ZR_SlotTextLength(instance, argument);
    bool named = false;
    for (int64_t pos = 0; pos < firstRow->count && !named; pos++) {
        zrelement *element = ZR_ArrayRecAt(firstRow, pos);
        if (element)
            named = TextIs(instance, element->value, name, nameLength);
    }
    // With a single row there is no second row to read keys from, so a name cannot resolve.
    zrarray *dataRow =
        named && record->count >= 2 ? ZR_ArrayData(ZR_ArrayValueAt(record, 1)) : nullptr;
    for (int64_t pos = 0; dataRow && pos < dataRow->count; pos++) {
        zrelement *element = ZR_ArrayRecAt(dataRow, pos);
        if (element && TextIs(instance, element->key, name, nameLength))
            return pos;
    }
    *skip = 0;
    return -1;
}

// column -1 means each element's own value is tested rather than one cell of it.
struct Searching {
    zrinstance *instance;
    Needle needle;
    int64_t column;
    uint8_t negate;
    zrvalue result;
};

// A row that has no cell at the column is skipped outright, so negation does not turn the missing
// cell into a match.
void TestCandidate(Searching &s, zrelement *element) {
    zrvalue *slot = &element->value;
    if (s.column >= 0) {
        zrelement *cell = ZR_ArrayElementAt(ZR_ArrayData(element->value), s.column);
        if (!cell)
            return;
        slot = &cell->value;
    }
    bool match = Matches(s.instance, s.needle, slot);
    if (s.negate)
        match = !match;
    if (match)
        ZR_ArrayAppend(&s.result, element->key, ZR_NULL_HANDLE);
}

} // namespace

// Arguments, in order: the ARRAY or the name of a variable holding one, the needle, an optional
// column, then optional keys. Fewer than two arguments, or no ARRAY found, pushes the empty
// result.
void ZR_ArraySearchArgs(zrinstance *instance, int64_t skip, uint8_t negate) {
    int64_t n = ZR_StackPopFrame(instance);
    zrvalue result = ZR_ArrayNew();
    zrvalue *arraySlot = nullptr;
    if (n >= 2) {
        zrvalue *first = ZR_StackSlot(instance, 0);
        arraySlot = ZR_IsArray(*first) ? first : ZR_VarFind(instance, *first, 0, 0, 0);
    }
    if (!ZR_SlotIsArray(arraySlot)) {
        ZR_StackDropArgs(instance, &n);
        ZR_StackPushResult(instance, result);
        return;
    }
    // Held until the end: the argument cells go before the search.
    zrvalue array = ZR_ItemAddRef(*arraySlot);
    ZR_StackDropArg(instance, &n);
    // The needle's cell is taken over and set to integer 0, so dropping the argument does not
    // release the needle; it is released after the search.
    zrvalue needleValue = ZR_StackCell(instance, 0);
    *ZR_StackSlot(instance, 0) = ZR_MakeInt(0);
    ZR_StackDropArg(instance, &n);

    Searching s = {instance, Classify(instance, needleValue), -1, negate, result};
    zrarray *record = ZR_ArrayData(array);
    if (record->count > 0) {
        // When no column is found its argument stays on the stack and is read as the first key.
        if (n > 0 && ZR_IsArray(ZR_ArrayValueAt(record, 0))) {
            s.column = FindColumn(instance, record, ZR_StackSlot(instance, 0), &skip);
            if (s.column >= 0)
                ZR_StackDropArg(instance, &n);
        }
        if (n == 0) {
            // A negative skip counts as 0; a skip of 1 passes over the first element, such as a
            // header row.
            for (int64_t pos = skip < 0 ? 0 : skip; pos < record->count; pos++) {
                zrelement *element = ZR_ArrayRecAt(record, pos);
                if (element)
                    TestCandidate(s, element);
            }
        } else {
            // Keys: the search ends at the first that is not an element, or
            // when its work is spent (keys tested and cells pushed, shared by
            // every expansion); the arguments after it are only dropped.
            int64_t budget = ZR_SEARCH_WORK_MAX;
            while (budget > 0 && ZR_ArgsFlattenTop(instance, &n, &budget) > 0) {
                zrelement *element = ZR_ArrayGet(&array, ZR_StackCell(instance, 0), 0);
                if (!element)
                    break;
                ZR_StackDropArg(instance, &n);
                TestCandidate(s, element);
                budget--;
            }
        }
    }
    // The reference taken above is released only after every candidate has been tested.
    ZR_ItemRelease(array);
    ZR_ItemRelease(needleValue);
    ZR_StackDropArgs(instance, &n);
    ZR_StackPushResult(instance, s.result);
}
