// Replacing pattern arguments by the names of the variables they match.
#include <cstring>

#include "runtime/zrruntime.h"

namespace {

bool IsPattern(zrvalue value, uint8_t matchAll) {
    if (!ZR_IsString(value))
        return false;
    if (matchAll)
        return true;
    const char *text = ZR_ItemData(value);
    return strpbrk(text, "*?#") != nullptr;
}

// Whether the key's text matches. A non-STRING key is turned into text in a
// cell of our own: the element's key field must stay the node's key.
bool KeyMatches(zrinstance *instance, zrvalue key, const char *pattern) {
    zrvalue cell = ZR_ItemAddRef(key);
    const char *text = ZR_SlotText(instance, &cell);
    bool match = text && ZR_WildcardCompare(pattern, text, 0, 1, nullptr);
    ZR_ItemRelease(cell);
    return match;
}

// Inserts every matching name at index at; returns how many were stored.
// The first refused insert ends it: the stack is full.
int64_t InsertMatches(zrinstance *instance, int64_t at, const char *pattern, uint32_t typeFilter) {
    int64_t inserted = 0;
    for (int64_t level = instance->level; level >= 0; level--) {
        zrelement *frame = ZR_ArrayGet(&instance->frames, ZR_MakeInt(level), 1);
        zrarray *record = frame ? ZR_ArrayData(frame->value) : nullptr;
        if (!record)
            continue;
        for (int64_t pos = 0; pos < record->count; pos++) {
            zrelement *element = ZR_ArrayRecAt(record, pos);
            if (!element)
                break;
            if (typeFilter != ZR_TYPE_ANY && ZR_GetItemType(element->value) != typeFilter)
                continue;
            if (!KeyMatches(instance, element->key, pattern))
                continue;
            if (!ZR_StackInsertRefAt(instance, at + inserted, element->key))
                return inserted;
            inserted++;
        }
    }
    return inserted;
}

} // namespace

int64_t ZR_ArgsExpandWildcards(zrinstance *instance, int64_t start, uint32_t typeFilter,
                               int64_t *count, int64_t n, uint8_t matchAll) {
    int64_t added = 0;
    int64_t index = start;
    for (int64_t visited = 0; visited < n; visited++) {
        zrvalue value = ZR_StackCell(instance, index);
        if (!IsPattern(value, matchAll)) {
            index++;
            continue;
        }
        ZR_StackRemoveAt(instance, index); // the pattern's reference is ours now
        int64_t inserted = InsertMatches(instance, index, ZR_ItemData(value), typeFilter);
        ZR_ItemRelease(value);
        added += inserted - 1;
        index += inserted;
    }
    *count += added;
    return n + added;
}
